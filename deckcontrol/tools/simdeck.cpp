// Runs the simulated deck on a pseudo-terminal until interrupted. Configure
// the printed device as a port of the deck library (the "COM<n>" value under
// "HBW\Ports") to drive it through the real serial layer. Lines on standard
// input work the deck's front panel, as an operator at the deck would: stop,
// eject, still, play, local, remote.
#include "deckcontrol/tests/SimDeck.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// Turns the command line into a deck profile, puts a simulated deck with that profile behind a
// pseudo-terminal and prints the device path for a client to open. One loop then passes
// front-panel lines from standard input to the deck and, with tracing on, prints new transcript
// lines. The loop runs until a signal sets this flag, which is the one thing the handler shares
// with the rest.
volatile std::sig_atomic_t gStop = 0;

// Sets the flag and nothing more, since printing or closing things is not allowed inside a signal
// handler; the main loop acts on it.
void onSignal(int)
{
    gStop = 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: simdeck [--type HEX] [--pal] [--film] [--drop] [--disk] [--sr] [--settle MS] [--no-var] [--trace]\n"
                 "front panel on standard input, one button a line: stop, eject, still, play, local, remote\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    simdeck::Profile p;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Without a following value the option matches no branch and ends in the usage text.
        if (!std::strcmp(a, "--type") && i + 1 < argc) {
            char* end = nullptr;
            unsigned long v = std::strtoul(argv[++i], &end, 16);
            // Trailing characters, as in "12x", are refused, and the limit keeps the cast to 16
            // bits lossless.
            if (!end || *end || v > 0xFFFF)
                return usage();
            p.deviceType = static_cast<uint16_t>(v);
        } else if (!std::strcmp(a, "--pal")) {
            p.tcType = 8;
            // The bit is added to the type set so far, so --type has to come before --pal or
            // --film; given later, it overwrites the bit.
            p.deviceType = static_cast<uint16_t>(p.deviceType | 0x100);
        } else if (!std::strcmp(a, "--film")) {
            // A 24-frame deck: its device type carries the 24-frame bit.
            p.tcType = 1;
            p.deviceType = static_cast<uint16_t>(p.deviceType | 0x200);
        } else if (!std::strcmp(a, "--drop")) {
            p.tcType = 4;
        } else if (!std::strcmp(a, "--disk")) {
            p.disk = true;
        } else if (!std::strcmp(a, "--sr")) {
            p.sr = true;
        } else if (!std::strcmp(a, "--no-var")) {
            p.varPlay = false;
        } else if (!std::strcmp(a, "--trace")) {
            trace = true;
        } else if (!std::strcmp(a, "--settle") && i + 1 < argc) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (!end || *end || v < 0 || v > 600000)
                return usage();
            p.cueSettleMs = static_cast<int>(v);
        } else {
            return usage();
        }
    }
    // Declared before the terminal, which holds a pointer to it, so the deck is destroyed last.
    simdeck::SimDeck deck(p);
    simdeck::PtyDeck pty(&deck);
    if (!pty.Ok()) {
        std::fprintf(stderr, "simdeck: cannot open a pseudo-terminal: %s\n", pty.Error().c_str());
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("%s\n", pty.SlavePath().c_str());
    // Output to a pipe is buffered, so without the flush a script waiting for the path would not
    // see it.
    std::fflush(stdout);
    size_t shown = 0;
    bool panel = true;   // standard input still open
    std::string line;
    while (!gStop) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // The 50 ms limit keeps the stop flag and the trace checked while no input comes. Once
        // input has ended poll is skipped, as it would report ready at once and spin; the sleep
        // sets the pace instead.
        if (!panel || poll(&in, 1, 50) <= 0) {
            if (!panel)
                usleep(50000);
        } else {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            // End of input or a read error closes the panel, but the deck goes on running.
            if (n <= 0) {
                panel = false;
            } else {
                // A read may stop in the middle of a line: "pl" waits here until "ay" and the
                // newline arrive.
                line.append(buf, static_cast<size_t>(n));
                for (size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
                    std::string button = line.substr(0, end);
                    line.erase(0, end + 1);
                    while (!button.empty() && (button.back() == '\r' || button.back() == ' '))
                        button.pop_back();
                    if (button.empty())
                        continue;
                    if (deck.FrontPanel(button))
                        std::printf("front panel: %s\n", button.c_str());
                    else
                        std::printf("no such button: %s (stop, eject, still, play, local, remote)\n", button.c_str());
                    std::fflush(stdout);
                }
            }
        }
        if (trace) {
            std::vector<std::string> t = deck.Transcript();
            // The transcript is fetched whole each time; shown counts the lines already printed,
            // so each pass adds just the new ones.
            for (; shown < t.size(); ++shown)
                std::printf("%s\n", t[shown].c_str());
            std::fflush(stdout);
        }
    }
    // Stopped while the deck it points to still exists.
    pty.Stop();
    return 0;
}
