// Video format, geometry, frame rate, frame-buffer format, VANC and output
// timing of the card. A channel's format is kept on the card as standard,
// geometry, rate, dual-link and progressive fields; these operations split a
// format into them and compose it back, and keep the card's frame size and
// count in step.
#include <chrono>

#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDInputFormatRules.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

// The rate is a four-bit number split over the register: its low three bits sit in bits 0 to 2 and
// its top bit in bit 22. Rate 12 is stored as 4 here and 1 in kRateHigh, and is read back as 1 * 8
// + 4.
constexpr VRDFieldSpec kRateLow{vrdreg::GlobalControl, 0x7, 0, kVRDMultiFormat, nullptr};
constexpr VRDFieldSpec kRateHigh{vrdreg::GlobalControl, 1u << 22, 22, kVRDMultiFormat, nullptr};
// Bits 3 to 6 hold only 0 to 15, yet the format table also uses geometries 16 and 17. On devices
// with quad formats SetFrameGeometry writes the geometry of one quadrant instead and turns quad
// mode on.
constexpr VRDFieldSpec kGeometry{vrdreg::GlobalControl, 0x78, 3, kVRDMultiFormat, nullptr};
// The buffer format has five bits: four in bits 1 to 4 and the top one in bit 6, with bit 5
// between them left alone. Format 18 is stored as 2 here and 1 in kBufferFormatHigh.
constexpr VRDFieldSpec kBufferFormatLow{vrdreg::ChannelControl, 0x1E, 1, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kBufferFormatHigh{vrdreg::ChannelControl, 0x40, 6, kVRDFieldPlain, nullptr};

// The low 16 bits hold the horizontal timing and the high 16 bits the vertical, so each is written
// under its own mask.
constexpr uint32_t kTimingRegister = 14;
constexpr uint32_t kHDefault = 4096, kHMin = 2048, kHMax = 6144;
constexpr uint32_t kVDefault = 2048, kVMin = 1024, kVMax = 3072;
// Both defaults packed into one word: 0x0800 is 2048 for the vertical half and 0x1000 is 4096 for
// the horizontal. Change it together with kHDefault and kVDefault.
constexpr uint32_t kDefaultTiming = 0x08001000;
constexpr auto kLineCountPollTime = std::chrono::milliseconds(500);

// What SetVideoFormat writes for a format.
struct FormatFields {
    // Values 0 to 5 also index the error messages in GetVideoFormat; 6 marks a format that has no
    // row.
    uint8_t standard;
    uint8_t geometry;
    uint8_t dualLink;
    // Written without a channel, unlike the other fields, so it applies to the card and not to one
    // channel.
    uint8_t progressive;
    uint8_t rate;
};

// Formats that differ only in rate share one row. In the first row the pair 1, 5 means format 1 at
// rate 5.
struct FormatGroup {
    FormatFields fields;  // rate filled per format
    // Unused places are zero-filled by the initializer, which ends the list. Format 0 can
    // therefore never have a row, and twelve pairs fill the array completely.
    int32_t formats[24];  // pairs of (format, rate), ended by 0
};

// Rows: standard, geometry, dual link, progressive, then format/rate pairs.
const FormatGroup kFormatGroups[] = {
    {{0, 0, 0, 0, 0}, {1, 5, 2, 4, 3, 3}},
    {{0, 0, 0, 1, 0}, {6, 7, 7, 6, 28, 5, 29, 4, 30, 3}},
    {{0, 0, 1, 1, 0}, {18, 5, 19, 4, 20, 3}},
    {{0, 10, 0, 1, 0}, {15, 7, 16, 6, 27, 5}},
    {{0, 16, 0, 1, 0}, {80, 7, 81, 6, 82, 5, 94, 4, 95, 3}},
    {{0, 17, 0, 1, 0}, {86, 7, 87, 6, 88, 5, 98, 4, 99, 3}},
    {{1, 1, 0, 1, 0}, {4, 2, 5, 1, 17, 8, 21, 7, 22, 5}},
    {{2, 2, 0, 0, 0}, {32, 4}},
    {{2, 2, 0, 1, 0}, {34, 7, 35, 6, 36, 4}},
    {{3, 3, 0, 0, 0}, {33, 5}},
    {{3, 3, 0, 1, 0}, {37, 5}},
    {{4, 0, 0, 1, 0}, {8, 4, 9, 3, 10, 5, 11, 7, 12, 6, 23, 8, 24, 2, 25, 1}},
    {{4, 10, 0, 1, 0}, {13, 7, 14, 6, 26, 5, 110, 1, 111, 2, 112, 4, 113, 3, 114, 8, 115, 10, 116, 9}},
    {{4, 16, 0, 1, 0}, {83, 7, 84, 6, 85, 5, 92, 4, 93, 3, 100, 8, 101, 2, 102, 1}},
    {{4, 17, 0, 1, 0}, {89, 7, 90, 6, 91, 5, 96, 4, 97, 3, 103, 8, 104, 2, 105, 1, 106, 10, 107, 9, 108, 12, 109, 11}},
    {{5, 11, 0, 1, 0}, {64, 14, 65, 13, 66, 7, 67, 6, 68, 5}},
};

// Looks a format up in a table that is built from kFormatGroups on the first call. Formats without
// a row, and numbers outside the table, come back with standard 6 and all other fields 0.
FormatFields FieldsOf(VRDVideoFormat format) {
    static FormatFields table[118];
    // A static local is initialized just once, even when several threads arrive together, so the
    // table is complete before anyone reads it.
    static bool built = [] {
        for (FormatFields& f : table) f = FormatFields{6, 0, 0, 0, 0};
        for (const FormatGroup& g : kFormatGroups) {
            // The bound matters as much as the 0: the row with standard 4 and geometry 17 uses all
            // 24 places and has no end mark, so the loop has to stop after i = 22.
            for (int i = 0; i + 1 < 24 && g.formats[i] != 0; i += 2) {
                FormatFields f = g.fields;
                f.rate = static_cast<uint8_t>(g.formats[i + 1]);
                // The format number is the index, so a new format above 117 needs a larger table
                // and a matching limit in the check below. If two rows name the same format, the
                // later one wins.
                table[g.formats[i]] = f;
            }
        }
        return true;
    }();
    (void)built;
    if (format < 0 || format > 117) return FormatFields{6, 0, 0, 0, 0};
    return table[format];
}

// Used by GetBitfileForMode to tell whether both formats are HD. The numbers 80 to 109 are not
// counted, so a pair with one of them takes the other set of codes.
bool IsHDFormat(int32_t f) { return (f >= 1 && f <= 30) || (f >= 110 && f <= 116); }

}  // namespace

