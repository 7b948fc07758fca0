// The trace of the last deck status in the per-user store (key "deckserial",
// value "StatusTimeStamp"), written by a thread of its own: a write of the
// store's file can take longer than a frame on a busy disk, and the host's
// status poll, on its user-interface thread, is answered within one. The
// latest value wins; values posted while a write runs are not all written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace deckserial {

class StatusTrace {
public:
    StatusTrace() = default;
    StatusTrace(const StatusTrace&) = delete;
    StatusTrace& operator=(const StatusTrace&) = delete;
    ~StatusTrace() { Stop(); }

    // Hands the value to the writer; never waits for the file.
    void Post(uint64_t value);
    // Writes what is still pending and ends the writer (a later Post starts
    // it again).
    void Stop();

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_writer;
    uint64_t m_value = 0;
    bool m_pending = false;
    bool m_stopping = false;
};

} // namespace deckserial
