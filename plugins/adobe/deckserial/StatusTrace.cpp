// The status trace's writer thread (see StatusTrace.h).
#include "plugins/adobe/deckserial/StatusTrace.h"

#include "plugins/adobe/stillexport/RynSharedValue.h"

namespace deckserial {

// Passes the latest status value from a caller to a writer thread through one slot guarded by
// m_lock. Post fills the slot and starts the writer if none is held; Run empties the slot before
// each write; Stop asks Run to end and joins it.
void StatusTrace::Post(uint64_t value)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_value = value;
    m_pending = true;
    if (!m_writer.joinable()) {
        m_stopping = false;
        m_writer = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

void StatusTrace::Stop()
{
    std::thread writer;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        // Joined only after the lock is released, since Run needs it to finish.
        writer.swap(m_writer);
    }
    m_wake.notify_one();
    if (writer.joinable())
        writer.join();
}

void StatusTrace::Run()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_pending || m_stopping; });
        // Tested before stopping, so a value posted just before Stop is still written.
        if (m_pending) {
            const uint64_t value = m_value;
            m_pending = false;
            hold.unlock();
            // A key that cannot be opened or created is skipped.
            RynSharedValue trace;
            if (trace.Open("deckserial", "StatusTimeStamp"))
                trace.Write(value);
            trace.Close();
            hold.lock();
            continue;
        }
        return;   // stopping, nothing pending
    }
}

} // namespace deckserial