// ---- Format -------------------------------------------------------------------

bool CVRDCard::SetVideoFormat(VRDVideoFormat format, bool everyFrame, bool keep, uint32_t channel) {
    // Preset so that a failed read of the task mode counts as tasks disabled, and the caller's
    // everyFrame then decides.
    VRDEveryFrameTaskMode mode = VRD_DISABLE_TASKS;
    GetEveryFrameTaskMode(mode);
    // Standard tasks override the caller: the picture offsets are then kept even when everyFrame
    // is false.
    const bool effective = mode == VRD_STANDARD_TASKS ? true : everyFrame;
    const uint32_t ch = MultiFormatChannel(channel);

    // The offsets are fetched before anything is written, since they are put back at the end. They
    // stay 0, the default position, if the reads fail.
    int32_t hOffset = 0, vOffset = 0;
    if (effective) {
        GetVideoHOffset(hOffset);
        GetVideoVOffset(vOffset);
    }
    VRDStandard standard = VRD_STANDARD_INVALID;
    VRDFrameRate rate = VRD_FRAMERATE_UNKNOWN;
    GetStandard(standard, ch);
    GetFrameRate(rate, ch);

    ReloadBitfileForMode(format);

    // Every write counts: the answer is true only when all of them landed.
    const FormatFields f = FieldsOf(format);
    // In each line below the call stands before "&& ok", so it still runs after an earlier
    // failure. With the operands swapped, the first failed write would skip all the others.
    bool ok = true;
    if (f.standard != standard || f.rate != rate || !keep) {
        ok = SetStandard(static_cast<VRDStandard>(f.standard), ch) && ok;
        ok = SetFrameGeometry(static_cast<VRDFrameGeometry>(f.geometry), 0, ch) && ok;
        ok = SetFrameRate(static_cast<VRDFrameRate>(f.rate), ch) && ok;
    }
    // Written on every call, outside the check above. Formats 3 and 20 share standard 0 and rate
    // 3, so a kept switch between them is carried by the dual-link and progressive fields alone.
    ok = SetSmpte372(f.dualLink, ch) && ok;
    ok = SetProgressivePicture(f.progressive) && ok;
    if (effective) {
        // Must follow the field writes: the offset setters go through GetVideoTimingRange, which
        // fails unless channel 0 holds a format that GetVideoFormat can recognize.
        ok = SetVideoHOffset(hOffset) && ok;
        ok = SetVideoVOffset(vOffset) && ok;
    } else {
        ok = SetOutputTiming(kDefaultTiming, ch) && ok;
    }
    return ok;
}

