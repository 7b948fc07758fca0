// Automatic format choice. The equivalence table lets HD media of a rate the
// device cannot show go out at a related device rate (720-line media at
// half or a pulled-down rate, 4096 x 2304 as 4096 x 2160); otherwise the
// closest raster of the media's own rate wins.
#include "media/devices/RynAutoSettings.h"

#include "base/common/ZAVTimeBase.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/core/data/RynDataMedia.h"

#include <climits>
#include <cstdlib>

namespace {

// Picks a video format and a pixel format for a device request. Set takes in the feature record
// and the media record, which must both be there before Do can give a useful answer. Do then fills
// just those format keys that the request leaves at 0, the video format first because the pixel
// format depends on its width. FindVideoFormat walks the device's list, trying the equivalence
// table on each entry before measuring how close its raster is. Close drops both records, after
// which Set, Query and Do answer kRynNotSupported.
struct Equivalence {
    int32_t srcW, srcH;
    int64_t srcScale, srcDuration;
    int32_t devW, devH;
    int64_t devScale, devDuration;
    // Matters only for a progressive format when a preference is given: a restricted row then also
    // needs the segmented state to agree, while the other rows match either way.
    bool restricted;
};

// Rates as (time scale, frame duration).
constexpr Equivalence kEquivalences[19] = {
    {1280, 720, 25, 1, 1280, 720, 50, 1, false},
    {960, 720, 25, 1, 1280, 720, 50, 1, false},
    {1280, 720, 50, 1, 1280, 720, 50, 1, false},
    {960, 720, 50, 1, 1280, 720, 50, 1, false},
    {1280, 720, 30000, 1001, 1280, 720, 60000, 1001, false},
    {960, 720, 30000, 1001, 1280, 720, 60000, 1001, false},
    {1280, 720, 60000, 1001, 1280, 720, 60000, 1001, false},
    {960, 720, 60000, 1001, 1280, 720, 60000, 1001, false},
    {1280, 720, 30, 1, 1280, 720, 60, 1, false},
    {960, 720, 30, 1, 1280, 720, 60, 1, false},
    {1280, 720, 60, 1, 1280, 720, 60, 1, false},
    {960, 720, 60, 1, 1280, 720, 60, 1, false},
    {1280, 720, 24000, 1001, 1280, 720, 60000, 1001, false},
    {960, 720, 24000, 1001, 1280, 720, 60000, 1001, false},
    {1280, 720, 24, 1, 1280, 720, 60, 1, false},
    {960, 720, 24, 1, 1280, 720, 60, 1, false},
    {4096, 2304, 24000, 1001, 4096, 2160, 24000, 1001, true},
    {4096, 2304, 24, 1, 4096, 2160, 24, 1, true},
    {4096, 2304, 25, 1, 4096, 2160, 25, 1, true},
};

// Compares by cross products, so no rounding enters: 30000/1001 equals 60000/2002 because both
// products are 60060000, while 24000/1001 and 24/1 give 24000 and 24024 and differ.
bool SameRate(int64_t scaleA, int64_t durationA, int64_t scaleB, int64_t durationB)
{
    // Without this, two zero durations would make both products 0 and pass as equal rates.
    if (durationA <= 0 || durationB <= 0)
        return false;
    return scaleA * durationB == scaleB * durationA;
}

bool SameRate(const ZAVTimeBase& a, int64_t scale, int64_t duration)
{
    return SameRate(a.GetFrameTimeScale(), a.GetFrameDuration(), scale, duration);
}

bool SameRate(const ZAVTimeBase& a, const ZAVTimeBase& b)
{
    return SameRate(a.GetFrameTimeScale(), a.GetFrameDuration(), b.GetFrameTimeScale(), b.GetFrameDuration());
}

// Preference 1 asks for a segmented format and other values ask for one that is not segmented.
// Callers deal with -1, no preference, before they get here. Index 0 counts as not segmented.
bool SegmentedMatches(const ZAVVideoFormat& format, int64_t preference)
{
    const bool segmented = format.GetIndex() != 0 && format.IsSegmented();
    return segmented == (preference == 1);
}

}  // namespace

