// Bulk data onto the device: the user colour tables, generated test patterns
// and stored still images (custom test pattern, keyer graphic). Stored sizes
// come from a store other programs write too, so they are checked in 64-bit
// arithmetic against each other before any buffer is sized from them.
#include "devicepanel/settings/DeviceSettings.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "devicepanel/patterns/ZAVTestPatternGenEx.h"
#include "devicepanel/settings/UserLutTables.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDPixelConversion.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

// Prepares bulk data for the card in two independent paths. User colour tables are filled as three
// channel arrays and written to each selected LUT bank. Generated patterns and stored stills both
// end in DownloadFrame, which sets up the channel, picks a frame near the top of the board's frame
// buffers and sends the pixels there. Requests that fail a check return false before the card is
// written, and values the card cannot supply come from the stored settings.
constexpr int64_t kMaxImageBytes = 35389440; // 4096 x 2160 x 4

bool IsQuadFormat(int format)
{
    return format >= 80 && format <= 109;
}

std::string ImageKey(const char* key, const char* suffix)
{
    return std::string(key) + " " + suffix;
}

} // namespace

// The first branch is a fixed choice for one device ID with a quad format. Otherwise the frame is
// counted down from the highest buffer, capped at 18: with 32 buffers, channel 1 gets 16 and any
// other channel 17. The two branches must keep different numbers, or the channels would overwrite
// each other's picture.
int DownloadFrameNumber(uint32_t deviceId, int videoFormat, int channel, uint32_t frameBuffers)
{
    if (deviceId == 0x10322950 && IsQuadFormat(videoFormat))
        return channel == 1 ? 4 : 3;
    // Widening to a signed 64-bit value before subtracting makes zero buffers give -1, which ends
    // as frame 0, instead of wrapping to a huge unsigned number.
    const int last = std::min<int64_t>(int64_t(frameBuffers) - 1, 18);
    const int frame = channel == 1 ? last - 2 : last - 1;
    // A board with fewer frame buffers than the two top frames need shows
    // frame 0 rather than a frame number that does not exist.
    return frame < 0 ? 0 : frame;
}

bool DeviceSettings::DownloadUserLut(CVRDColorCorrection* colorCorrection)
{
    uint32_t gamma = 0;
    int gammaMode;
    if (IsDeviceOpen() && mCard->ReadRegister(kVRegGammaMode, gamma))
        gammaMode = int(gamma);
    else
        gammaMode = RestoreValue(DeviceSettingRow(kDsGammaMode).key, LoadedDefault(kDsGammaMode));
    // User tables apply only in gamma mode 0; in every other mode the call stops before any bank
    // is touched.
    if (gammaMode != 0)
        return false;
    CVRDColorCorrection* cc = colorCorrection ? colorCorrection : mColorCorrection.get();
    const int type = RestoreValue(DeviceSettingRow(kDsUserLutType).key, LoadedDefault(kDsUserLutType));
    // The red default serves all three gains, and the red offset default likewise serves all three
    // offsets. Only the stored values can differ per channel.
    const double gainDefault = double(LoadedDefault(kDsUserLutGainRed));
    const double gains[3] = {RestoreDouble("User LUT Gain Red", gainDefault),
                             RestoreDouble("User LUT Gain Green", gainDefault),
                             RestoreDouble("User LUT Gain Blue", gainDefault)};
    const int offsetDefault = LoadedDefault(kDsUserLutOffsetRed);
    const int offsets[3] = {RestoreValue(DeviceSettingRow(kDsUserLutOffsetRed).key, offsetDefault),
                            RestoreValue(DeviceSettingRow(kDsUserLutOffsetGreen).key, offsetDefault),
                            RestoreValue(DeviceSettingRow(kDsUserLutOffsetBlue).key, offsetDefault)};
    std::vector<double> tables[3];
    for (auto& t : tables)
        t.assign(kUserLutEntries, 0.0);
    // Shared by type 0 and by the fallback of type 6. It rewrites every entry of all three tables,
    // so nothing from a partly restored file survives.
    auto gainOffset = [&] {
        for (int c = 0; c < 3; ++c)
            FillLutGainOffset(tables[c].data(), gains[c], offsets[c]);
    };
    switch (type) {
    case 0: gainOffset(); break;
    case 1:
        for (int c = 0; c < 3; ++c)
            FillLutLogCurve(tables[c].data(), gains[c], offsets[c]);
        break;
    case 2:
        for (auto& t : tables)
            FillLutIdentity(t.data());
        break;
    case 3:
        for (auto& t : tables)
            FillLutSmpteToFull(t.data());
        break;
    case 4:
        for (auto& t : tables)
            FillLutFullToSmpte(t.data());
        break;
    case 6: {
        static const char* const kKeys[3] = {"Custom LUT File Red Data", "Custom LUT File Green Data",
                                             "Custom LUT File Blue Data"};
        // 1025 doubles of 8 bytes make 8200 bytes for each channel.
        const int bytes = int(kUserLutEntries * sizeof(double));
        bool ok = true;
        for (int c = 0; c < 3; ++c)
            ok = RestoreBlob(kKeys[c], tables[c].data(), bytes, nullptr) && ok;
        if (!ok) {
            std::fputs("Fail to read LUT File data\n", stdout);
            gainOffset();
        }
        break;
    }
    default: return false;
    }
    if (!cc)
        return false;
    // Banks 0-3 are always written, a quad format adds 4-7, and 8 and 9 need both device features.
    // A quad format on a device with both gets all ten banks.
    std::vector<int> banks{0, 1, 2, 3};
    if (IsQuadFormat(GetVideoFormat(true)))
        banks.insert(banks.end(), {4, 5, 6, 7});
    if (DeviceCanDoFunction(mDeviceId, kFnSdiOutput5) && DeviceCanDoFunction(mDeviceId, kFnLutBanks8And9))
        banks.insert(banks.end(), {8, 9});
    for (int bank : banks) {
        // The bank must be selected first, because SetLUTTables is given no bank number.
        cc->SelectLutBank(uint32_t(bank));
        cc->SetLUTTables(tables[0].data(), tables[1].data(), tables[2].data());
    }
    // Written after the last bank, so the register does not announce the user curve while banks
    // are still being loaded.
    if (IsDeviceOpen())
        mCard->WriteRegister(kVRegLoadedCurveType, 1);
    return true;
}