// Reads the stored fields and lets VideoFormatFromState find the format they add up to. A
// combination that matches none is reported to the user, gives VRD_FORMAT_UNKNOWN and returns
// false.
bool CVRDCard::GetVideoFormat(VRDVideoFormat& format, uint32_t channel) {
    const uint32_t ch = MultiFormatChannel(channel);
    // The results of the reads below are not tested. The fields start from invalid or unknown
    // values, so a failed read does not begin from a plausible format.
    VRDStandard standard = VRD_STANDARD_INVALID;
    VRDFrameGeometry geometry = static_cast<VRDFrameGeometry>(18);
    VRDFrameRate rate = VRD_FRAMERATE_UNKNOWN;
    uint32_t dualLink = 0, progressive = 0;
    GetStandard(standard, ch);
    GetFrameGeometry(geometry, ch);
    GetFrameRate(rate, ch);
    GetSmpte372(dualLink, ch);
    GetProgressivePicture(progressive);
    VRDVideoFormat composed = VRD_FORMAT_UNKNOWN;
    if (VideoFormatFromState(&composed, rate, geometry, standard, dualLink != 0, progressive != 0)) {
        format = composed;
        return true;
    }
    static const char* const kMessages[6] = {
        "Unsupported standard 1080 frame rate requested.", "Unsupported 720 frame rate requested.",
        "Unsupported 525 frame rate requested.",           "Unsupported 625 frame rate requested.",
        "Unsupported 1080p frame rate requested.",         "Unsupported 2K frame rate requested."};
    // The standard picks the message, so 3 gives the 625 text. The range check keeps an invalid
    // standard from indexing past the six entries.
    DisplayError(standard >= 0 && standard <= 5 ? kMessages[standard] : "Unsupported video standard requested.");
    format = VRD_FORMAT_UNKNOWN;
    return false;
}

// The pointer is tested first and && stops there, so a null pointer gives false without touching
// the card. The other Checked getters in these operations work the same way.
bool CVRDCard::GetVideoFormatChecked(VRDVideoFormat* format, uint32_t channel) {
    return format && GetVideoFormat(*format, channel);
}

// ---- Geometry, rate, frame-buffer format --------------------------------------

bool CVRDCard::GetFrameGeometry(VRDFrameGeometry& geometry, uint32_t channel) {
    geometry = static_cast<VRDFrameGeometry>(18);
    uint32_t raw = 0;
    if (!ReadField(kGeometry, channel, raw)) return false;
    geometry = static_cast<VRDFrameGeometry>(raw);
    if (DeviceCanDoQuadFormats(m_deviceID) || DeviceCanDoMultiFormat(m_deviceID)) {
        bool quad = false;
        bool ok = GetQuadFrameEnable(quad, 0);
        if (quad) {
            geometry = GetQuadFrameGeometry(geometry);
            return ok;
        }
    }
    return true;
}

bool CVRDCard::GetFrameGeometryChecked(VRDFrameGeometry* geometry, uint32_t channel) {
    return geometry && GetFrameGeometry(*geometry, channel);
}

// Stores the geometry, switches quad mode to suit it where the device has quad formats, and brings
// the cached frame size and count up to date. The middle argument is not used.
bool CVRDCard::SetFrameGeometry(VRDFrameGeometry geometry, uint32_t, uint32_t channel) {
    const uint32_t ch = MultiFormatChannel(channel);
    VRDFrameGeometry current;
    VRDFrameBufferFormat format;
    // The old geometry has to be read before the write below, because the size comparison needs
    // both the old and the new one.
    if (!GetFrameGeometry(current, ch) || !GetLargestFrameBufferFormat(format)) return false;

    VRDFrameGeometry written = geometry;
    if (DeviceCanDoQuadFormats(m_deviceID)) {
        // Quad mode is set for a group of four channels, named by its first: channel 2 belongs to
        // group 0 and channel 6 to group 4.
        uint32_t group = ch <= 3 ? 0 : 4;
        if (geometry == VRD_FG_4x1920x1080 || geometry == VRD_FG_4x2048x1080) {
            SetQuadMode(true, group);
            written = GetQuadrantFrameGeometry(geometry);
        } else {
            SetQuadMode(false, group);
        }
    }
    uint32_t oldSize = GetFrameBufferSize(m_deviceID, current, format);
    // Sizes are worked out from the full geometry asked for, not from the quadrant value that goes
    // to the register.
    uint32_t newSize = GetFrameBufferSize(m_deviceID, geometry, format);
    bool sizeChanges = DeviceCanDoPlayback(m_deviceID) &&
                       (oldSize != newSize || GetNumFrameBuffers(m_deviceID, current, format) !=
                                                  GetNumFrameBuffers(m_deviceID, geometry, format));

    bool ok = WriteField(kGeometry, ch, static_cast<uint32_t>(written));
    // The cached pair is passed to ComputeFrameSizeAndCount first; the values from the device
    // tables are used only if it answers false and the size or count really changes.
    if (!ComputeFrameSizeAndCount(m_frameBufferSize, m_numFrameBuffers) && sizeChanges) {
        m_frameBufferSize = newSize;
        m_numFrameBuffers = GetNumFrameBuffers(m_deviceID, geometry, format);
    }
    return ok;
}

