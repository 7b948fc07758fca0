// Chooses the device video format and pixel format for a piece of media:
// from what the media is (raster, pixel aspect, frame rate, field order,
// video code) and what the device can do (its lists of supported formats)
// it fills the format keys of a device request. The viewer uses it when a
// clip is loaded for playout in automatic mode.
#pragma once

#include "media/core/RynLib.h"
#include "media/core/RynRect.h"

class RynDataDeviceFeatures;
class RynDataMedia;
class ZAVTimeBase;

class RynAutoSettings : public RynLib {
public:
    RynAutoSettings();
    ~RynAutoSettings() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Close() override;
    int Do(RynData* request, RynData* result) override;

    // Field order 3 accepts any scan; `fitting` skips formats the media does
    // not fit inside; `preference` is the request's key 12.
    static int FindVideoFormat(RynDataDeviceFeatures* features, const ZAVTimeBase& rate, const RynRect& raster,
                               int fieldOrder, bool fitting, int64_t preference);
    static int FindPixelFormat(RynDataDeviceFeatures* features, uint32_t fourcc, const RynRect& raster,
                               const RynRect& aspect, int videoFormat);

private:
    struct Owned;
    Owned* m_owned;
};
