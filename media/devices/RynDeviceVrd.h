// The older device module for a board: instead of one card object it opens
// a set of card objects, each for one job chosen by component flags in the
// device record (claim, features, RS-422 port, one or two streaming
// channels, waits). The export and deck-control plug-ins use it.
#pragma once

#include "media/devices/RynDevice.h"

class CVRDCard;
class CVRDCardComponent;

class RynDeviceVrd : public RynDevice {
public:
    RynDeviceVrd();
    ~RynDeviceVrd() override;

    int Query(RynData* data) override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    using RynDevice::Open;
    int Open(uint8_t claim) override;
    virtual int PrepareFrame(RynData* frame);
    virtual int TransferFrame(RynData* frame, bool toCard);
    virtual int QueryDeviceInfo(CVRDCard* card);

private:
    struct Components;
    Components* m_components = nullptr;
};
