// Neutral defaults of the device module base: the format and mode accessors
// are plain keys of the module's own device record.
#include "media/devices/RynDevice.h"

#include "base/common/ZAVTime.h"

// Keeps two records, one for the device and one for its features, and answers module calls from
// them without touching hardware. Set and Query pick the record by the data object's name, and the
// mode and format accessors read and write keys of the same device record, so a value given
// through Set shows up in the matching getter. Subclasses override what their board can really do.
RynDevice::RynDevice()
{
    SetName("RynDevice");
}

RynDevice::~RynDevice() = default;

int RynDevice::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    // The direction is reversed here: the caller's object is filled from the record.
    if (data->IsName("RynDataDevice"))
        return data->Set(&m_device);
    if (data->IsName("RynDataDeviceFeatures"))
        return data->Set(&m_features);
    return kRynNotSupported;
}

int RynDevice::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataDevice"))
        return m_device.Set(data);
    if (data->IsName("RynDataDeviceFeatures"))
        return m_features.Set(data);
    return kRynNotSupported;
}

int RynDevice::Read(RynData*) { return kRynNotSupported; }
int RynDevice::Do(RynData*, RynData*) { return kRynNotSupported; }

int64_t RynDevice::Setting(int key)
{
    int64_t value = 0;
    // A failed read and a stored 0 look the same to callers.
    return m_device.QueryType64(key, &value) == kRynOk ? value : 0;
}

// The claim argument has no effect in the base.
int RynDevice::Open(uint8_t)
{
    Message("Open: %s\n", m_typeName);
    return kRynOk;
}

int RynDevice::GetDefaultVideoFormat() { return 0; }
int RynDevice::GetDefaultPixelFormat() { return 0; }
bool RynDevice::IsProgressiveOff() { return false; }
bool RynDevice::CanDoVideoFormat(int) { return false; }
bool RynDevice::CanDoPixelFormat(int) { return false; }
bool RynDevice::IsClaimed() { return false; }

int RynDevice::SetMode(int32_t mode) { return m_device.SetType64(RynDataDevice::kDirection, int64_t(mode)); }
int RynDevice::GetMode() { return int32_t(Setting(RynDataDevice::kDirection)); }
int RynDevice::SetVideoFormat(int index) { return m_device.SetType64(RynDataDevice::kVideoFormat, int64_t(index)); }
int RynDevice::GetVideoFormat() { return int32_t(Setting(RynDataDevice::kVideoFormat)); }
int RynDevice::SetPixelFormat(int id) { return m_device.SetType64(RynDataDevice::kPixelFormat, int64_t(id)); }
int RynDevice::GetPixelFormat() { return int32_t(Setting(RynDataDevice::kPixelFormat)); }
int RynDevice::SetRateMultiplier(uint32_t multiplier)
{
    return m_device.SetType64(RynDataDevice::kRateMultiplier, int64_t(multiplier));
}
uint32_t RynDevice::GetRateMultiplier() { return uint32_t(Setting(RynDataDevice::kRateMultiplier)); }
// Stored as exactly 1 or 0; the getter takes any nonzero value as on.
int RynDevice::SetCaptionsEnabled(bool on) { return m_device.SetType64(RynDataDevice::kCaptions, on ? 1 : 0); }
bool RynDevice::GetCaptionsEnabled() { return Setting(RynDataDevice::kCaptions) != 0; }
int RynDevice::ConfigureChannel(uint8_t) { return 1; }
int RynDevice::GetInputVideoFormat() { return -1; }
int64_t RynDevice::GetClockMicroseconds() { return -1; }
bool RynDevice::IsResponding() { return true; }

int64_t RynDevice::FrameTimeMicroseconds(uint64_t driverTicks)
{
    // Ticks per microsecond: a frequency of 1000000000 gives 1000, so 5000000 ticks become 5000
    // microseconds. A frequency below 1000000 gives 0 here, which the next line replaces with 1 to
    // avoid dividing by zero.
    const int64_t perMicrosecond = ZAVTime::GetSystemFrequency() / 1000000;
    return int64_t(driverTicks / uint64_t(perMicrosecond > 0 ? perMicrosecond : 1));
}
