// TesterControl: the requested-action state a tester's loop reads on every
// frame, and the bookkeeping that lets the GUI thread stop a test and wait for
// its end. A stop request only lands while a test is expected or running, so
// it can never linger and end the next test before it begins.
#pragma once

#include "benchtool/core/BenchTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class TesterControl
{
public:
    // The GUI thread announces a test before it sends the start request.
    void expect();
    // The tester's thread, at the start of a test: takes the request when it
    // is one of `a`, `b`, `c` and no stop arrived meanwhile.
    void begin(eTestState request, eTestState a, eTestState b, eTestState c);
    // tsStop or tsTerminate, stored only while a test is expected or running.
    void requestStop(eTestState state);
    // The tester's thread, at the end of a test: back to idle, waiters woken.
    void finish();
    // True when no test is expected or running any more (timeout in ms, -1 forever).
    bool waitIdle(int timeoutMs);

    int state() const { return m_state.load(); }

private:
    std::atomic<int> m_state{tsIdle};
    std::mutex m_mutex;
    std::condition_variable m_idle;
    uint64_t m_expected = 0;
    uint64_t m_finished = 0;
};
