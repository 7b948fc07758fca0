// Loading the machine-wide defaults and putting the stored settings onto the
// card in the table's order, with the steps between the rows: the frame
// buffers and frame registers, the mixer, the keyer graphic, the user LUT
// and the output-select check.
#include "media/devices/DeviceSettings.h"

#include "base/persistence/ZAVPersistence.h"

#include "media/devices/DeviceSettingsTable.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDColorCorrection.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDRegisterTables.h"
#include "sdk/src/VRDVideoFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Loads the table's defaults into m_loaded, then walks the same table to bring the card into the
// stored state. LoadDefaults has to run before ApplyToDevice, since ApplyRow falls back to
// m_loaded at the row's index when the user has no value. ApplyRow picks a value by the row's
// kind, sends it to a register, a setter, a card call or one of the larger steps, and stores it
// where the row asks for that. The larger steps read their own settings from the store, so the
// order of the rows matters.
inline namespace mediadevices {

using namespace devicesettings;

namespace {

// Equals 4096 x 2160 pixels of 4 bytes, and bounds both the stored graphic and the raster built
// from it.
constexpr uint32_t kMaxDskBytes = 35389440;
// One more than the 1024 values 0 to 1023, so the formulas below are also worked out for i = 1024.
constexpr int kLutEntries = 1025;

// Copies a 4-byte-per-pixel raster centred into another: cropped when
// larger, zero borders when smaller.
void CopyRasterCentered32(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh)
{
    std::memset(dst, 0, size_t(dw) * dh * 4);
    const uint32_t w = std::min(sw, dw), h = std::min(sh, dh);
    // Each axis is centred on its own. 1280x720 into 1920x1080 gives dx = 320, dy = 180 and no
    // source offset; a width of 2048 into 1920 gives sx = 64. An odd difference rounds down, which
    // leaves the extra pixel on the right or at the bottom.
    const uint32_t sx = (sw - w) / 2, sy = (sh - h) / 2, dx = (dw - w) / 2, dy = (dh - h) / 2;
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(dst + (size_t(dy + y) * dw + dx) * 4, src + (size_t(sy + y) * sw + sx) * 4, size_t(w) * 4);
}

// Both ends belong to the range. The result decides the frame of the keyer graphic on one device
// and whether LUT banks 4 to 7 are loaded.
bool IsQuadCardFormat(int format) { return format >= 80 && format <= 109; }

}  // namespace

void DeviceSettings::LoadDefaults()
{
    // Must be cleared again before leaving, or every later store would be dropped.
    m_defaultsFlag = true;
    // Rows skipped below keep this 0. The array has 160 entries, which the row count must not
    // exceed.
    std::memset(m_loaded, 0, sizeof m_loaded);
    int count = 0;
    const Row* rows = Rows(&count);
    for (int i = 0; i < count; ++i) {
        const Row& r = rows[i];
        if (!r.key[0] || r.defaultFrom)
            continue;
        if (std::strcmp(r.key, "DSK Foreground Mode") == 0)
            continue;  // built in, never loaded
        // Gain rows share m_loadedGain, so the last one read becomes the default for all three
        // colours. The copy in m_loaded loses its fraction: 1.5 becomes 1.
        if (r.op == kOpLutGain) {
            m_loadedGain = RestoreDouble(r.key, 1.0);
            m_loaded[i] = int32_t(m_loadedGain);
            continue;
        }
        if (r.op == kOpLutPath)
            continue;
        m_loaded[i] = RestoreValue(r.key, r.builtIn);
    }
    // A second pass is needed because a source row may stand after the row that borrows from it. A
    // source that itself borrows has to stand earlier in the table to be filled in time.
    for (int i = 0; i < count; ++i)
        if (rows[i].defaultFrom)
            m_loaded[i] = LoadedDefault(rows[i].defaultFrom);
    m_defaultsFlag = false;
}

// Needs a non-null card; ApplyToDevice returns before the first row when none is open.
void DeviceSettings::ApplyFrameBuffers()
{
    int format = 1;
    if (IsCardOpen()) {
        if (RestoreValue("TestPattern Choice", LoadedDefault("TestPattern Choice")) > 16) {
            format = 3;
        } else {
            uint32_t v = 0;
            int pattern = m_card->ReadRegister(kVRegTestPatternFormat, v)
                              ? int(v)
                              : RestoreValue("TestPattern Format", LoadedDefault("TestPattern Format"));
            // Pattern formats 1, 2 and 3 become frame buffer formats 7, 1 and 3, and others become
            // 0. The stored pattern format counts only when the register cannot be read.
            format = pattern == 1 ? 7 : pattern == 2 ? 1 : pattern == 3 ? 3 : 0;
        }
    }
    CVRDVidProc& card = *m_card;
    card.SetFrameBufferFormat(0, VRDFrameBufferFormat(format), false);
    card.SetMode(0, 0, false);
    card.WriteRegister(vrdreg::ChannelControl.reg[1], 1, 0x80, 7);
    card.SetMode(1, 0, false);
    // Input, output and PCI access get frames 1, 2 and 3 on channel 0 and 4, 5 and 7 on channel 1,
    // so no two of them share a frame.
    card.SetInputFrame(0, 1);
    card.SetOutputFrame(0, 2);
    // One output vertical interrupt of the channel passes between its new output frame and its new
    // PCI access frame; channel 1 follows the same order.
    card.WaitForOutputVerticalInterrupt(0);
    card.SetPCIAccessFrame(0, 3, false);
    card.SetInputFrame(1, 4);
    card.SetOutputFrame(1, 5);
    card.WaitForOutputVerticalInterrupt(1);
    card.SetPCIAccessFrame(1, 7, false);
    card.WriteRegister(RegPanControl, 0);
}

void DeviceSettings::SetVideoProcessing()
{
    auto value = [this](const char* key) { return RestoreValue(key, LoadedDefault(key)); };
    if (!IsCardOpen())
        return;
    CVRDVidProc& card = *m_card;
    // With processing off, only the default mixer and the channel 2 mode are set, and the
    // crosspoint and split settings are not read.
    if (value("VideoProcessing Enable") == 0) {
        card.SetupDefaultMixer();
        card.SetCh2OutputMode(uint32_t(value("Ch2OutputMode")));
        return;
    }
    card.SetForegroundVideoCrosspoint(uint32_t(value("ForegroundVideoCrosspoint")));
    card.SetBackgroundVideoCrosspoint(uint32_t(value("BackgroundVideoCrosspoint")));
    card.SetForegroundKeyCrosspoint(uint32_t(value("ForegroundKeyCrosspoint")));
    card.SetBackgroundKeyCrosspoint(uint32_t(value("BackgroundKeyCrosspoint")));
    card.SetCh2OutputMode(uint32_t(value("Ch2OutputMode")));
    const int split = value("SplitMode");
    card.SetSplitMode(uint32_t(split));
    const int mode = value("VidProcMode");
    card.SetVidProcMode(uint32_t(mode));
    // Mode 0 uses the mix coefficient. Mode 1 uses the wipe values for splits 0 and 1 and the slit
    // values for splits 2 and 3. Other modes set none of these.
    if (mode == 0) {
        card.SetMixCoefficient(uint32_t(value("MixCoefficient")));
    } else if (mode == 1) {
        if (split == 0 || split == 1)
            card.SetSplitParameters(value("WipePosition"), value("WipeSoftness"));
        else if (split == 2 || split == 3)
            card.SetSlitParameters(value("SlitStart"), value("SlitWidth"));
    }
}

// Fits the stored graphic to the raster of the current video format and hands it to
// PlaceDskGraphic. Each failed test returns before anything is written to the card.
void DeviceSettings::LoadDskGraphic()
{
    const int width = RestoreValue("DSK Graphic File Width", 0);
    const int height = RestoreValue("DSK Graphic File Height", 0);
    const int size = RestoreValue("DSK Graphic File Size", 0);
    const int format = GetVideoFormat();
    const uint64_t tw = GetVideoFormatWidth(VRDVideoFormat(format));
    const uint64_t th = GetVideoFormatHeight(VRDVideoFormat(format));
    // A size below 1 is refused first, so the cast cannot turn a negative size into a huge one.
    if (size < 1 || uint32_t(size) > kMaxDskBytes || width <= 0 || height <= 0)
        return;
    // A format with a width or height of 0 is refused here; 1920x1080 gives 8294400 bytes and
    // passes.
    if (tw * th * 4 < 1 || tw * th * 4 > kMaxDskBytes)
        return;
    // The copy reads width * height * 4 bytes from the blob, so the stored size must cover them.
    // The product of two positive ints and 4 stays below 2^64, so it cannot wrap.
    if (uint64_t(width) * uint64_t(height) * 4 > uint64_t(size))
        return;
    std::vector<uint8_t> graphic(size_t(size), 0);
    if (!RestoreBlob("DSK Graphic File Data", graphic.data(), size))
        return;
    std::vector<uint8_t> target(size_t(tw * th * 4));
    CopyRasterCentered32(graphic.data(), uint32_t(width), uint32_t(height), target.data(), uint32_t(tw), uint32_t(th));
    PlaceDskGraphic(target.data(), uint32_t(target.size()));
}

void DeviceSettings::PlaceDskGraphic(const uint8_t* graphic, uint32_t bytes)
{
    if (!IsCardOpen())
        return;
    CVRDVidProc& card = *m_card;
    card.SetMode(1, 0, false);
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    card.GetFrameGeometry(geometry, 0);
    // For geometries 16 and 17 the pixel format is set on all four channels, otherwise on channel
    // 1 alone. The same format 3 goes into the frame count and the download below, so these must
    // change together.
    const bool quadGeometry = int(geometry) == 16 || int(geometry) == 17;
    if (quadGeometry)
        for (uint32_t ch = 0; ch < 4; ++ch)
            card.SetFrameBufferFormat(ch, VRDFrameBufferFormat(3), false);
    else
        card.SetFrameBufferFormat(1, VRDFrameBufferFormat(3), false);
    card.WaitForOutputVerticalInterrupt(0);
    card.WaitForOutputVerticalInterrupt(0);
    card.SetTestPatternDMAEnable(true);
    uint32_t frame;
    // Quad formats on this device use frame 4. Otherwise it is the third frame from the end,
    // counting at most 19 buffers: 32 buffers give 19 - 3 = 16, and 10 give 7.
    if (VRDDeviceID(m_deviceId) == DEVICE_ID_TOLVAN3GQUAD && IsQuadCardFormat(GetVideoFormat()))
        frame = 4;
    else
        frame = std::min<uint32_t>(19, GetNumFrameBuffers(VRDDeviceID(m_deviceId), geometry, VRDFrameBufferFormat(3))) - 3;
    card.SetOutputFrame(1, frame);
    card.WaitForOutputVerticalInterrupt(1);
    // Channel and format are set before the download, whose call carries only the data and its
    // length.
    card.SetTestPatternChannel(VRDChannel(1));
    card.SetChannelControlBit11(1, 0);
    card.SetTestPatternFrameBufferFormat(VRDFrameBufferFormat(3));
    card.DownloadTestPatternBuffer(const_cast<uint8_t*>(graphic), bytes);
    // Input and output of channel 1 now both point to the frame chosen for the graphic.
    card.SetInputFrame(1, frame);
}

void DeviceSettings::ApplyUserLut()
{
    uint32_t gammaReg = 0;
    // The gamma mode in the register wins over the stored one, and the user LUT is loaded only for
    // mode 0.
    const int gamma = (IsCardOpen() && m_card->ReadRegister(kVRegGammaMode, gammaReg))
                          ? int(gammaReg)
                          : RestoreValue("Gamma Mode", LoadedDefault("Gamma Mode"));
    if (gamma != 0)
        return;
    const int type = RestoreValue("User LUT Type", LoadedDefault("User LUT Type"));
    const char* gainKeys[3] = {"User LUT Gain Red", "User LUT Gain Green", "User LUT Gain Blue"};
    const char* offsetKeys[3] = {"User LUT Offset Red", "User LUT Offset Green", "User LUT Offset Blue"};
    float gain[3];
    int offset[3];
    for (int c = 0; c < 3; ++c) {
        // The default gain comes from m_loadedGain because the copy in m_loaded is a whole number.
        gain[c] = float(RestoreDouble(gainKeys[c], m_loadedGain));
        offset[c] = RestoreValue(offsetKeys[c], LoadedDefault(offsetKeys[c]));
    }
    std::vector<double> tables[3];
    for (auto& t : tables)
        t.assign(kLutEntries, 0.0);
    auto clamp = [](double v) { return std::min(1023.0, std::max(0.0, v)); };
    auto linear = [&]() {
        // The offset is added before the gain: entry 100 with offset 10 and gain 1.5 gives 165,
        // while entry 600 with offset 0 and gain 2 is held at 1023.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kLutEntries; ++i)
                tables[c][i] = clamp((i + offset[c]) * double(gain[c]));
    };
    switch (type) {
    case 0: linear(); break;
    // An exponential curve that grows tenfold every 500 entries. With gain 1 and offset 0, entry 0
    // gives about 9.2, entry 500 about 92 and entry 1000 about 921. The gain's distance from 1
    // counts eightfold, so 1.5 multiplies by 5.
    case 1:
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kLutEntries; ++i)
                tables[c][i] = clamp((std::pow(10.0, i / 500.0) / 0.02714 + offset[c]) *
                                     ((double(gain[c]) - 1) * 8 + 1) * 0.25);
        break;
    // Passes values straight through, without gain or offset; entry 1024 repeats 1023.
    case 2:
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kLutEntries; ++i)
                tables[c][i] = i < 1024 ? i : 1023;
        break;
    // Stretches 64 to 940 over the full 0 to 1023 and cuts off what lies outside: entry 502 gives
    // 438 * 1023 / 876 = 511.5.
    case 3:
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kLutEntries; ++i)
                tables[c][i] = i <= 64 ? 0 : i >= 940 ? 1023 : clamp((i - 64) * 1023.0 / 876.0);
        break;
    // The reverse of type 3: entry 0 gives 64 and entry 1023 gives 940.
    case 4:
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < kLutEntries; ++i)
                tables[c][i] = clamp(64 + i * 876.0 / 1023.0);
        break;
    case 6: {
        const char* blobKeys[3] = {"Custom LUT File Red Data", "Custom LUT File Green Data", "Custom LUT File Blue Data"};
        bool ok = true;
        // Stops at the first table that cannot be read. The linear fallback then refills all
        // three, so the colours never come from different sources.
        for (int c = 0; c < 3 && ok; ++c)
            ok = RestoreBlob(blobKeys[c], tables[c].data(), kLutEntries * int(sizeof(double)));
        if (!ok) {
            std::printf("Fail to read LUT File data\n");
            linear();
        } else {
            // Stored data may hold any bit pattern. Infinities and NaN become 0 here, whereas
            // clamp alone would turn plus infinity into 1023.
            for (auto& t : tables)
                for (double& v : t)
                    v = std::isfinite(v) ? clamp(v) : 0.0;
        }
        break;
    }
    // Type 5 and unknown types leave the LUTs on the card as they are.
    default: return;
    }
    if (!m_colorCorrection || !IsCardOpen())
        return;
    std::vector<uint32_t> luts = {0, 1, 2, 3};
    if (IsQuadCardFormat(GetVideoFormat()))
        for (uint32_t l = 4; l < 8; ++l)
            luts.push_back(l);
    const VRDDeviceID id = VRDDeviceID(int32_t(m_deviceId));
    if (DeviceCanDoFunction(id, VRD_FUNCTION_SDI_OUTPUT5) && DeviceCanDoFunction(id, VRD_FUNCTION_LUT_BANKS_8_9))
        for (uint32_t l = 8; l < 10; ++l)
            luts.push_back(l);
    // The bank is selected before each load because SetLUTTables takes no bank number.
    for (uint32_t lut : luts) {
        m_card->SetLUTBank(lut);
        m_colorCorrection->SetLUTTables(tables[0].data(), tables[1].data(), tables[2].data());
    }
    // Written after the last bank, so the early returns above leave this register unchanged.
    m_card->WriteRegister(kVRegLoadedCurveType, 1);
}

