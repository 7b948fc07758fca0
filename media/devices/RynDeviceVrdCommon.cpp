// The feature record, image raster and audio item both card device modules
// build (see RynDeviceVrdCommon.h).
#include "media/devices/RynDeviceVrdCommon.h"

#include "base/common/ZAVPixelFormat.h"
#include "media/core/RynData.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/devices/ZAVPixelFormatVrd.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDDeviceFeatures.h"

#include <algorithm>
#include <cmath>

// Turns what the SDK and a video format report into the framework's records, in independent steps
// that share no state. The feature record comes from a fresh board scan plus per-model capability
// queries. The raster comes from format and pixel code, with reduced-resolution conversions
// applied only where they succeed. The audio description made by VrdAudioBase serves the feature
// record here and has the form PrepareVrdBlip expects, whose byte count assumes the same 48000 Hz
// and 4-byte samples.
int FillVrdDeviceFeatures(RynDataDeviceFeatures& features, int64_t board, CVRDCard* card, bool format24Bit)
{
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    // The sign test must come first: cast to uint32_t, -1 would become board 4294967295. On this
    // return the caller's record is still untouched, since Init runs later.
    if (board < 0 || !scanner.GetDeviceInfo(uint32_t(board), info))
        return 3;
    // The card's ID decides every capability below, but the name still comes from the scan, so the
    // board must be found even when a card is given.
    const VRDDeviceID id = card ? card->GetDeviceID() : info.deviceID;
    features.Init();
    features.SetName(RynDataDeviceFeatures::kName, RynPath(info.name.c_str()));
    // Counts accepted formats only, so list entries stay contiguous: if just formats 3 and 7 pass,
    // they land at indexes 0 and 1.
    unsigned n = 0;
    for (int f = 1; f <= 110; ++f)
        if (DeviceCanDoVideoFormat(id, VRDVideoFormat(f)))
            features.SetType64N(RynDataDeviceFeatures::kList5, ZAVVideoFormatVrd::FrameworkIndex(f), n++);
    n = 0;
    for (int f = 0; f <= 25; ++f)
        if (DeviceCanDoFrameBufferFormat(id, VRDFrameBufferFormat(f)))
            features.SetType64N(RynDataDeviceFeatures::kList3, ZAVPixelFormatVrd::PixelFormatId(f), n++);
    int64_t bits = 0;
    if (DeviceHasFeatureFlag08(id))
        bits |= 0x08 | 0x10;
    if (DeviceCanDoQuadFormats(id))
        bits |= 0x20;
    if (DeviceHasSerialPort(id, 0))
        bits |= 0x40;
    if (DeviceCanDoPlayback(id))
        bits |= 0x02;
    if (DeviceCanDoCapture(id))
        bits |= 0x01;
    if (DeviceHasFeatureFlag80(id))
        bits |= 0x80;
    if (DeviceHasFeatureFlag100(id))
        bits |= 0x100;
    if (format24Bit && DeviceCanDoFrameBufferFormat(id, VRDFrameBufferFormat(24)))
        bits |= 0x200;
    if (DeviceHasFeatureFlag400(id))
        bits |= 0x400;
    features.SetType64(RynDataDeviceFeatures::kFeatures, bits);
    features.SetTypeAudioBase(RynDataDeviceFeatures::kAudioFormat,
                              VrdAudioBase(std::min<uint32_t>(GetMaxAudioChannels(id), 16)));
    return 0;
}

VrdImageRaster VrdRasterFor(const ZAVVideoFormat& format, int pixel, int32_t reduced)
{
    VrdImageRaster r;
    int32_t width = format.GetWidth();
    const int32_t height = format.GetHeight();
    const bool scaled = reduced == 1 || reduced == 2 || reduced == 4;
    if (scaled) {
        int32_t out = width;
        if (ZAVPixelFormat::ConvertWidth(reduced, width, &out))
            width = out;
    }
    r.fourcc.SetFromPixelCode(pixel);
    // Uses the width after any reduction, so the row size matches the reduced image. A negative
    // width is passed as 0, as it would wrap to a huge unsigned value.
    r.rowBytes = r.fourcc.GetLineBytes(unsigned(width > 0 ? width : 0));
    // The stored size serves only the aspect lookup; the raster itself keeps width and height.
    int storedW = width, storedH = height, num = 1, den = 1;
    ZAVVideoFormat::GetStoredRaster(width, height, &storedW, &storedH);
    ZAVVideoFormat::GetPixelAspect(storedW, storedH, &num, &den, 0);
    if (scaled) {
        // Converts into copies, so a failed conversion leaves the unreduced aspect in place.
        int32_t h = num, v = den;
        if (ZAVPixelFormat::ConvertAspect(reduced, num, den, &h, &v)) {
            num = h;
            den = v;
        }
    }
    r.width = width;
    r.height = height;
    r.aspect = RynRect(num < 0 ? num : 0, den < 0 ? den : 0, num < 0 ? 0 : num, den < 0 ? 0 : den);
    r.timeBase = format.GetTimeBase();
    return r;
}

ZAVAudioBase VrdAudioBase(uint32_t channels)
{
    ZAVAudioBase audio;
    audio.SetSampleRate(48000);
    audio.SetBytesPerSample(4);
    audio.SetChannels(int32_t(channels));
    return audio;
}

void PrepareVrdBlip(RynData* blip, const ZAVTimeBase& timeBase, const ZAVAudioBase& audio, uint32_t channels)
{
    // Read before Restamp and written back after it, so the item keeps its number whatever Restamp
    // does to the keys.
    const int64_t n = blip->Get64(RynDataBlip::kFrameNumber);
    const int64_t scale = timeBase.GetFrameTimeScale();
    const int64_t duration = timeBase.GetFrameDuration();
    int64_t samples = 0;
    if (scale > 0 && n >= 0) {
        const auto at = [&](int64_t k) {
            return int64_t(std::floor(double(k) * double(duration) * 48000.0 / double(scale)));
        };
        // Differences of rounded-down running totals keep audio from drifting. With duration 1001
        // and scale 30000, a frame lasts 1601.6 samples: frames 0 to 4 get 1601, 1602, 1601, 1602
        // and 1602, exactly 8008 together.
        samples = at(n + 1) - at(n);
    }
    blip->Restamp();
    blip->SetType64(RynDataBlip::kFrameNumber, n);
    // For 16 channels and 1601 samples this is 2 * 16 * 4 * 1601 = 204928 bytes; a negative frame
    // number or non-positive scale gives 0.
    blip->SetType64(RynDataBlip::kSampleBytes, 2 * int64_t(channels) * 4 * samples);
    blip->SetTypeTimeBase(RynDataBlip::kFrameRate, timeBase);
    blip->SetTypeAudioBase(RynDataBlip::kAudioFormat, audio);
}