bool DeviceSettings::DownloadTestPattern(int channel, int patternId, int frameBufferFormat)
{
    if (!IsDeviceOpen())
        return false;
    // IDs above 15 stand for the stored still rather than a generated pattern, so 16 and 200 lead
    // to the same image.
    if (patternId > 15)
        return DownloadGraphic("Custom Test Pattern", channel);
    const int videoFormat = GetVideoFormat(true);
    uint32_t range = 0;
    int rgbRange;
    if (mCard->ReadRegister(kVRegRGB10Range, range))
        rgbRange = int(range);
    else
        rgbRange = RestoreValue(DeviceSettingRow(kDsRgb10Range).key, LoadedDefault(kDsRgb10Range));
    ZAVTestPatternGenEx generator;
    generator.fullRangeRgb = rgbRange == 1;
    mCard->SetTestPatternFrameBufferFormat(VRDFrameBufferFormat(frameBufferFormat));
    uint32_t width = 0, height = 0, rowBytes = 0;
    mCard->GetFrameBufferDimensions(&width, &height, &rowBytes);
    std::vector<uint8_t> frame;
    // A failed draw empties the vector. The null pointer passed on below then makes DownloadFrame
    // return false before it changes any channel.
    if (!generator.DrawTestPattern(patternId, width, height, frameBufferFormat, frame))
        frame.clear();
    return DownloadFrame(channel, frame.empty() ? nullptr : frame.data(), videoFormat, frameBufferFormat, width,
                         height, rowBytes);
}

