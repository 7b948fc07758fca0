// simboardctl: creates, lists and removes the simulated boards, shows their
// registers, virtual registers and owner, and signals device arrival and
// removal to the programs that watch for them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/system/ZAVEvent.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardConfig.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimUartBridge.h"

#include <csignal>
#include <unistd.h>

namespace {

// Each run carries out one command: main matches the first word, passes the remaining arguments to
// a handler, and returns the handler's result as the exit status, 0 for done, 1 for a failure and
// 2 for wrong usage. The register and owner views open a board by number through the driver
// interface, while the clock, source and uart commands look the number up in the registry and
// attach by the entry's id. Commands that change the set of boards signal a named event once the
// change is made. Errors go to stderr, so stdout carries just the results a script may read.
const char* const kAddEvent = "Global\\ZAVPNPAddEvent";
const char* const kRemoveEvent = "Global\\ZAVPNPRemoveEvent";

// Returns 2 so that a caller can write "return Usage()" and a script can tell a mistyped command
// from one that failed with 1. The default model's name is looked up at run time, so the help
// follows the constant.
int Usage() {
    std::fprintf(stderr,
                 "usage: simboardctl <command>\n"
                 "  list                          the boards, in board-number order\n"
                 "  create <model> [serial=S] [count=N] [pci=DBnn]\n"
                 "                                add boards (model name or device ID)\n"
                 "  remove <board>|all            remove a board (later boards move up) or all\n"
                 "  regs <board> [first [count]]  show registers (default 0..127)\n"
                 "  vregs <board>                 show the virtual registers that are set\n"
                 "  owner <board>                 show who has claimed the board\n"
                 "  signal add|remove             signal a device arrival or removal\n"
                 "  uart <board>                  bridge the board's RS-422 port to a pseudo-terminal\n"
                 "                                (prints its path; runs until interrupted)\n"
                 "  input <board> <sdi> <format>|none [vpid=A[,B]]\n"
                 "                                present a signal at SDI input 1-8\n"
                 "  hdmi|analog|reference <board> <format>|none\n"
                 "                                present a signal at that input\n"
                 "  (formats by number or name, e.g. \"1080i29.97\")\n"
                 "  source <board> <input 1-8> generator|loopback <output 1-8>\n"
                 "                                what an input channel captures\n"
                 "  clock <board> controlled|free|advance <ms>|frames <channel 1-8> <n>\n"
                 "                                stop, free or step the board clock\n"
                 "Boards come from ZAV_SIMBOARD_CONFIG or $XDG_CONFIG_HOME/Zav/simboard.conf\n"
                 "(default: one %s); ZAV_SIMBOARD_PREFIX keeps sets of boards apart.\n",
                 DeviceIDToString(kVRDDefaultSimBoardModel, false).c_str());
    return 2;
}

// Accepts decimal, 0x hexadecimal and leading-0 octal, because strtoull is given base 0: "0x10" is
// 16 and "010" is 8. The value is written only on success, so a caller's default survives a failed
// parse.
bool ParseNumber(const char* text, uint32_t* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 0);
    // Anything left after the digits refuses the whole text, as in "7x". The range check also
    // catches "-1", which strtoull wraps to a huge value, and overflow, which it reports as the
    // largest one.
    if (*end != 0 || v > 0xFFFFFFFFull) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// Reads the code as four characters, highest byte first: 0x41424344 gives 'ABCD'. Zero stands for
// no code, and bytes outside printable ASCII become '?' so that they cannot disturb the terminal.
std::string CodeText(uint32_t code) {
    if (code == 0) return "none";
    std::string s;
    for (int i = 3; i >= 0; --i) {
        char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        s.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return "'" + s + "'";
}

// Unlike CodeText, this takes the lowest byte first: 0x3231 gives "12". A zero byte ends the text,
// so a serial has at most eight characters and a serial of 0 gives an empty string.
std::string SerialText(uint64_t serial) {
    std::string s;
    for (int i = 0; i < 8; ++i) {
        char c = static_cast<char>((serial >> (8 * i)) & 0xFF);
        if (c == 0) break;
        s.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return s;
}

void Signal(const char* name) {
    ZAVEvent event(false, name);
    event.Signal();
}

// Reports its own errors, so callers just return 1 when it fails. On success the caller's card
// object is open on the board and is what the register reads go through.
bool OpenBoard(const char* arg, CVRDWinDriverInterface& card) {
    uint32_t index;
    if (!ParseNumber(arg, &index)) {
        std::fprintf(stderr, "simboardctl: '%s' is not a board number\n", arg);
        return false;
    }
    if (!card.Open(index, false, BOARDTYPE_VRD, nullptr)) {
        std::fprintf(stderr, "simboardctl: no board %u\n", index);
        return false;
    }
    return true;
}

int List() {
    // A configuration that cannot be read is an error, not an empty list.
    ZAVSimBoardRegistry registry;
    std::string error;
    if (!registry.Attach(&error)) {
        std::fprintf(stderr, "simboardctl: %s\n", error.c_str());
        return 1;
    }
    CVRDDeviceScanner scanner(true, 256);
    if (scanner.GetNumDevices() == 0) {
        std::printf("no simulated boards\n");
        return 0;
    }
    for (const VRDDeviceInfo& d : scanner.GetDeviceList()) {
        CVRDWinDriverInterface card;
        uint32_t code = 0;
        int32_t pid = 0;
        // The text stays "free" unless the board opens, its owner can be read and the pid is not
        // zero. A claim whose process has ended is still shown, with a note, because the registers
        // keep it.
        std::string owner = "free";
        if (card.Open(d.boardIndex, false, BOARDTYPE_VRD, nullptr) && card.GetBoardOwner(code, pid) && pid != 0)
            owner = CodeText(code) + " pid " + std::to_string(pid) +
                    (CVRDWinDriverInterface::IsProcessAlive(pid) ? "" : " (process has ended)");
        // Named as every program shows the board ("Tolvan4 - 0").
        std::printf("%u: %-17s id 0x%08x  serial %-8s  %u in / %u out  owner %s\n", d.boardIndex,
                    CVRDDeviceScanner::DisplayName(d.name).c_str(),
                    static_cast<uint32_t>(d.deviceID), SerialText(d.serialNumber).c_str(), d.numVideoInputs,
                    d.numVideoOutputs, owner.c_str());
    }
    return 0;
}

// Joins the arguments with single spaces and gives them to the configuration parser, so the
// command line follows the same grammar as the configuration. The whole text is parsed before the
// registry is touched, and a syntax error therefore creates nothing.
int Create(int argc, char** argv) {
    if (argc < 1) return Usage();
    std::string text;
    for (int i = 0; i < argc; ++i) text += std::string(i ? " " : "") + argv[i];
    std::vector<ZAVSimBoardModel> boards;
    std::string error;
    if (!ZAVSimBoardConfig::Parse(text, &boards, &error)) {
        std::fprintf(stderr, "simboardctl: %s\n", error.c_str());
        return 1;
    }
    // "none" (or only comments) names no board: nothing would be made, and a
    // script that asked for a board must not carry on as if it had one.
    if (boards.empty()) {
        std::fprintf(stderr, "simboardctl: '%s' names no board: nothing created\n",
                     ZAVSimBoardConfig::Printable(text).c_str());
        return 1;
    }
    ZAVSimBoardRegistry registry;
    if (!registry.Attach(&error)) {
        std::fprintf(stderr, "simboardctl: %s\n", error.c_str());
        return 1;
    }
    // Boards are added one at a time, and the first failure ends the command with 1. Boards added
    // before it stay, and each has already been printed and signalled.
    for (const ZAVSimBoardModel& m : boards) {
        ZAVSimBoardRegistry::Entry e;
        if (!registry.Add(m, &e, &error)) {
            std::fprintf(stderr, "simboardctl: %s\n", error.c_str());
            return 1;
        }
        // The entry filled in by Add is printed rather than the requested model, so the output
        // shows what was registered. The new board's number is taken as the last position in the
        // list: with three boards after the add, it is board 2.
        std::printf("created %s serial %s as board %zu\n", e.model.Name().c_str(), SerialText(e.model.serial).c_str(),
                    registry.List().size() - 1);
        // Signalled after Add has succeeded, once for each board, so that a program woken by the
        // event can already find the new board.
        Signal(kAddEvent);
    }
    return 0;
}

// The word "all" is tested before the argument is parsed as a number. That path does not attach to
// the registry first, and it sends one removal signal however many boards there were.
int Remove(const char* arg) {
    if (std::strcmp(arg, "all") == 0) {
        ZAVSimBoardRegistry::DestroyAll();
        Signal(kRemoveEvent);
        std::printf("removed every board; the configuration makes them anew on next use\n");
        return 0;
    }
    uint32_t index;
    if (!ParseNumber(arg, &index)) return Usage();
    ZAVSimBoardRegistry registry;
    std::string error;
    // Attach must succeed before Remove is tried; the short circuit keeps that order, and both
    // leave their reason in the same error text.
    if (!registry.Attach(&error) || !registry.Remove(index, &error)) {
        std::fprintf(stderr, "simboardctl: %s\n", error.c_str());
        return 1;
    }
    Signal(kRemoveEvent);
    std::printf("removed board %u\n", index);
    return 0;
}

// Here argv[0] is the board, argv[1] the first register and argv[2] the count. "regs 0 100 0x10"
// shows registers 100 to 115; without the last two it shows 0 to 127. A count above 16384 is
// refused before the board is opened.
int Registers(int argc, char** argv) {
    if (argc < 1) return Usage();
    uint32_t first = 0, count = 128;
    if ((argc > 1 && !ParseNumber(argv[1], &first)) || (argc > 2 && !ParseNumber(argv[2], &count)) || count > 16384)
        return Usage();
    CVRDWinDriverInterface card;
    if (!OpenBoard(argv[0], card)) return 1;
    for (uint32_t r = first; r < first + count; ++r) {
        uint32_t v = 0;
        // A register that cannot be read is listed as "(none)" and the loop goes on, so a gap in
        // the range does not hide the registers after it.
        if (!card.ReadRegister(r, v)) {
            std::printf("%5u: (none)\n", r);
            continue;
        }
        std::printf("%5u: 0x%08x\n", r, v);
    }
    return 0;
}

// Tries the 4096 register numbers from 10000 to 14095 and prints those that can be read and are
// not zero. A register holding 0 therefore looks the same as one that was never set.
int VirtualRegisters(const char* arg) {
    CVRDWinDriverInterface card;
    if (!OpenBoard(arg, card)) return 1;
    int shown = 0;
    for (uint32_t r = 10000; r < 14096; ++r) {
        uint32_t v = 0;
        if (card.ReadRegister(r, v) && v != 0) {
            std::printf("%5u: 0x%08x (%u)\n", r, v, v);
            ++shown;
        }
    }
    if (shown == 0) std::printf("no virtual register of board %s is set\n", arg);
    return 0;
}

// Prints one line for a script to read and returns 0 whether the board is free or claimed; 1 means
// that the board or its owner registers could not be read.
int Owner(const char* arg) {
    CVRDWinDriverInterface card;
    if (!OpenBoard(arg, card)) return 1;
    uint32_t code = 0, count = 0;
    int32_t pid = 0;
    if (!card.GetBoardOwner(code, pid) || !card.ReadRegister(kVRegClaimCount, count)) {
        std::fprintf(stderr, "simboardctl: board %s: its owner registers cannot be read\n", arg);
        return 1;
    }
    // A pid of 0 marks a free board, whatever the code and claim count hold.
    if (pid == 0) {
        std::printf("free\n");
        return 0;
    }
    std::printf("owner %s pid %d claims %u%s\n", CodeText(code).c_str(), pid, count,
                CVRDWinDriverInterface::IsProcessAlive(pid) ? "" : " (process has ended)");
    return 0;
}

// input <board> <sdi 1-8> <format> [vpid=A[,B]]; hdmi|analog|reference <board> <format>
int Signal(const std::string& kind, int argc, char** argv) {
    const bool sdi = kind == "input";
    // "input" needs three arguments, or four with vpid=, and the other kinds need exactly two.
    // Checking this first makes the argv indexes below valid.
    if (argc != (sdi ? 3 : 2) && !(sdi && argc == 4)) return Usage();
    uint32_t board = 0, input = 0;
    if (!ParseNumber(argv[0], &board) || (sdi && (!ParseNumber(argv[1], &input) || input < 1 || input > 8)))
        return Usage();
    VRDVideoFormat format;
    const char* formatText = argv[sdi ? 2 : 1];
    if (!VRDSimParseVideoFormat(formatText, format)) {
        std::fprintf(stderr, "simboardctl: unknown video format '%s'\n", formatText);
        return 1;
    }
    std::string error;
    bool ok = false;
    if (sdi) {
        uint32_t a = 0, b = 0;
        bool haveA = false, haveB = false;
        if (argc == 4) {
            std::string v = argv[3];
            // compare also copes with text shorter than five characters, which simply differs.
            // Past this test the string has at least five characters, so substr(5) cannot throw.
            if (v.compare(0, 5, "vpid=") != 0) return Usage();
            v = v.substr(5);
            size_t comma = v.find(',');
            // Without a comma, substr(0, npos) takes the whole text. "vpid=0x10,0x20" gives a = 16
            // and b = 32, and "vpid=0x10" gives a alone. A comma with nothing after it fails to
            // parse and is refused.
            haveA = ParseNumber(v.substr(0, comma).c_str(), &a);
            haveB = comma != std::string::npos && ParseNumber(v.substr(comma + 1).c_str(), &b);
            if (!haveA || (comma != std::string::npos && !haveB)) return Usage();
        }
        // The user counts inputs from 1 and the library from 0, so input 1 is passed as 0. A null
        // pointer tells an absent VPID value apart from one given as 0.
        ok = VRDSimPresentSDIInput(board, input - 1, format, &error, haveA ? &a : nullptr, haveB ? &b : nullptr);
    } else if (kind == "hdmi") {
        ok = VRDSimPresentHDMIInput(board, format, &error);
    } else if (kind == "analog") {
        ok = VRDSimPresentAnalogInput(board, format, &error);
    } else {
        ok = VRDSimPresentReference(board, format, &error);
    }
    if (!ok) {
        std::fprintf(stderr, "simboardctl: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Turns a board number into an attached board: the registry finds the entry at that number, and
// the entry's id is what is attached to. Returns null after printing the reason, so callers only
// return 1. The registry object ends with this call, while the caller owns the board.
std::unique_ptr<ZAVSimBoard> AttachBoard(const char* arg) {
    uint32_t index = 0;
    if (!ParseNumber(arg, &index)) {
        std::fprintf(stderr, "simboardctl: '%s' is not a board number\n", arg);
        return nullptr;
    }
    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    std::string error;
    if (!registry.Attach(&error)) {
        std::fprintf(stderr, "simboardctl: %s\n", error.c_str());
        return nullptr;
    }
    if (!registry.Find(index, &entry)) {
        std::fprintf(stderr, "simboardctl: no board %s\n", arg);
        return nullptr;
    }
    auto board = ZAVSimBoard::Attach(entry.id, &error);
    if (!board) std::fprintf(stderr, "simboardctl: board %s: %s\n", arg, error.c_str());
    return board;
}

// source <board> <input> generator | loopback <output>
int Source(int argc, char** argv) {
    uint32_t input = 0, output = 0;
    if (argc < 3 || !ParseNumber(argv[1], &input) || input < 1 || input > 8) return Usage();
    // Starts as the generator with index 0; only "loopback" replaces it, and that form needs a
    // fourth argument, while "generator" refuses one.
    zavsim::ZAVSimInputSource source{zavsim::kInputGenerator, 0};
    if (std::strcmp(argv[2], "loopback") == 0) {
        if (argc != 4 || !ParseNumber(argv[3], &output) || output < 1 || output > 8) return Usage();
        source = {zavsim::kInputLoopback, output - 1};
    } else if (std::strcmp(argv[2], "generator") != 0 || argc != 3) {
        return Usage();
    }
    auto board = AttachBoard(argv[0]);
    if (!board) return 1;
    if (!board->SetInputSource(input - 1, source)) {
        std::fprintf(stderr, "simboardctl: board %s: input %u cannot be set (the board is gone)\n", argv[0], input);
        return 1;
    }
    return 0;
}

// The board's time as the clock commands report it.
void PrintClock(const char* board, ZAVSimBoard& b) {
    std::printf("board %s clock %s at %.3f ms\n", board, b.IsClockControlled() ? "controlled" : "free",
                static_cast<double>(b.ClockNs()) / 1e6);
}

// clock <board> controlled | free | advance <ms> | frames <channel> <n>
// Every outcome is said: the clock's state and time after a change, what was
// already so when nothing changed, and why a step was refused.
int Clock(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string what = argv[1];
    uint32_t a = 0, b = 0;
    // At most one of the three forms can match, as each needs its own word and exact argument
    // count. The variable a holds milliseconds for "advance" but the channel number for "frames".
    const bool mode = (what == "controlled" || what == "free") && argc == 2;
    const bool advance = what == "advance" && argc == 3 && ParseNumber(argv[2], &a);
    const bool frames =
        what == "frames" && argc == 4 && ParseNumber(argv[2], &a) && a >= 1 && a <= 8 && ParseNumber(argv[3], &b);
    if (!mode && !advance && !frames) return Usage();
    auto board = AttachBoard(argv[0]);
    if (!board) return 1;
    if (mode) {
        const bool controlled = what == "controlled";
        // Asking for the state the clock is already in counts as success, so a script can repeat
        // the command without harm.
        if (board->IsClockControlled() == controlled) {
            std::printf("board %s clock is already %s: nothing changed\n", argv[0], what.c_str());
            return 0;
        }
        if (!board->SetClockControlled(controlled)) {
            std::fprintf(stderr, "simboardctl: board %s: the clock cannot be changed (the board is gone)\n", argv[0]);
            return 1;
        }
        PrintClock(argv[0], *board);
        return 0;
    }
    if (!board->IsClockControlled()) {
        std::fprintf(stderr,
                     "simboardctl: board %s: the clock runs free and cannot be stepped; "
                     "'clock %s controlled' first\n",
                     argv[0], argv[0]);
        return 1;
    }
    // The time is kept so that a successful step that moved nothing, such as "advance 0", can be
    // reported as such below.
    const int64_t before = board->ClockNs();
    // Milliseconds become nanoseconds: 40 is passed as 40000000. Widening to 64 bits before
    // multiplying matters, since anything above 4294 ms would overflow 32 bits. Channels are
    // counted from 0 here, so channel 1 is passed as 0.
    const bool ok = advance ? board->AdvanceClock(static_cast<int64_t>(a) * 1000000) : board->AdvanceFrames(a - 1, b);
    if (!ok) {
        std::fprintf(stderr, "simboardctl: board %s: the clock cannot be stepped (the board is gone)\n", argv[0]);
        return 1;
    }
    if (board->ClockNs() == before) {
        std::printf("board %s clock did not move (a step of nothing): still at %.3f ms\n", argv[0],
                    static_cast<double>(before) / 1e6);
        return 0;
    }
    PrintClock(argv[0], *board);
    return 0;
}

}  // namespace

// Set by the signal handlers and read by the loop in Uart. A volatile sig_atomic_t is the type a
// handler may portably write.
volatile std::sig_atomic_t gStop = 0;

int Uart(const char* arg) {
    uint32_t index;
    if (!ParseNumber(arg, &index)) return Usage();
    ZAVSimBoardRegistry registry;
    ZAVSimBoardRegistry::Entry entry;
    std::string error;
    if (!registry.Attach(&error) || !registry.Find(index, &entry)) {
        std::fprintf(stderr, "simboardctl: no board %u\n", index);
        return 1;
    }
    // The bridge lives in this function's scope, so it lasts as long as the wait below and is
    // destroyed on return.
    ZAVSimUartBridge bridge;
    if (!bridge.Start(entry.id, &error)) {
        std::fprintf(stderr, "simboardctl: %s\n", error.c_str());
        return 1;
    }
    // Catching both signals lets the function return normally and destroy the bridge; their
    // default action would end the process without running destructors.
    std::signal(SIGINT, [](int) { gStop = 1; });
    std::signal(SIGTERM, [](int) { gStop = 1; });
    std::printf("%s\n", bridge.SlavePath().c_str());
    // stdout is fully buffered when it goes to a pipe, and the process now sleeps. Without the
    // flush, a script waiting for the path would not receive it.
    std::fflush(stdout);
    while (!gStop) pause();
    return 0;
}

int main(int argc, char** argv) {
    // Comes before any command is matched, including the usage text, which asks for a device's
    // name.
    VRDInstallSimBoardModels();
    if (argc < 2) return Usage();
    std::string cmd = argv[1];
    // Commands with a fixed form have their argument count checked here. Those with optional
    // arguments get everything after the command word, so their argv[0] is the first argument, and
    // they check the count themselves.
    if (cmd == "list" && argc == 2) return List();
    if (cmd == "create") return Create(argc - 2, argv + 2);
    if (cmd == "remove" && argc == 3) return Remove(argv[2]);
    if (cmd == "regs") return Registers(argc - 2, argv + 2);
    if (cmd == "vregs" && argc == 3) return VirtualRegisters(argv[2]);
    if (cmd == "owner" && argc == 3) return Owner(argv[2]);
    if (cmd == "uart" && argc == 3) return Uart(argv[2]);
    if (cmd == "input" || cmd == "hdmi" || cmd == "analog" || cmd == "reference")
        return Signal(cmd, argc - 2, argv + 2);
    if (cmd == "source") return Source(argc - 2, argv + 2);
    if (cmd == "clock") return Clock(argc - 2, argv + 2);
    if (cmd == "signal" && argc == 3 && std::strcmp(argv[2], "add") == 0) {
        Signal(kAddEvent);
        return 0;
    }
    if (cmd == "signal" && argc == 3 && std::strcmp(argv[2], "remove") == 0) {
        Signal(kRemoveEvent);
        return 0;
    }
    return Usage();
}