void DeviceSettings::CheckOutputSelects()
{
    int hdmi = RestoreValue("HDMI Output Select", LoadedDefault("HDMI Output Select"));
    int analog = RestoreValue("Analog Output", LoadedDefault("Analog Output"));
    const VRDDeviceID id = VRDDeviceID(m_deviceId);
    // Each model family accepts its own range of output selections; a value
    // outside it is reset through the setter (which also stores it).
    auto outside = [&](int v) {
        if (id == DEVICE_ID_TOLVAN3GQUAD)
            return v < 5 || v > 8;
        if (DeviceIsOndra4KOrTolvan4(id))
            return v < 5 || v > 10;
        // On the remaining devices 5 to 8 are refused and all other values kept, 4 and 9 included.
        return v >= 5 && v <= 8;
    };
    const int reset = id == DEVICE_ID_TOLVAN3GQUAD ? 5 : 0;
    if (outside(hdmi))
        SetHdmiOutputSelect(reset);
    if (outside(analog))
        SetAnalogOutput(reset);
}

void DeviceSettings::ApplyRow(int index)
{
    int count = 0;
    const Row& r = Rows(&count)[index];
    // A row may keep the user's value under another key than its default; both the read and the
    // final store use the user's key.
    const char* userKey = r.userKey ? r.userKey : r.key;
    const int loaded = m_loaded[index];
    int value = loaded;
    // Fixed rows take the built-in value, and loaded-only rows the default even if the user has
    // stored something else.
    if (r.kind == kFixed)
        value = r.builtIn;
    else if (r.kind != kLoadedOnly && r.kind != kStep && r.kind != kLoadOnly)
        value = RestoreValue(userKey, loaded);
    if (r.flag)
        value = value != 0 ? 1 : 0;
    const bool open = IsCardOpen();
    CVRDVidProc* card = m_card;
    const uint32_t u = uint32_t(value);
    switch (r.kind) {
    case kVirtual:
    case kFixed:
        if (open)
            card->WriteRegister(r.reg, u);
        break;
    case kHardware:
        if (open)
            card->WriteRegister(r.reg, u, r.mask, r.shift);
        break;
    case kLoadOnly: return;
    case kStep:
        if (r.op == kOpFrameBuffers)
            ApplyFrameBuffers();
        else if (r.op == kOpVideoProcessing)
            SetVideoProcessing();
        else if (r.op == kOpUserLut)
            ApplyUserLut();
        else if (r.op == kOpOutputCheck)
            CheckOutputSelects();
        return;
    // These rows never touch the card. They only write the value back, so that a default in use
    // also stands in the device's own store.
    case kNotApplied:
        if (r.op == kOpLutPath) {
            char path[4096];
            RestoreString(r.key, path, sizeof path);
            // An empty or unreadable path is not written back.
            if (path[0])
                StoreLutFilePath(path);
            return;
        }
        if (r.op == kOpLutGain) {
            StoreDouble(r.key, RestoreDouble(r.key, m_loadedGain));
            return;
        }
        break;
    case kSetter:
        switch (r.op) {
        case kOpRP188: SetRP188InputSource(value); break;
        case kOpAudioInput: SetAudioInput(value); break;
        case kOpAnalogLevel: SetAnalogAudioLevel(value); break;
        case kOpMonitorOut: SetAnalogAudioMonitorOut(value); break;
        case kOpDefaultOutputMode: SetDefaultVideoOutputMode(value); break;
        case kOpDskMode:
            SetDskMode(value);
            // Only modes 3, 4 and 5 load the graphic, after the mode itself has been set.
            if (open && (value == 3 || value == 4 || value == 5))
                LoadDskGraphic();
            break;
        case kOpBurnIn: SetTimecodeBurnInMode(value); break;
        case kOpUseQt: SetUseQtTimecode(value); break;
        case kOpHdmiAudioMap:
            SetHdmiAudioChannelMap(RestoreValue("HDMI Audio Channels", LoadedDefault("HDMI Audio Channels")), value);
            break;
        case kOpHdmiInputChannelCount: SetHdmiInputChannelCount(value); break;
        case kOpHdmiOutStereo: SetHdmiOutStereoSelect(value); break;
        case kOpHdmiColorSpaceCtrl: SetHdmiOutputColorSpaceModeCtrl(value); break;
        case kOpHdmiProtocol: SetHdmiOutputProtocol(value); break;
        case kOpTimelapseEnable: SetTimelapseEnable(value); break;
        case kOpTimelapseCaptureValue: SetTimelapseCaptureValue(value); break;
        case kOpTimelapseCaptureUnits: SetTimelapseCaptureUnits(value); break;
        case kOpTimelapseIntervalValue: SetTimelapseIntervalValue(value); break;
        case kOpTimelapseIntervalUnits: SetTimelapseIntervalUnits(value); break;
        case kOpPanMode: SetPanMode(value); break;
        case kOpPanH: SetPanModeOffsetH(value); break;
        case kOpPanV: SetPanModeOffsetV(value); break;
        default: break;
        }
        return;  // the setters store themselves
    case kCardOp:
    case kLoadedOnly:
        if (open) {
            switch (r.op) {
            case kOpEveryFrame: card->SetEveryFrameTaskMode(VRDEveryFrameTaskMode(value)); break;
            case kOpHOffset: card->SetVideoHOffset(value); break;
            case kOpVOffset: card->SetVideoVOffset(value); break;
            // The card gets the validated format, not value, so a stored format the device cannot
            // do is replaced by the loaded default.
            case kOpVideoFormat: card->SetVideoFormat(VRDVideoFormat(GetValidVideoFormat()), false, false, 0); break;
            case kOpOutputTimecodeOffset: card->SetOutputTimecodeOffset(u); break;
            case kOpOutputTimecodeType: card->SetOutputTimecodeType(u); break;
            case kOpVideoInput: card->SetInputVideoSelect(u); break;
            case kOpSecondaryFormat: card->SetSecondaryVideoFormat(VRDVideoFormat(value)); break;
            case kOpUpConvert: card->SetUpConvertMode(u); break;
            case kOpPassLine21: card->SetPassLine21(u); break;
            case kOpDownConvert: card->SetDownConvertMode(u); break;
            case kOpIsoConvert: card->SetIsoConvertMode(u); break;
            case kOpColorSpaceMatrix: card->SetColorSpaceMatrixSelect(value != 0, 0); break;
            case kOpVideoLimiting: card->SetVideoLimiting(u); break;
            case kOpHdmiInRange: card->SetHDMIInputRange(value != 0); break;
            case kOpHdmiOutRange: card->SetHDMIOutputRange(value != 0); break;
            case kOpHdmiAudioChannels: card->SetHDMIOutAudioChannels(u); break;
            case kOpHdmiInputColorSpace: card->SetHDMIInputColorSpace(u); break;
            default: break;
            }
        }
        break;
    }
    // Reached by the kinds that left the switch with break; steps, setters and load-only rows have
    // returned by now.
    if (r.store == kStoreSame)
        StoreValue(userKey, value);
}

void DeviceSettings::ApplyToDevice()
{
    if (!IsCardOpen())
        return;
    // Every value stored below reaches the disk in one transaction.
    ZAVPersistence::DeferredGroup oneWrite;
    // Has to be false here, or the rows would read the shared defaults and their stores would be
    // dropped.
    m_defaultsFlag = false;
    SetIdentity();
    // Set before the rows run, so AreSettingsApplied answers 1 from this point on, not only after
    // the last row.
    m_card->WriteRegister(kVRegSettingsApplied, 1);
    int count = 0;
    Rows(&count);
    for (int i = 0; i < count; ++i)
        ApplyRow(i);
    m_defaultsFlag = false;
}

}  // namespace mediadevices
