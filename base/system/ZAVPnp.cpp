// ZAVPnp: the public notifier, forwarding to its implementation.
#include "base/system/ZAVPnp.h"

#include "base/system/ZAVPnpImpl.h"

// Calls go straight to an implementation object that lives exactly as long as this one, so its
// pointer is used unchecked; plain new throws rather than leaving it null.
ZAVPnp::ZAVPnp()
    : m_impl(new ZAVPnpImpl)
{
}

ZAVPnp::~ZAVPnp()
{
    delete m_impl;
}

ZAVStatus ZAVPnp::Install(ZAVPnpCallback callback, void *refcon, uint32_t flags)
{
    return m_impl->Install(callback, refcon, flags);
}

ZAVPnpCallback ZAVPnp::GetPnpCallback()
{
    return m_impl->GetPnpCallback();
}

ZAVStatus ZAVPnp::Uninstall()
{
    return m_impl->Uninstall();
}

void *ZAVPnp::GetRefCon()
{
    return m_impl->GetRefCon();
}

uint32_t ZAVPnp::GetFlags()
{
    return m_impl->GetFlags();
}
