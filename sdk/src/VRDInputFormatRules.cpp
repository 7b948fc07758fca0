/*
 * Turns measured rate and scan codes into video format numbers through nested switches and small
 * tables. InputStatusToVideoFormat derives a standard from the scan code and passes it to
 * RateAndStandardToVideoFormat, which also serves most HDMI standards.
 * VideoFormatFromInputStatusByte decodes its packed byte by itself. A combination that matches
 * nothing falls through to VRD_FORMAT_UNKNOWN.
 */
#include "sdk/src/VRDInputFormatRules.h"

#include "sdk/src/VRDVideoFormats.h"

namespace {
// Lets the switches and tables hold plain format numbers. The cast checks nothing, so a mistyped
// number becomes a wrong format without an error.
VRDVideoFormat F(int32_t v) { return static_cast<VRDVideoFormat>(v); }
}  // namespace

VRDVideoFormat RateAndStandardToVideoFormat(uint32_t rate, uint32_t standard, bool is3G, uint32_t scanCode,
                                            bool progressive) {
    const bool wide = scanCode == 8;
    switch (standard) {
        case 0:
            switch (rate) {
                // For progressive input the 3G flag picks between two formats: rate 3 gives 20
                // with it and 30 without. Input that isn't progressive gives 3 either way.
                case 3: return progressive ? F(is3G ? 20 : 30) : F(3);
                case 4: return progressive ? F(is3G ? 19 : 29) : F(2);
                case 5:
                    // Tested before the progressive flag, so a wide input at rate 5 is format 27
                    // whatever the other two flags say.
                    if (wide) return F(27);
                    return progressive ? F(is3G ? 18 : 28) : F(1);
                case 6: return F(wide ? 16 : 7);
                case 7: return F(wide ? 15 : 6);
            }
            break;
        case 1:
            switch (rate) {
                case 1: return F(5);
                case 2: return F(4);
                case 7: return F(21);
                case 8: return F(17);
            }
            break;
        case 2:
            switch (rate) {
                case 4: return F(progressive ? 36 : 32);
                case 6: return F(35);
                case 7: return F(34);
            }
            break;
        case 3:
            if (rate == 5) return F(progressive ? 37 : 33);
            break;
        case 4: {
            static const int32_t kWide[8] = {110, 111, 113, 112, 26, 14, 13, 114};
            static const int32_t kPlain[8] = {25, 24, 9, 8, 10, 12, 11, 23};
            // Rates start at 1, hence the - 1: rate 5 reads index 4 and gives 26 when wide,
            // otherwise 10. The lower bound keeps rate 0 from wrapping to a huge unsigned index.
            // Rates 9 to 12 below don't depend on the width.
            if (rate >= 1 && rate <= 8) return F(wide ? kWide[rate - 1] : kPlain[rate - 1]);
            switch (rate) {
                case 9: return F(116);
                case 10: return F(115);
                case 11: return F(109);
                case 12: return F(108);
            }
            break;
        }
        case 5:
            switch (rate) {
                case 5: return F(68);
                case 6: return F(67);
                case 7: return F(66);
                case 13: return F(65);
                case 14: return F(64);
            }
            break;
    }
    return VRD_FORMAT_UNKNOWN;
}

VRDVideoFormat InputStatusToVideoFormat(uint32_t rate, uint32_t scanCode, uint32_t progressiveBit, bool is3G,
                                        bool progressive) {
    // The progressive bit only helps choose the standard. The separate progressive flag is passed
    // on unchanged and picks the format within that standard.
    VRDStandard standard = InputScanCodeToStandard(scanCode, progressiveBit != 0);
    return RateAndStandardToVideoFormat(rate, static_cast<uint32_t>(standard), is3G, scanCode, progressive);
}

VRDVideoFormat RateAndHDMIStandardToVideoFormat(uint32_t rate, uint32_t hdmiStandard, bool is3G, uint32_t scanCode,
                                                bool progressive) {
    // HDMI codes 7 and 6 are folded into standards 0 and 4, and codes 1 to 5 keep their number.
    // Codes 8 and 9 have tables of their own, where the rate alone decides and the scan code and
    // both flags are ignored.
    switch (hdmiStandard) {
        case 0:
        case 7: return RateAndStandardToVideoFormat(rate, 0, is3G, scanCode, progressive);
        case 1:
        case 2:
        case 3: return RateAndStandardToVideoFormat(rate, hdmiStandard, is3G, scanCode, progressive);
        case 4:
        case 6: return RateAndStandardToVideoFormat(rate, 4, is3G, scanCode, progressive);
        case 5: return RateAndStandardToVideoFormat(rate, 5, is3G, scanCode, progressive);
        case 8: {
            static const int32_t kQuad1920[8] = {102, 101, 93, 92, 85, 84, 83, 100};
            if (rate >= 1 && rate <= 8) return F(kQuad1920[rate - 1]);
            break;
        }
        case 9: {
            static const int32_t kQuad2048[8] = {97, 97, 97, 96, 91, 90, 89, 97};
            if (rate >= 1 && rate <= 8) return F(kQuad2048[rate - 1]);
            break;
        }
    }
    return VRD_FORMAT_UNKNOWN;
}

VRDVideoFormat VideoFormatFromInputStatusByte(uint32_t b, uint32_t highRateBit) {
    // The separate high bit becomes bit 3 of the rate. A byte of 0x30 with the high bit set gives
    // rate 8 and scan 3, which is format 17.
    uint32_t rate = (b & 7) | ((highRateBit & 1) << 3);
    uint32_t scan = (b >> 4) & 7;
    switch (scan) {
        case 1:
            if (rate == 4) return F(32);
            if (rate == 6) return F(35);
            if (rate == 7) return F(34);
            break;
        case 2:
            if (rate == 5) return F(33);
            break;
        case 3:
            if (rate == 1) return F(5);
            if (rate == 2) return F(4);
            if (rate == 8) return F(17);
            break;
        case 4:
            // Both tables begin at rate 3, hence the - 3. With the high bit clear, 0xC5 is scan 4
            // at rate 5 with bit 7 set and gives format 10, while 0x45 gives format 1.
            if (rate >= 3 && rate <= 7) {
                static const int32_t kProgressive[5] = {9, 8, 10, 12, 11};
                static const int32_t kInterlaced[5] = {3, 2, 1, 7, 6};
                return F((b & 0x80) ? kProgressive[rate - 3] : kInterlaced[rate - 3]);
            }
            break;
    }
    return VRD_FORMAT_UNKNOWN;
}