bool CVRDCard::SetFrameRate(VRDFrameRate rate, uint32_t channel) {
    uint32_t r = static_cast<uint32_t>(rate);
    // Two separate statements, so the high bit is written even when the low part fails. Joining
    // the calls with && would skip it.
    bool low = WriteField(kRateLow, channel, r & 7);
    bool high = WriteField(kRateHigh, channel, (r >> 3) & 1);
    return low && high;
}

bool CVRDCard::GetFrameRate(VRDFrameRate& rate, uint32_t channel) {
    rate = VRD_FRAMERATE_UNKNOWN;
    uint32_t low = 0, high = 0;
    // Both halves must be read, since a rate made from one of them would be a different
    // valid-looking rate. On failure the caller keeps VRD_FRAMERATE_UNKNOWN.
    if (!ReadField(kRateLow, channel, low) || !ReadField(kRateHigh, channel, high)) return false;
    rate = static_cast<VRDFrameRate>(high * 8 + low);
    return true;
}

bool CVRDCard::GetFrameRateChecked(VRDFrameRate* rate, uint32_t channel) {
    return rate && GetFrameRate(*rate, channel);
}

bool CVRDCard::SetFrameBufferFormat(uint32_t channel, VRDFrameBufferFormat format, bool keep) {
    VRDEveryFrameTaskMode mode = VRD_DISABLE_TASKS;
    GetEveryFrameTaskMode(mode);
    const bool effectiveKeep = mode == VRD_STANDARD_TASKS ? true : keep;
    // Channel numbers start at 0, so this refuses the format on the second channel, before
    // anything is written.
    if (format == VRD_FBF_8BIT_QREZ && channel == 1) return false;
    VRDFrameGeometry geometry;
    VRDFrameBufferFormat oldFormat;
    // Read before the format fields change; the old format is needed below to tell whether the
    // frame size or count moves.
    if (!GetGeometryAndFormat(channel, geometry, oldFormat)) return false;

    uint32_t f = static_cast<uint32_t>(format);
    bool low = WriteField(kBufferFormatLow, channel, f & 15);
    bool high = WriteField(kBufferFormatHigh, channel, (f >> 4) & 1);
    if (!effectiveKeep) ReloadBitfileForMode(VRD_FORMAT_UNKNOWN);
    // The count can change while the size does not (formats that take two
    // frame units), so a change of either updates both.
    if (!ComputeFrameSizeAndCount(m_frameBufferSize, m_numFrameBuffers) &&
        (FrameSizeChangesWithBufferFormat(channel, geometry, oldFormat, format) ||
         (DeviceCanDoPlayback(m_deviceID) && !IsFrameSizeOverrideOn() &&
          GetNumFrameBuffers(m_deviceID, geometry, oldFormat) != GetNumFrameBuffers(m_deviceID, geometry, format)))) {
        m_frameBufferSize = GetFrameBufferSize(m_deviceID, geometry, format);
        m_numFrameBuffers = GetNumFrameBuffers(m_deviceID, geometry, format);
    }
    return low && high;
}

// Unlike GetFrameRate, this leaves format untouched when a read fails, so callers must not use it
// after a false return.
bool CVRDCard::GetFrameBufferFormat(uint32_t channel, VRDFrameBufferFormat& format) {
    uint32_t low = 0, high = 0;
    if (!ReadField(kBufferFormatLow, channel, low) || !ReadField(kBufferFormatHigh, channel, high)) return false;
    format = static_cast<VRDFrameBufferFormat>(high * 16 + low);
    return true;
}

bool CVRDCard::GetFrameBufferFormatChecked(uint32_t channel, VRDFrameBufferFormat* format) {
    return format && GetFrameBufferFormat(channel, *format);
}

bool CVRDCard::GetGeometryAndFormat(uint32_t channel, VRDFrameGeometry& geometry, VRDFrameBufferFormat& format) {
    // The geometry is taken from channel 0 whatever the channel; only the buffer format is read
    // per channel.
    if (!GetFrameGeometry(geometry, 0)) return false;
    return GetFrameBufferFormat(channel, format);
}

