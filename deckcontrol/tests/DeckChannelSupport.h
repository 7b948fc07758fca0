// Helpers of the channel tests: a virtual clock for the library's tick and
// sleep, a capture of the library's debug output, and a channel opened over
// a simulated deck through in-memory callbacks.
#pragma once

#include "deckcontrol/CExt422.h"
#include "deckcontrol/tests/SimDeck.h"

#include <memory>
#include <string>

namespace decktest {

// Puts the library on a virtual clock that waits advance (restored by the
// destructor).
class VirtualTime {
public:
    VirtualTime();
    ~VirtualTime();
    static uint64_t Now();
};

// Collects everything the library writes to its debug output.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string Text();
    bool Contains(const std::string& s) { return Text().find(s) != std::string::npos; }
};

// A channel over a simulated deck; the line is brought up on construction.
struct DeckChannel {
    explicit DeckChannel(const simdeck::Profile& profile = simdeck::Profile(), bool connect = true, int number = 1);
    ~DeckChannel();
    bool Connect();
    int32_t Command(int32_t command, int32_t flags = 0x10000, int32_t position = -1, int32_t start = -1,
                    int32_t end = -1, int32_t speed = 0x7FFFFFFF, const char* clip = nullptr);
    Mivok Status();
    // Status and time-code polls as the framework's refresh thread makes them.
    void Refresh();
    simdeck::SimDeck deck;
    std::unique_ptr<CExt422> channel;
    Mivok last;
};

Mivok MakeRecord(int32_t command);

} // namespace decktest
