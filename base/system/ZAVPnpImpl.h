// ZAVPnpImpl: the plug-and-play notifier's workings: one waiting thread per
// named event, stopped and joined by Uninstall so that no callback can run
// once it has returned.
#pragma once

#include "base/system/ZAVPnp.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class ZAVEvent;

class ZAVPnpImpl
{
public:
    static const char *const kAddEventName;
    static const char *const kRemoveEventName;
    static constexpr uint32_t kAddDelayMs = 1000;

    ZAVPnpImpl() = default;
    virtual ~ZAVPnpImpl();

    ZAVStatus Install(ZAVPnpCallback callback, void *refcon, uint32_t flags);
    ZAVStatus Uninstall();
    ZAVPnpCallback GetPnpCallback();
    void *GetRefCon();
    uint32_t GetFlags();

    // What a waiting thread of installation `generation` does after its event
    // was signalled.
    void OnAddEvent(uint64_t generation);
    void OnRemoveEvent(uint64_t generation);

private:
    void WaitLoop(std::shared_ptr<ZAVEvent> event, bool add, uint64_t generation);
    void Notify(int event, uint64_t generation);
    bool Live(uint64_t generation) const { return m_generation.load() == generation; }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    void *m_refcon = nullptr;
    ZAVPnpCallback m_callback = nullptr;
    uint32_t m_flags = 0;
    std::shared_ptr<ZAVEvent> m_addEvent;
    std::thread m_addWait;
    std::shared_ptr<ZAVEvent> m_removeEvent;
    std::thread m_removeWait;
    // Each Install starts a new generation; Uninstall ends it, and threads of an
    // ended generation stop and never call back.
    std::atomic<uint64_t> m_generation{0};
};