bool DeviceSettings::DownloadGraphic(const char* key, int channel)
{
    if (!IsDeviceOpen())
        return false;
    // ImageKey joins the parts with a space, giving names such as "DSK Graphic File Width". A
    // missing value restores as 0, which the size check rejects.
    const int64_t w = RestoreValue(ImageKey(key, "Width").c_str(), 0);
    const int64_t h = RestoreValue(ImageKey(key, "Height").c_str(), 0);
    const int64_t s = RestoreValue(ImageKey(key, "Size").c_str(), 0);
    const int videoFormat = GetVideoFormat(true);
    const int64_t frameW = GetVideoFormatWidth(VRDVideoFormat(videoFormat));
    const int64_t frameH = GetVideoFormatHeight(VRDVideoFormat(videoFormat));
    // Every size another writer could have left must agree before anything
    // is allocated or copied from it.
    if (w <= 0 || h <= 0 || s != w * h * 4 || s > kMaxImageBytes)
        return false;
    // The target raster follows the current video format, not the still, so it needs its own
    // limit. A format with no width or height gives 0 here and is refused.
    const int64_t frameBytes = frameW * frameH * 4;
    if (frameBytes < 1 || frameBytes > kMaxImageBytes)
        return false;
    // Four bytes per pixel means one uint32_t each, so w * h elements hold exactly the s bytes
    // restored below. For 1920 x 1080 that is 2073600 elements and 8294400 bytes.
    std::vector<uint32_t> image(size_t(w * h), 0);
    if (!RestoreBlob(ImageKey(key, "Data").c_str(), image.data(), int(s), nullptr))
        return false;
    // The zero fill matters when the still is smaller than the raster: pixels the copy does not
    // reach stay 0.
    std::vector<uint32_t> frame(size_t(frameW * frameH), 0);
    CopyRasterCentered32(image.data(), uint32_t(w), uint32_t(h), frame.data(), uint32_t(frameW), uint32_t(frameH));
    return DownloadFrame(channel, frame.data(), videoFormat, VRD_FBF_RGBA, uint32_t(frameW), uint32_t(frameH),
                         uint32_t(frameW * 4));
}

bool DeviceSettings::LoadDskGraphic(int dskMode)
{
    // Only keyer modes 3, 4 and 5 use a stored graphic, and it goes to channel index 1.
    if (!IsDeviceOpen() || dskMode < 3 || dskMode > 5)
        return false;
    return DownloadGraphic("DSK Graphic File", 1);
}

bool DeviceSettings::DownloadFrame(int channel, const void* pixels, int videoFormat, int frameBufferFormat,
                                   uint32_t, uint32_t, uint32_t)
{
    if (!IsDeviceOpen() || !pixels)
        return false;
    CVRDVidProc& card = *mCard;
    const VRDDeviceID id = VRDDeviceID(int32_t(mDeviceId));
    bool mirror = false;
    if (GetNumVideoOutputs(id) >= 2) {
        uint32_t sdi1 = 0;
        int value;
        if (card.ReadRegister(kVRegSDIOutput1, sdi1))
            value = int(sdi1);
        else
            value = RestoreValue("SDI Output 1", 0);
        // Output select 4 on the first SDI output makes channel index 1 take part as well; its
        // input frame is set at the end. Boards with a single output never reach this test.
        mirror = value == 4;
    }
    const uint32_t c = uint32_t(channel);
    card.SetMode(c, 0, false);
    // A download to channel 0 also puts the other three channels in mode 0, while a download to
    // another channel leaves its neighbours alone.
    if (c == 0)
        for (uint32_t other : {1u, 2u, 3u})
            card.SetMode(other, 0, false);
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    card.GetFrameGeometry(geometry, 0);
    const VRDFrameBufferFormat f = VRDFrameBufferFormat(frameBufferFormat);
    // With these two geometries all four channels get the same pixel format; otherwise only the
    // target channel changes.
    if (int(geometry) == 16 || int(geometry) == 17) {
        for (uint32_t ch = 0; ch < 4; ++ch)
            card.SetFrameBufferFormat(ch, f, false);
    } else {
        card.SetFrameBufferFormat(c, f, false);
    }
    // Two vertical interrupts are waited for after the mode and format changes and before the
    // frame is chosen and filled.
    card.WaitForOutputVerticalInterrupt(0);
    card.WaitForOutputVerticalInterrupt(0);
    card.SetClientDownloadBuffer(true);
    // The count depends on geometry and pixel format, so it is taken after the geometry was read.
    // Larger frames leave fewer buffers and can lower the frame number.
    const int frame = DownloadFrameNumber(mDeviceId, videoFormat, channel, GetNumFrameBuffers(id, geometry, f));
    card.SetOutputFrame(c, uint32_t(frame));
    card.SetTestPatternChannel(VRDChannel(c));
    card.SetChannelControlBit11(c, 0);
    card.SetTestPatternFrameBufferFormat(f);
    // The call takes a non-const pointer, hence the cast. Channel, format and output frame have to
    // be set before it.
    card.DownloadTestPatternBuffer(const_cast<void*>(pixels), 0);
    card.SetInputFrame(c, uint32_t(frame));
    if (mirror && c == 0)
        card.SetInputFrame(1, uint32_t(frame));
    return true;
}
