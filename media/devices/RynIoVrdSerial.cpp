// The card's RS-422 port as an I/O module. The device module it opens is
// its own: it is closed and freed again at Close, so that no second open
// device module outlives the deck control, and Open answers what that
// device module's Open answered.
#include "media/devices/RynIoVrdSerial.h"

#include "media/core/RynDataBuffer.h"
#include "media/core/data/RynDataDevice.h"
#include "media/devices/RynDevice.h"
#include "media/devices/RynDeviceFactory.h"

RynIoVrdSerial::RynIoVrdSerial() : m_factory(new RynDeviceFactory())
{
    SetName("RynIoVrdSerial");
}

RynIoVrdSerial::~RynIoVrdSerial()
{
    if (m_device) {
        m_device->Close();
        delete m_device;
        m_device = nullptr;
    }
    delete m_factory;
}

int RynIoVrdSerial::Set(RynData* data)
{
    if (!data || !data->IsName("RynDataSerial"))
        return kRynNotSupported;
    return m_serial.Set(data);
}

int RynIoVrdSerial::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    // The device query reaches the board, so that the deck refresh learns
    // the frame rate the board really runs at.
    if (data->IsName("RynDataDevice"))
        return m_device ? m_device->Query(data) : kRynNotSupported;
    return m_serial.Query(data);
}

int RynIoVrdSerial::Open(uint8_t flag)
{
    Message("Open: %s\n", m_typeName);
    if (m_device) {
        m_device->Close();
        delete m_device;
        m_device = nullptr;
    }
    const int64_t board = m_serial.Get64(RynDataSerial::kBoardIndex);
    if (board < 0)
        return kRynNotSupported;
    m_device = RynDeviceFactory::CreateDevice(unsigned(board), flag);
    if (!m_device)
        return kRynNotSupported;
    RynDataDevice record;
    record.SetType64(RynDataDevice::kBoardIndex, board);
    record.SetType64(RynDataDevice::kOpenMode, 1);
    m_device->Set(&record);
    return m_device->Open(uint8_t(1));
}

int RynIoVrdSerial::Close()
{
    if (m_device) {
        m_device->Close();
        delete m_device;
        m_device = nullptr;
    }
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

int RynIoVrdSerial::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataBuffer"))
        return kRynNotSupported;
    if (!m_device) {
        data->SetType64(RynDataBuffer::kTransferred, 0);
        return kRynNoCard;
    }
    return m_device->Read(data);
}

int RynIoVrdSerial::Write(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataBuffer") || data->IsName("RynDataControl")) {
        if (!m_device) {
            data->SetType64(RynDataBuffer::kTransferred, 0);
            return kRynNoCard;
        }
        return m_device->Write(data);
    }
    return RynIo::Write(data);
}

int RynIoVrdSerial::Do(RynData*, RynData*) { return kRynNotSupported; }