bool CVRDCard::GetLargestFrameBufferFormat(VRDFrameBufferFormat& format) {
    VRDFrameGeometry geometry;
    VRDFrameBufferFormat first, second;
    if (!GetFrameGeometry(geometry, 0) || !GetFrameBufferFormat(0, first)) return false;
    format = first;
    // The && keeps second from being read when its getter failed, in which case channel 0 decides
    // alone. Equal sizes also keep the format of channel 0.
    if (GetFrameBufferFormat(1, second) &&
        GetFrameBufferSize(m_deviceID, geometry, second) > GetFrameBufferSize(m_deviceID, geometry, first))
        format = second;
    return true;
}

bool CVRDCard::FrameSizeChangesWithGeometry(uint32_t, VRDFrameGeometry a, VRDFrameGeometry b,
                                            VRDFrameBufferFormat format) {
    return DeviceCanDoPlayback(m_deviceID) &&
           GetFrameBufferSize(m_deviceID, a, format) != GetFrameBufferSize(m_deviceID, b, format) &&
           !IsFrameSizeOverrideOn();
}

bool CVRDCard::FrameSizeChangesWithBufferFormat(uint32_t, VRDFrameGeometry geometry, VRDFrameBufferFormat a,
                                                VRDFrameBufferFormat b) {
    return DeviceCanDoPlayback(m_deviceID) &&
           GetFrameBufferSize(m_deviceID, geometry, a) != GetFrameBufferSize(m_deviceID, geometry, b) &&
           !IsFrameSizeOverrideOn();
}

// ---- Standard queries -----------------------------------------------------------

bool CVRDCard::GetActiveLines(uint32_t& lines) {
    VRDStandard standard = VRD_STANDARD_INVALID;
    GetStandard(standard, 0);
    switch (standard) {
        case VRD_STANDARD_1080:
        case VRD_STANDARD_1080p: lines = 1080; return true;
        case VRD_STANDARD_720: lines = 720; return true;
        case VRD_STANDARD_525: lines = 486; return true;
        case VRD_STANDARD_625: lines = 576; return true;
        case VRD_STANDARD_2K: lines = 1556; return true;
        default: lines = 0; return false;
    }
}

bool CVRDCard::GetActiveLinesChecked(uint32_t* lines) { return lines && GetActiveLines(*lines); }

bool CVRDCard::IsProgressiveStandard(bool& progressive, uint32_t channel) {
    VRDStandard standard;
    uint32_t dualLink = 0;
    if (!GetStandard(standard, channel) || !GetSmpte372(dualLink, channel)) return false;
    // A dual-link signal counts as progressive whatever its standard, so the 1080 standard answers
    // true as soon as the link flag is set.
    progressive = standard == VRD_STANDARD_720 || standard == VRD_STANDARD_1080p || dualLink != 0;
    return true;
}

bool CVRDCard::IsProgressiveStandardChecked(bool* progressive, uint32_t channel) {
    return progressive && IsProgressiveStandard(*progressive, channel);
}

bool CVRDCard::IsStandardDefinition(bool& sd, uint32_t channel) {
    VRDStandard standard;
    if (!GetStandard(standard, channel)) return false;
    sd = standard == VRD_STANDARD_525 || standard == VRD_STANDARD_625;
    return true;
}

bool CVRDCard::IsStandardDefinitionChecked(bool* sd, uint32_t channel) {
    return sd && IsStandardDefinition(*sd, channel);
}

bool CVRDCard::GetActiveVideoSize(uint32_t& width, uint32_t& height, uint32_t channel) {
    width = height = 0;
    uint32_t flash = 0;
    // No size is given unless bit 9 of the flash program register is set; width and height have
    // already been zeroed by then.
    if (!GetFlashProgramReg(flash) || !(flash & (1u << 9))) return false;
    VRDStandard standard = VRD_STANDARD_INVALID;
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    GetStandard(standard, channel);
    GetFrameGeometry(geometry, channel);
    switch (standard) {
        case VRD_STANDARD_1080:
        case VRD_STANDARD_1080p:
            height = 1080;
            width = (geometry == VRD_FG_2048x1080 || geometry == VRD_FG_4x2048x1080) ? 2048 : 1920;
            if (geometry == VRD_FG_4x1920x1080 || geometry == VRD_FG_4x2048x1080) {
                // Quad pictures are two by two tiles, so both sides double: 1920x1080 becomes
                // 3840x2160 and 2048x1080 becomes 4096x2160.
                width *= 2;
                height *= 2;
            }
            return true;
        case VRD_STANDARD_720: width = 1280; height = 720; return true;
        case VRD_STANDARD_525: width = 720; height = 486; return true;
        case VRD_STANDARD_625: width = 720; height = 576; return true;
        case VRD_STANDARD_2K: width = 2048; height = 1588; return true;
        default:
            DisplayError("Unsupported video standard requested.");
            return false;
    }
}

