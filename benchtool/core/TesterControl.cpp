// TesterControl: state word and start/stop bookkeeping shared by both testers.
#include "benchtool/core/TesterControl.h"

#include <chrono>

void TesterControl::expect()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_expected;
}

void TesterControl::begin(eTestState request, eTestState a, eTestState b, eTestState c)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A test started directly (without expect()) counts as expected too.
    if (m_expected <= m_finished)
        m_expected = m_finished + 1;
    if (request == a || request == b || request == c) {
        int idle = tsIdle;
        m_state.compare_exchange_strong(idle, request);
    }
}

void TesterControl::requestStop(eTestState state)
{
    if (state != tsStop && state != tsTerminate)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_finished < m_expected)
        m_state.store(state);
}

void TesterControl::finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_state.store(tsIdle);
    ++m_finished;
    if (m_finished > m_expected)
        m_expected = m_finished;
    m_idle.notify_all();
}

bool TesterControl::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto idle = [this] { return m_finished >= m_expected; };
    if (timeoutMs < 0) {
        m_idle.wait(lock, idle);
        return true;
    }
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}
