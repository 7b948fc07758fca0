// The stored edit request and protocol setting of a deck-protocol module.
#include "media/processing/RynProtocol.h"

// Stores the edit request and protocol setting that derived modules read through m_edit and
// m_setting, choosing between them by the type name of the object passed in.
RynProtocol::RynProtocol()
{
    SetName("RynProtocol");
}

RynProtocol::~RynProtocol()
{
    Message("Close: %s\n", m_typeName);
}

int RynProtocol::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    // A failed copy gives the same answer as an unknown type name, so callers cannot tell them
    // apart.
    if (data->IsName("RynDataEdit"))
        return m_edit.Set(data) == 0 ? kRynOk : kRynNotSupported;
    if (data->IsName("RynDataProtocolSetting"))
        return m_setting.Set(data) == 0 ? kRynOk : kRynNotSupported;
    return kRynNotSupported;
}

int RynProtocol::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    // The direction is reversed here: the caller's object does the Set, with the member as its
    // source.
    if (data->IsName("RynDataEdit"))
        return data->Set(&m_edit) == 0 ? kRynOk : kRynNotSupported;
    if (data->IsName("RynDataProtocolSetting"))
        return data->Set(&m_setting) == 0 ? kRynOk : kRynNotSupported;
    return kRynNotSupported;
}