// ---- VANC -------------------------------------------------------------------------

bool CVRDCard::SetEnableVANCData(bool vanc, bool taller, VRDStandard standard, VRDFrameGeometry geometry,
                                 uint32_t channel) {
    if (standard < 0 || standard > 5) {
        DisplayError("CVRDCard::SetEnableVANCData(): Unsupported VRDStandard requested.");
        return false;
    }
    VRDFrameGeometry g = geometry;
    switch (standard) {
        case VRD_STANDARD_720: g = vanc ? VRD_FG_1280x740 : VRD_FG_1280x720; break;
        // The extra lines are in the names: 508 adds 22 to the 486 picture lines and the taller
        // 514 adds 28.
        case VRD_STANDARD_525: g = !vanc ? VRD_FG_720x486 : taller ? VRD_FG_720x514 : VRD_FG_720x508; break;
        case VRD_STANDARD_625: g = !vanc ? VRD_FG_720x576 : taller ? VRD_FG_720x612 : VRD_FG_720x598; break;
        case VRD_STANDARD_2K: g = vanc ? VRD_FG_2048x1588 : VRD_FG_2048x1556; break;
        // The width must survive, so 1920 and 2048 are handled apart. A geometry in neither list,
        // such as a quad one, is passed on unchanged.
        default:  // 1080 and 1080p start from the current geometry
            if (geometry == VRD_FG_1920x1080 || geometry == VRD_FG_1920x1114 || geometry == VRD_FG_1920x1112)
                g = !vanc ? VRD_FG_1920x1080 : taller ? VRD_FG_1920x1114 : VRD_FG_1920x1112;
            else if (geometry == VRD_FG_2048x1080 || geometry == VRD_FG_2048x1114 || geometry == VRD_FG_2048x1112)
                g = !vanc ? VRD_FG_2048x1080 : taller ? VRD_FG_2048x1114 : VRD_FG_2048x1112;
            break;
    }
    SetFrameGeometry(g, 0, channel);
    if (!DeviceCanDoPlayback(m_deviceID)) SetVideoLimiting(vanc ? 1 : 0);
    return true;
}

bool CVRDCard::SetVANCMode(bool vanc, bool taller, uint32_t channel) {
    const uint32_t ch = MultiFormatChannel(channel);
    VRDStandard standard = VRD_STANDARD_INVALID;
    VRDFrameGeometry geometry = static_cast<VRDFrameGeometry>(18);
    GetStandard(standard, ch);
    GetFrameGeometry(geometry, ch);
    // The channel is handed on as given, because SetFrameGeometry does the MultiFormatChannel
    // mapping itself.
    return SetEnableVANCData(vanc, taller, standard, geometry, channel);
}

// Works the flags out from the stored geometry, the reverse of SetEnableVANCData. Both are cleared
// first, so an unknown standard returns false with false in each.
bool CVRDCard::GetVANCFlags(bool& vanc, bool& taller, uint32_t channel) {
    vanc = taller = false;
    const uint32_t ch = MultiFormatChannel(channel);
    VRDStandard standard = VRD_STANDARD_INVALID;
    VRDFrameGeometry g = static_cast<VRDFrameGeometry>(18);
    GetStandard(standard, ch);
    GetFrameGeometry(g, ch);
    switch (standard) {
        case VRD_STANDARD_720: vanc = g == VRD_FG_1280x740; break;
        case VRD_STANDARD_525:
            vanc = g == VRD_FG_720x508 || g == VRD_FG_720x514;
            taller = g == VRD_FG_720x514;
            break;
        case VRD_STANDARD_625:
            vanc = g == VRD_FG_720x598 || g == VRD_FG_720x612;
            taller = g == VRD_FG_720x612;
            break;
        case VRD_STANDARD_2K: vanc = g == VRD_FG_2048x1588; break;
        case VRD_STANDARD_1080:
        case VRD_STANDARD_1080p:
            vanc = g == VRD_FG_1920x1114 || g == VRD_FG_2048x1114 || g == VRD_FG_1920x1112 ||
                   g == VRD_FG_2048x1112;
            taller = g == VRD_FG_1920x1114 || g == VRD_FG_2048x1114;
            break;
        default: return false;
    }
    return true;
}

bool CVRDCard::GetEnableVANCData(bool* vanc, bool* taller, uint32_t channel) {
    if (!vanc) return false;
    // Locals are filled first because taller is optional and may be null, while GetVANCFlags needs
    // somewhere to put both answers.
    bool v = false, t = false;
    bool ok = GetVANCFlags(v, t, channel);
    *vanc = v;
    if (taller) *taller = t;
    return ok;
}

// ---- Output timing ----------------------------------------------------------------

