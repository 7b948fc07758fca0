// ZAVPnp: tells its owner that a device was added to or removed from the
// machine. Two named events, "Global\ZAVPNPAddEvent" and
// "Global\ZAVPNPRemoveEvent", are signalled from outside (the simulated
// board's tool signals them when it adds or removes a board); the notifier
// waits on both and calls the owner's callback for each signal: event 0 (added,
// one second after its event) or 1 (removed, at once). Callbacks run on the
// notifier's own threads; none runs after Uninstall (or destruction) returns.
#pragma once

#include <cstdint>

#include "base/system/ZAVStatus.h"

class ZAVPnpImpl;

typedef void (*ZAVPnpCallback)(int event, void *refcon);

class ZAVPnp
{
public:
    ZAVPnp();
    virtual ~ZAVPnp();
    ZAVPnp(const ZAVPnp &) = delete;
    ZAVPnp &operator=(const ZAVPnp &) = delete;

    // Starts waiting on both events; answers 2 (success).
    virtual ZAVStatus Install(ZAVPnpCallback callback, void *refcon, uint32_t flags);
    virtual ZAVPnpCallback GetPnpCallback();
    // Stops waiting and waits for a callback in flight; answers 2.
    virtual ZAVStatus Uninstall();
    virtual void *GetRefCon();
    virtual uint32_t GetFlags();

private:
    ZAVPnpImpl *m_impl;
};
