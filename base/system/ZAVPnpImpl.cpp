// ZAVPnpImpl: waits on the two named auto-reset events with short time-outs so
// that Uninstall can stop the waiting threads and join them; a callback in
// flight finishes before Uninstall returns, and none starts afterwards.
#include "base/system/ZAVPnpImpl.h"

#include "base/system/ZAVEvent.h"

#include <chrono>

const char *const ZAVPnpImpl::kAddEventName = "Global\\ZAVPNPAddEvent";
const char *const ZAVPnpImpl::kRemoveEventName = "Global\\ZAVPNPRemoveEvent";

namespace {
constexpr uint32_t kPollMs = 100; // how soon a waiting thread sees Uninstall
} // namespace

ZAVPnpImpl::~ZAVPnpImpl()
{
    Uninstall();
}

ZAVStatus ZAVPnpImpl::Install(ZAVPnpCallback callback, void *refcon, uint32_t flags)
{
    Uninstall();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = callback;
        m_refcon = refcon;
        m_flags = flags;
    }
    const uint64_t generation = ++m_generation;
    m_addEvent = std::make_shared<ZAVEvent>(false, kAddEventName);
    m_removeEvent = std::make_shared<ZAVEvent>(false, kRemoveEventName);
    m_addWait = std::thread(&ZAVPnpImpl::WaitLoop, this, m_addEvent, true, generation);
    m_removeWait = std::thread(&ZAVPnpImpl::WaitLoop, this, m_removeEvent, false, generation);
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVPnpImpl::Uninstall()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = nullptr;
        m_refcon = nullptr;
        m_flags = 0;
        ++m_generation;
    }
    m_wake.notify_all();
    for (std::thread *t : {&m_addWait, &m_removeWait}) {
        if (!t->joinable())
            continue;
        if (t->get_id() == std::this_thread::get_id())
            t->detach(); // Uninstall from inside a callback: that thread ends by itself (it holds its event)
        else
            t->join();
    }
    m_addEvent.reset();
    m_removeEvent.reset();
    return ZAV_STATUS_SUCCESS;
}

ZAVPnpCallback ZAVPnpImpl::GetPnpCallback()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callback;
}

void *ZAVPnpImpl::GetRefCon()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refcon;
}

uint32_t ZAVPnpImpl::GetFlags()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flags;
}

void ZAVPnpImpl::WaitLoop(std::shared_ptr<ZAVEvent> event, bool add, uint64_t generation)
{
    while (Live(generation)) {
        const ZAVStatus status = event->WaitForSignal(kPollMs);
        if (!Live(generation))
            break;
        if (status == ZAV_STATUS_SUCCESS) {
            if (add)
                OnAddEvent(generation);
            else
                OnRemoveEvent(generation);
        } else if (status != ZAV_STATUS_TIMEOUT) {
            // No system event: this kind of notification never arrives.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(kPollMs), [&] { return !Live(generation); });
        }
    }
}

void ZAVPnpImpl::OnAddEvent(uint64_t generation)
{
    // A new device needs a moment before it can be opened.
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(kAddDelayMs), [&] { return !Live(generation); }))
            return;
    }
    Notify(0, generation);
}

void ZAVPnpImpl::OnRemoveEvent(uint64_t generation)
{
    Notify(1, generation);
}

void ZAVPnpImpl::Notify(int event, uint64_t generation)
{
    ZAVPnpCallback callback;
    void *refcon;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Live(generation))
            return;
        callback = m_callback;
        refcon = m_refcon;
    }
    if (callback)
        callback(event, refcon);
}
