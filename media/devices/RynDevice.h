// Base of the device modules: one framework module per video I/O board.
// Engines and the user interface hand data objects to a device module and
// never talk to the card; the subclasses turn them into card operations.
// The base keeps the device record and the feature record and gives every
// device-specific operation a neutral default.
#pragma once

#include "media/core/RynLib.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"

class RynDevice : public RynLib {
public:
    RynDevice();
    ~RynDevice() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Read(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    using RynLib::Open;
    virtual int Open(uint8_t claim);
    virtual int GetDefaultVideoFormat();
    virtual int GetDefaultPixelFormat();
    virtual bool IsProgressiveOff();
    virtual bool CanDoVideoFormat(int index);
    virtual bool CanDoPixelFormat(int id);
    virtual bool IsClaimed();
    virtual int SetMode(int32_t mode);
    virtual int GetMode();
    virtual int SetVideoFormat(int index);
    virtual int GetVideoFormat();
    virtual int SetPixelFormat(int id);
    virtual int GetPixelFormat();
    virtual int SetRateMultiplier(uint32_t multiplier);
    virtual uint32_t GetRateMultiplier();
    virtual int SetCaptionsEnabled(bool on);
    virtual bool GetCaptionsEnabled();
    // A captured frame's time (picture key 18) in microseconds, the unit of
    // the engines' start times, from the driver's frame stamp, which counts
    // performance-counter ticks (CLOCK_MONOTONIC nanoseconds here).
    static int64_t FrameTimeMicroseconds(uint64_t driverTicks);
    virtual int ConfigureChannel(uint8_t force);
    // The signal measured at the device's selected input, as a framework
    // video-format index (the card's own format when the signal is that
    // format carried another way: an interlaced picture sent as segmented
    // frames, either level of 1080p 50/59.94/60, one link of a dual- or
    // quad-link picture); 0 when no signal is there, -1 when it cannot be
    // measured or named.
    virtual int GetInputVideoFormat();
    // The device's clock now, in the unit of a captured frame's time
    // (picture key 18, microseconds); -1 when it cannot be read.
    virtual int64_t GetClockMicroseconds();
    // Whether the board still answers (false once it has been removed).
    virtual bool IsResponding();

protected:
    // A key of the device record (0 when it has none), read without noting
    // a last result: the record's getters write as they read, and a status
    // poll on the caller's thread reads the record while the transfer
    // thread does. Every device module reads its own record through this.
    int64_t Setting(int key);

    RynDataDevice m_device;
    RynDataDeviceFeatures m_features;
};
