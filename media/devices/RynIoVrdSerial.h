// The RS-422 port of a card as a framework I/O module, so that the deck
// protocol modules can talk to a deck through their linked module 1 without
// knowing whether the bytes go to a COM port or to the card. It opens its
// own device module for the board and forwards byte reads and writes to it.
#pragma once

#include "media/core/RynIo.h"
#include "media/core/data/RynDataSerial.h"

class RynDevice;
class RynDeviceFactory;

class RynIoVrdSerial : public RynIo {
public:
    RynIoVrdSerial();
    ~RynIoVrdSerial() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;
    using RynIo::Open;
    virtual int Open(uint8_t flag);

private:
    RynDataSerial m_serial;
    RynDevice* m_device = nullptr;
    RynDeviceFactory* m_factory = nullptr;
};