bool CVRDCard::GetVideoTimingRange(uint32_t& hDefault, uint32_t& hMin, uint32_t& hMax, uint32_t& vDefault,
                                   uint32_t& vMin, uint32_t& vMax) {
    VRDVideoFormat format;
    // The range is the same for every format; the format is read only to refuse when channel 0 has
    // no valid one. The outputs are not set in that case.
    if (!GetVideoFormat(format, 0)) return false;
    hDefault = kHDefault;
    hMin = kHMin;
    hMax = kHMax;
    vDefault = kVDefault;
    vMin = kVMin;
    vMax = kVMax;
    return true;
}

// Waits until the line counter shows again the line it showed first (one
// frame later). Bounded: false when the line does not come back in time.
bool CVRDCard::WaitForLineCountSettled() {
    uint32_t first = 0;
    if (!GetLineCount(first)) return false;
    const auto deadline = std::chrono::steady_clock::now() + kLineCountPollTime;
    for (uint32_t reads = 0;; ++reads) {
        uint32_t now = 0;
        if (!GetLineCount(now)) return false;
        if (now == first) return true;
        // Time is checked only from the 65th read on, so a thread held up for longer than 500 ms
        // still gets a fair number of reads before it gives up.
        if (reads >= 64 && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

bool CVRDCard::WriteHorizontalTiming(uint32_t value) { return WriteRegister(kTimingRegister, value, 0xFFFF, 0); }

bool CVRDCard::SetVideoHOffset(int32_t offset) {
    uint32_t def, mn, mx, vdef, vmn, vmx;
    if (!GetVideoTimingRange(def, mn, mx, vdef, vmn, vmx)) return false;
    // Devices without playback count the other way, so an offset of 10 gives 4106 with playback
    // and 4086 without. The 64-bit sum stays negative where 32 unsigned bits would wrap: 4096 -
    // 5000 is -904 and is clamped to 2048.
    int64_t target = DeviceCanDoPlayback(m_deviceID) ? int64_t(def) + offset : int64_t(def) - offset;
    if (target < mn) target = mn;
    if (target > mx) target = mx;
    uint32_t word = 0;
    if (!ReadRegister(kTimingRegister, word)) return false;
    const int64_t current = word & 0xFFFF;
    if (target == current) return true;
    // A change of exactly one is made by way of a value two further on. Going from 4096 to 4097
    // writes 4099, waits on the line counter, then writes 4097. If the wait fails, the
    // intermediate value stays in the register.
    if (target == current + 1 || target == current - 1) {
        uint32_t step = static_cast<uint32_t>(target == current + 1 ? target + 2 : target - 2);
        if (!WriteHorizontalTiming(step)) return false;
        if (!WaitForLineCountSettled()) return false;
    }
    return WriteHorizontalTiming(static_cast<uint32_t>(target));
}

bool CVRDCard::SetVideoVOffset(int32_t offset) {
    uint32_t def, mn, mx, hdef, hmn, hmx;
    if (!GetVideoTimingRange(hdef, hmn, hmx, def, mn, mx)) return false;
    int64_t target = DeviceCanDoPlayback(m_deviceID) ? int64_t(def) + offset : int64_t(def) - offset;
    if (target < mn) target = mn;
    if (target > mx) target = mx;
    // The mask limits the write to the vertical half. There is no detour for a change of one here,
    // unlike the horizontal setter.
    return WriteRegister(kTimingRegister, static_cast<uint32_t>(target), 0xFFFF0000, 16);
}

bool CVRDCard::GetVideoHOffset(int32_t& offset) {
    uint32_t current = 0;
    if (!ReadRegister(kTimingRegister, current, 0xFFFF, 0)) return false;
    // Undoes the sign choice of SetVideoHOffset: 4086 on a device without playback reads back as
    // 4096 - 4086 = 10. An offset that was clamped reads back as the clamped one.
    offset = DeviceCanDoPlayback(m_deviceID) ? int32_t(current) - int32_t(kHDefault)
                                             : int32_t(kHDefault) - int32_t(current);
    return true;
}

bool CVRDCard::GetVideoVOffset(int32_t& offset) {
    uint32_t current = 0;
    if (!ReadRegister(kTimingRegister, current, 0xFFFF0000, 16)) return false;
    offset = DeviceCanDoPlayback(m_deviceID) ? int32_t(current) - int32_t(kVDefault)
                                             : int32_t(kVDefault) - int32_t(current);
    return true;
}

// With multi-format active only the channel's own register is written. Otherwise all channels
// share one timing, so devices able to do multi-format get the value in the registers of their
// further channels as well as in the common one.
bool CVRDCard::SetOutputTiming(uint32_t value, uint32_t channel) {
    if (IsMultiFormatActive()) {
        if (channel > 7) return false;
        return WriteRegister(vrdreg::OutputTimingControl.reg[channel], value);
    }
    if (DeviceCanDoMultiFormat(m_deviceID)) {
        switch (GetNumFrameStores(m_deviceID)) {
            case 8:
                // The number of registers follows the number of frame stores: seven here, three
                // for four stores and one for two, each beside the common register written at the
                // end.
                for (uint32_t r = 484; r >= 478; --r) WriteRegister(r, value);
                break;
            case 4:
                for (uint32_t r = 480; r >= 478; --r) WriteRegister(r, value);
                break;
            case 2: WriteRegister(kRegOutputTimingControlch2, value); break;
            default: break;
        }
    }
    return WriteRegister(kTimingRegister, value);
}

// ---- Design choice (Tolvan 3) -----------------------------------------------------

uint32_t CVRDCard::GetFormatLineClass(VRDVideoFormat format) {
    int32_t f = format;
    if ((f >= 1 && f <= 3) || (f >= 6 && f <= 16) || (f >= 18 && f <= 20) || (f >= 23 && f <= 30) ||
        (f >= 110 && f <= 113))
        return 1080;
    if (f == 4 || f == 5 || f == 17 || f == 21) return 720;
    if (f == 32 || (f >= 34 && f <= 36)) return 525;
    if (f == 33 || f == 37) return 625;
    if (f >= 64 && f <= 68) return 1556;
    return 0;
}

int32_t CVRDCard::CompareFormatLines(VRDVideoFormat a, VRDVideoFormat b) {
    uint32_t la = GetFormatLineClass(a), lb = GetFormatLineClass(b);
    return la < lb ? -1 : la > lb ? 1 : 0;
}

// Returns the code of the bitfile to load, or 0 when there is nothing to do: another device, bit
// 30 set in the virtual register, no code for the format pair, the right one loaded already, or
// keep not in effect.
uint32_t CVRDCard::GetBitfileForMode(VRDDeviceID deviceID, VRDVideoFormat format, bool keep) {
    VRDEveryFrameTaskMode mode = VRD_DISABLE_TASKS;
    GetEveryFrameTaskMode(mode);
    const bool effectiveKeep = mode == VRD_STANDARD_TASKS ? true : keep;
    uint32_t choice = 0;
    ReadRegister(kVReg10100, choice);
    if ((choice & (1u << 30)) || deviceID != BOARD_ID_TOLVAN3) return 0;

    // Callers pass the unknown format to mean the one now set on channel 0.
    if (format == VRD_FORMAT_UNKNOWN) GetVideoFormat(format, 0);
    VRDVideoFormat secondary = VRD_FORMAT_UNKNOWN;
    uint32_t channelMode = 0;
    GetSecondaryVideoFormat(secondary);
    GetMode(0, channelMode);
    VRDVideoFormat a = format, b = secondary;
    if (channelMode == 1) {
        uint32_t select = 0;
        GetInputVideoSelect(select);
        VRDVideoFormat input = select == 1 ? GetSDIInput2VideoFormat(false) : GetSDIInput1VideoFormat(false);
        // In channel mode 1, an input that already runs in the secondary format swaps the two
        // roles, which turns the comparison below around.
        if (input == secondary) {
            a = secondary;
            b = format;
        }
    }
    const bool bothHD = IsHDFormat(a) && IsHDFormat(b);
    uint32_t code = 0;
    switch (CompareFormatLines(a, b)) {
        // With format 8 (1080) and format 4 (720) both are HD and the code is 11, or 12 the other
        // way round. Format 8 against format 32 (525) gives 9, and the reverse 10.
        case 1: code = bothHD ? 11 : 9; break;
        case -1: code = bothHD ? 12 : 10; break;
        // Equal line classes need no special bitfile, except when both are the same format from 32
        // to 37, which takes code 9.
        default: code = (a == b && a >= 32 && a <= 37) ? 9 : 0; break;
    }
    uint32_t loaded = 0;
    VRDBitFileInfo info{};
    // If the driver cannot tell what is loaded, loaded stays 0 and any code counts as different.
    if (DriverGetBitFileInformation(info, 0)) loaded = info.bitfileType;
    return (code != loaded && effectiveKeep) ? code : 0;
}

bool CVRDCard::ReloadBitfileForMode(VRDVideoFormat format) {
    // Passing false for keep means that a code comes back only in VRD_STANDARD_TASKS mode. A true
    // result says that a switch was requested; the outcome of SwitchBitfile is not examined.
    uint32_t code = GetBitfileForMode(m_deviceID, format, false);
    if (code == 0) return false;
    SwitchBitfile(m_deviceID, code);
    return true;
}
