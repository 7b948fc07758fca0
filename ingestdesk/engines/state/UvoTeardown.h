// What must be finished before the process ends, however it ends: a take
// written to its last frame and its file closed, every engine thread joined,
// the board given back. Each viewer state (and each viewer, for its deck
// poller) is entered here while it lives. When the process ends while they
// still live (a library calls exit() while the event loop runs: Qt's X11
// plug-in does when the display goes away), the program runs finishAll()
// before anything is torn down under those threads.
//
// Entries run newest first, each once, on the thread that calls finishAll.
// An entry destroyed while it runs waits for it to end. The list itself is
// never destroyed, so it may be used while the process exits.
#pragma once

#include <cstdint>
#include <functional>

class UvoTeardown {
public:
    using Finish = std::function<void()>;

    // In the list from construction to destruction.
    class Entry {
    public:
        explicit Entry(Finish finish);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        uint64_t m_id;
    };

    // Whether any entry is in the list (not yet run).
    static bool pending();
    // Runs every entry in the list, newest first; an entry runs at most once.
    static void finishAll();
};
