// The holder forwards to its first protocol module. At Close the list is
// discarded; its modules are deleted there, since nothing can reach them
// afterwards.
#include "media/devices/RynControl.h"

#include "media/devices/RynProtocolMorvane2.h"
#include "media/devices/RynProtocolSony.h"
#include "media/processing/RynProtocolMorvane.h"

// Creates both protocol modules up front and owns them until Close; only the front one receives
// calls. Do is not forwarded. Once Close has emptied the list, Open still reports kRynOk, GetLib
// gives null and the other forwarded operations answer kRynNotSupported.
RynControl::RynControl(uint8_t flag)
{
    for (int i = 0; i < 2; ++i)
        if (RynLib* p = CreateProtocol(i, flag))
            m_protocols.push_back(p);
}

RynControl::~RynControl()
{
    // Harmless after an explicit Close, since the list is then empty.
    Close();
}

// The caller owns the module returned.
RynLib* RynControl::CreateProtocol(int index, uint8_t flag)
{
    // The cast gives both branches of the conditional a common type, RynLib*.
    if (index == 0)
        return flag == 1 ? static_cast<RynLib*>(new RynProtocolMorvane2()) : new RynProtocolMorvane();
    if (index == 1)
        return new RynProtocolSony();
    return nullptr;
}

int RynControl::Open()
{
    Message("Open: %s\n", m_typeName);
    return First() ? First()->Open() : kRynOk;
}

int RynControl::Close()
{
    // Must run before the deletions, while the front module still exists; its result is what the
    // caller gets.
    const int r = First() ? First()->Close() : 0;
    for (RynLib* p : m_protocols)
        delete p;
    m_protocols.clear();
    return r;
}

int RynControl::Query(RynData* data) { return First() ? First()->Query(data) : kRynNotSupported; }
int RynControl::Set(RynData* data) { return First() ? First()->Set(data) : kRynNotSupported; }
int RynControl::Read(RynData* data) { return First() ? First()->Read(data) : kRynNotSupported; }
int RynControl::Write(RynData* data) { return First() ? First()->Write(data) : kRynNotSupported; }
int RynControl::Do(RynData*, RynData*) { return kRynNotSupported; }
int RynControl::AttachLib(RynLib* module, unsigned index)
{
    return First() ? First()->AttachLib(module, index) : kRynNotSupported;
}
int RynControl::DetachLib(unsigned index) { return First() ? First()->DetachLib(index) : kRynNotSupported; }
RynLib* RynControl::GetLib(unsigned index) { return First() ? First()->GetLib(index) : nullptr; }