// Defined here so that the header needs only forward declarations of the two records.
struct RynAutoSettings::Owned {
    RynDataDeviceFeatures features;
    RynDataMedia media;
};

RynAutoSettings::RynAutoSettings() : m_owned(new Owned())
{
    SetName("RynAutoSettings");
}

RynAutoSettings::~RynAutoSettings()
{
    delete m_owned;
}

int RynAutoSettings::Set(RynData* data)
{
    if (!m_owned || !data)
        return kRynNotSupported;
    if (data->IsName("RynDataDeviceFeatures"))
        return m_owned->features.Set(data);
    if (data->IsName("RynDataMedia"))
        return m_owned->media.Set(data);
    return kRynNotSupported;
}

int RynAutoSettings::Query(RynData* data)
{
    if (!m_owned || !data)
        return kRynNotSupported;
    if (data->IsName("RynDataDeviceFeatures"))
        return data->Set(&m_owned->features);
    if (data->IsName("RynDataMedia"))
        return data->Set(&m_owned->media);
    return kRynNotSupported;
}

// The pointer is cleared so that the destructor or a second Close deletes null, which does
// nothing. Only the constructor creates the records, so a closed object stays unusable.
int RynAutoSettings::Close()
{
    delete m_owned;
    m_owned = nullptr;
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

// A table hit returns at once, so it beats a nearer raster found earlier in the list. Otherwise
// the best candidate after the full pass is returned, or 0 when there is none.
int RynAutoSettings::FindVideoFormat(RynDataDeviceFeatures* features, const ZAVTimeBase& rate, const RynRect& raster,
                                     int fieldOrder, bool fitting, int64_t preference)
{
    int64_t count = 0;
    features->QueryType64(RynDataDeviceFeatures::kList5Count, &count);
    int64_t bestW = INT_MAX, bestH = INT_MAX;
    int answer = 0;
    const int32_t mediaW = raster.GetWidth(), mediaH = raster.GetHeight();
    for (int64_t i = 0; i < count; ++i) {
        int64_t entry = 0;
        if (features->QueryType64N(RynDataDeviceFeatures::kList5, &entry, unsigned(i)) != 0 || entry == 0)
            continue;
        // Index 0 stands in for values outside 0 to 77, so ZAVVideoFormat is built only with an
        // index in that range.
        const int index = (entry < 0 || entry > 77) ? 0 : int(entry);
        const ZAVVideoFormat format(index);
        if (fieldOrder != 3 && format.GetFieldMode() != fieldOrder)
            continue;
        const bool interlaced = format.GetFieldMode() != 0;
        const ZAVTimeBase formatRate = format.GetTimeBase();
        for (const Equivalence& e : kEquivalences) {
            const bool rateOk = SameRate(e.srcScale, e.srcDuration, 1, 1) || SameRate(rate, e.srcScale, e.srcDuration);
            if (!rateOk || !SameRate(formatRate, e.devScale, e.devDuration))
                continue;
            // The table applies only to an exact raster at the origin: 960 x 720 at 25/1 can go
            // out as 1280 x 720 at 50/1. The fitting test comes later, which lets 2304 lines match
            // a 2160-line format.
            if (raster.left != 0 || raster.top != 0 || mediaW != e.srcW || mediaH != e.srcH)
                continue;
            if (format.GetWidth() != e.devW || format.GetHeight() != e.devH)
                continue;
            if (interlaced || preference == -1)
                return index;
            if (SegmentedMatches(format, preference) || !e.restricted)
                return index;
        }
        if (!SameRate(formatRate, rate))
            continue;
        if (fitting && (raster.left < 0 || raster.top < 0 || mediaW > format.GetWidth() || mediaH > format.GetHeight()))
            continue;
        const int64_t dw = std::llabs(int64_t(format.GetWidth()) - mediaW);
        const int64_t dh = std::llabs(int64_t(format.GetHeight()) - mediaH);
        if (interlaced || preference == -1) {
            // Both differences must shrink, so of two formats with the same raster the earlier one
            // in the list stays.
            if (dw < bestW && dh < bestH) {
                bestW = dw;
                bestH = dh;
                answer = index;
            }
        } else {
            if (!SegmentedMatches(format, preference))
                continue;
            // Here equality is enough, so of two formats with the same raster the later one wins.
            if (dw <= bestW && dh <= bestH) {
                bestW = dw;
                bestH = dh;
                answer = index;
            }
        }
    }
    return answer;
}

// Tries horizontally squeezed rasters first, then the media's own code if the device lists it, and
// falls back to 2.
int RynAutoSettings::FindPixelFormat(RynDataDeviceFeatures* features, uint32_t fourcc, const RynRect& raster,
                                     const RynRect& aspect, int videoFormat)
{
    const int64_t w = raster.GetWidth();
    const int64_t n = aspect.right, d = aspect.bottom;
    if (d != 0 && n != d) {
        const int64_t full = ZAVVideoFormat(videoFormat < 0 || videoFormat > 77 ? 0 : videoFormat).GetWidth();
        // Multiplies before dividing to keep integer precision: 1440 at aspect 4:3 gives 1440 * 4
        // / 3 = 1920, so a 1920-wide format leads to 12.
        if (full == w * n / d) {
            if (w == 960 || w == 1440)
                return 12;
            if (w == 1280)
                return 10;
        }
    }
    const RynFourcc code(fourcc);
    const int pixel = RynFourcc(code.GetCanonical()).GetPixelCode();
    if (pixel != 0) {
        int64_t count = 0;
        features->QueryType64(RynDataDeviceFeatures::kList3Count, &count);
        for (int64_t i = 0; i < count; ++i) {
            int64_t entry = 0;
            if (features->QueryType64N(RynDataDeviceFeatures::kList3, &entry, unsigned(i)) == 0 && entry == pixel)
                return pixel;
        }
    }
    return 2;
}

int RynAutoSettings::Do(RynData* request, RynData* result)
{
    if (!m_owned || !request || !result || !request->IsName("RynDataDevice") || !result->IsName("RynDataDevice"))
        return kRynNotSupported;
    // The result starts from the request, so keys that are not chosen below keep the caller's
    // values.
    const int copied = result->Set(request);
    if (copied != 0)
        return copied;
    RynDataMedia& media = m_owned->media;
    RynRect raster, aspect;
    media.QueryTypeRect(RynDataMedia::kRaster, &raster);
    media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    ZAVTimeBase rate;
    media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &rate);
    int64_t fieldOrder = 0, fourcc = 0;
    media.QueryType64(RynDataMedia::kFieldMode, &fieldOrder);
    media.QueryType64(RynDataMedia::kVideoCode, &fourcc);
    const int64_t preference = request->Get64(RynDataDevice::kProgressiveOff);
    int answer = 0;
    if (request->Get64(RynDataDevice::kVideoFormat) == 0) {
        RynDataDeviceFeatures* f = &m_owned->features;
        const ZAVTimeBase ntsc(30000, 1001);
        // The attempts loosen step by step: the media's field order, then any scan, then rasters
        // the media does not fit inside, and last 30000/1001 in place of the media's rate, again
        // fitting first.
        int video = FindVideoFormat(f, rate, raster, int(fieldOrder), true, preference);
        if (!video)
            video = FindVideoFormat(f, rate, raster, 3, true, preference);
        if (!video)
            video = FindVideoFormat(f, rate, raster, 3, false, preference);
        if (!video)
            video = FindVideoFormat(f, ntsc, raster, 3, true, preference);
        if (!video)
            video = FindVideoFormat(f, ntsc, raster, 3, false, preference);
        result->SetType64(RynDataDevice::kVideoFormat, video);
        // The search goes on to the pixel format even so; 3 reports that no video format was
        // found.
        if (video == 0)
            answer = 3;
    }
    if (request->Get64(RynDataDevice::kPixelFormat) != 0)
        return answer;
    // Reads the video format from the result, so it sees either the caller's choice or the one
    // just made.
    const int pixel = FindPixelFormat(&m_owned->features, uint32_t(fourcc), raster, aspect,
                                      int(result->Get64(RynDataDevice::kVideoFormat)));
    result->SetType64(RynDataDevice::kPixelFormat, pixel);
    return pixel == 0 ? kRynNotSupported : answer;
}
