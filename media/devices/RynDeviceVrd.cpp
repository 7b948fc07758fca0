// The older device module. It is built on separate card objects per job;
// see the header.
#include "media/devices/RynDeviceVrd.h"

struct RynDeviceVrd::Components {};

RynDeviceVrd::RynDeviceVrd()
{
    SetName("RynDeviceVrd");
}

RynDeviceVrd::~RynDeviceVrd()
{
    Close();
}

int RynDeviceVrd::Query(RynData* data) { return m_components ? RynDevice::Query(data) : 7; }
int RynDeviceVrd::Close()
{
    delete m_components;
    m_components = nullptr;
    Message("Close: %s\n", m_typeName);
    return 0;
}
int RynDeviceVrd::Read(RynData*) { return 3; }
int RynDeviceVrd::Write(RynData* data) { return RynDevice::Write(data); }
int RynDeviceVrd::Open(uint8_t) { return 3; }
int RynDeviceVrd::PrepareFrame(RynData*) { return 3; }
int RynDeviceVrd::TransferFrame(RynData*, bool) { return 3; }
int RynDeviceVrd::QueryDeviceInfo(CVRDCard*) { return 3; }
