// Input and reference signal detection: signals presented at the simulated
// board's inputs come back as the same video formats through the card's
// detection operations, on every model and input.
#include <gtest/gtest.h>

#include "CardTestSupport.h"
#include "TestData.h"
#include "sdk/src/VRDInputFormatRules.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "sdk/src/VRDVideoFormats.h"

using cardtest::RecordingCard;
using cardtest::SimBoard;

namespace {

// Drives a simulated board and compares what the card object reports with a table or with fixed
// expectations. SdiRows loads the SDI table, and ExpectedSdi turns one of its rows into the format
// a given model and input should report. Some tests present a signal on board 0 through the
// VRDSimPresent calls and read it back through the card; others write status registers directly to
// choose the exact bits. Each test creates its SimBoard before the card that opens it. Signals and
// raw register values persist between steps, so the order of steps within a test matters.
struct SdiRow {
    VRDVideoFormat format;
    uint32_t rate, scan;
    bool progressiveBit, psf, level3G;
};

// Columns are taken by position: format number, rate code, scan code, progressive bit, psf, 3G
// level. Reordering the table's columns would silently shift these meanings.
std::vector<SdiRow> SdiRows() {
    std::vector<SdiRow> rows;
    for (const testdata::Row& r : testdata::ReadTable("sdi_input_formats.tsv"))
        rows.push_back({static_cast<VRDVideoFormat>(testdata::Number(r[0])), uint32_t(testdata::Number(r[1])),
                        uint32_t(testdata::Number(r[2])), testdata::Number(r[3]) != 0, testdata::Number(r[4]) != 0,
                        testdata::Number(r[5]) != 0});
    return rows;
}

bool IsRvi(VRDDeviceID id) { return id == DEVICE_ID_RVI || id == BOARD_ID_RVI_DVI || id == BOARD_ID_RVI_T; }

// What input `input` of a model reports for a row's signal.
VRDVideoFormat ExpectedSdi(VRDDeviceID model, uint32_t input, const SdiRow& row) {
    // Inputs 4 to 7 count as having 3G status on every model; for inputs 0 to 3 the model's
    // capability decides.
    bool has3G = input >= 4 || DeviceHas3GInputStatus(model, input);
    // Has to come before the general rule: has3G is true here, so a signal without the 3G level
    // would otherwise be expected back under its own format instead of as unknown.
    if (input == 1 && IsRvi(model) && DeviceHas3GInputStatus(model, 1))
        return row.level3G ? row.format : VRD_FORMAT_UNKNOWN;
    // Without 3G status the level flags are not seen, so the signal reads as its lower-rate twin.
    // For example, 1080p_6000_B is expected as 1080psf_3000_2. The +10 depends on the numbering of
    // the format enum.
    if (row.level3G && !has3G) return static_cast<VRDVideoFormat>(row.format + 10);  // the PsF twin, 28-30
    return row.format;
}

}  // namespace

// The status fields the board reports for each signal are those of the table.
TEST(CVRDCardInputDetect, SignalsEncodeAsTheTableSays) {
    std::vector<SdiRow> rows = SdiRows();
    // Pins the row count, because a truncated or empty table would let the loops over it pass
    // while checking less or nothing.
    ASSERT_EQ(rows.size(), 49u);
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    for (const SdiRow& row : rows) {
        SCOPED_TRACE(row.format);
        // Two inputs share one status word, so these four cover the even and the odd half of the
        // first word (index 0) and of the last (index 3).
        for (uint32_t input : {0u, 1u, 6u, 7u}) {
            ASSERT_TRUE(VRDSimPresentSDIInput(0, input, row.format));
            const uint32_t word = card.Raw(vrdreg::kInputStatusRegs[input / 2]);
            const bool second = input % 2 == 1;
            // The even input of a pair has its low status byte in bits 0-7, the odd one in bits
            // 8-15.
            const uint32_t low = second ? (word >> 8) & 0xFF : word & 0xFF;
            // Rate and scan codes are four bits wide, but the byte holds three bits of each. The
            // fourth bits sit at the top of the word: rate in 28 or 29, scan in 30 or 31, with the
            // higher position for the odd input.
            const uint32_t rateHigh = (word >> (second ? 29 : 28)) & 1, scanHigh = (word >> (second ? 31 : 30)) & 1;
            // The split-off bit is worth 8: a rate code of 9 appears as 1 in the low bits with the
            // high bit set.
            EXPECT_EQ((low & 7) | (rateHigh << 3), row.rate);
            EXPECT_EQ(((low >> 4) & 7) | (scanHigh << 3), row.scan);
            EXPECT_EQ(((low >> 7) & 1) != 0, row.progressiveBit);
            bool g = false, gb = false;
            ASSERT_TRUE(card.GetSDIInput3GPresent(g, input));
            ASSERT_TRUE(card.GetSDIInput3GbPresent(gb, input));
            // The table has a single 3G column, and both level flags are expected to follow it.
            EXPECT_EQ(g, row.level3G);
            EXPECT_EQ(gb, row.level3G);
        }
    }
    // A format no SDI signal carries is refused; 0 removes the signal.
    EXPECT_FALSE(VRDSimPresentSDIInput(0, 0, VRD_FORMAT_4x1920x1080p_2398));
    ASSERT_TRUE(VRDSimPresentSDIInput(0, 0, VRD_FORMAT_UNKNOWN));
    EXPECT_EQ(card.GetSDIInput1VideoFormat(), VRD_FORMAT_UNKNOWN);
}

// Every format, every SDI input, every model.
TEST(CVRDCardInputDetect, SdiFormatsComeBackOnEveryModel) {
    std::vector<SdiRow> rows = SdiRows();
    for (VRDDeviceID model : cardtest::AllModels()) {
        SCOPED_TRACE(cardtest::ModelName(model));
        SimBoard board(model);
        CVRDCard card(0);
        ASSERT_TRUE(card.IsOpen());
        for (uint32_t input = 0; input < 8; ++input) {
            for (const SdiRow& row : rows) {
                ASSERT_TRUE(VRDSimPresentSDIInput(0, input, row.format));
                // The psf flag has to be supplied by the reader, because the status bits alone do
                // not separate psf from interlace: status byte 0x43 is 1080psf_3000_2 with the
                // flag and 1080i_6000 without it.
                EXPECT_EQ(card.GetSDIInputVideoFormat(input, row.psf), ExpectedSdi(model, input, row))
                    << "input " << input << " format " << row.format;
            }
            // The per-input forms, the source form and the generic form agree.
            ASSERT_TRUE(VRDSimPresentSDIInput(0, input, VRD_FORMAT_1080p_2500));
            // Indexed by the zero-based input number, so the order of the entries must stay SDI1
            // to SDI8.
            static const VRDInputSource kSources[8] = {VRD_INPUTSOURCE_SDI1, VRD_INPUTSOURCE_SDI2,
                                                       VRD_INPUTSOURCE_SDI3, VRD_INPUTSOURCE_SDI4,
                                                       VRD_INPUTSOURCE_SDI5, VRD_INPUTSOURCE_SDI6,
                                                       VRD_INPUTSOURCE_SDI7, VRD_INPUTSOURCE_SDI8};
            // 1080p 25 comes without the 3G level, so the second input of an Rvi model with 3G
            // status is expected to report nothing for it.
            VRDVideoFormat expected = (input == 1 && IsRvi(model) && DeviceHas3GInputStatus(model, 1))
                                          ? VRD_FORMAT_UNKNOWN
                                          : VRD_FORMAT_1080p_2500;
            VRDVideoFormat perInput = VRD_FORMAT_UNKNOWN;
            // The method names count from 1 while input counts from 0, hence the shift by one in
            // each case.
            switch (input) {
                case 0: perInput = card.GetSDIInput1VideoFormat(false); break;
                case 1: perInput = card.GetSDIInput2VideoFormat(false); break;
                case 2: perInput = card.GetSDIInput3VideoFormat(false); break;
                case 3: perInput = card.GetSDIInput4VideoFormat(false); break;
                case 4: perInput = card.GetSDIInput5VideoFormat(false); break;
                case 5: perInput = card.GetSDIInput6VideoFormat(false); break;
                case 6: perInput = card.GetSDIInput7VideoFormat(false); break;
                default: perInput = card.GetSDIInput8VideoFormat(false); break;
            }
            EXPECT_EQ(perInput, expected) << "input " << input;
            EXPECT_EQ(card.GetInputVideoFormatBySource(kSources[input], false), expected);
            // Removes the signal before the next input is tested, so that a read that went to the
            // wrong input could not find this one and pass.
            ASSERT_TRUE(VRDSimPresentSDIInput(0, input, VRD_FORMAT_UNKNOWN));
        }
    }
}

// HDMI, analog and reference signals: everything the model's input can be
// given comes back; the number of such formats is fixed by the input kind.
TEST(CVRDCardInputDetect, HdmiAnalogAndReferenceOnEveryModel) {
    for (VRDDeviceID model : cardtest::AllModels()) {
        SCOPED_TRACE(cardtest::ModelName(model));
        SimBoard board(model);
        CVRDCard card(0);
        const uint32_t generation = GetHDMIVersion(model);
        uint32_t hdmi = 0, analog = 0, reference = 0;
        // Tries each format number and lets the presenting call decide: it returns false for a
        // format the input cannot be given, and that number is then skipped.
        for (int32_t f = 1; f <= 117; ++f) {
            VRDVideoFormat format = static_cast<VRDVideoFormat>(f);
            if (VRDSimPresentHDMIInput(0, format)) {
                ++hdmi;
                // Accepting a signal and detecting it are separate matters: for an HDMI generation
                // outside 1 to 3 the card is expected to report format 0 even though the signal
                // was presented.
                EXPECT_EQ(card.GetHDMIInputVideoFormat(), generation >= 1 && generation <= 3 ? format : 0) << f;
                EXPECT_EQ(card.GetInputVideoFormatBySource(VRD_INPUTSOURCE_HDMI), card.GetHDMIInputVideoFormat());
            }
            if (VRDSimPresentAnalogInput(0, format)) {
                ++analog;
                EXPECT_EQ(card.GetAnalogInputVideoFormat(), format) << f;
                EXPECT_EQ(card.GetInputVideoFormatBySource(VRD_INPUTSOURCE_ANALOG), format);
                // The standard form reports just format numbers 32 and 33; any other analog signal
                // reads as unknown there, although the general form above names it.
                EXPECT_EQ(card.GetAnalogInputStandardFormat(),
                          f == 32 || f == 33 ? format : VRD_FORMAT_UNKNOWN);
            }
            if (VRDSimPresentReference(0, format)) {
                ++reference;
                EXPECT_EQ(card.GetReferenceVideoFormat(), format) << f;
            }
        }
        // Later HDMI generations add 2K and the quad rasters.
        EXPECT_EQ(hdmi, generation == 2 || generation == 3 ? 43u : 25u);
        // The totals keep the loop honest: if the presenting calls refused everything, none of the
        // checks inside it would have run.
        EXPECT_EQ(analog, 25u);
        EXPECT_EQ(reference, 25u);
        ASSERT_TRUE(VRDSimPresentHDMIInput(0, VRD_FORMAT_UNKNOWN));
        EXPECT_EQ(card.GetHDMIInputVideoFormat(), VRD_FORMAT_UNKNOWN);
    }
}

// Which input an input number means on each model.
TEST(CVRDCardInputDetect, InputNumbersFollowTheModel) {
    for (VRDDeviceID model : cardtest::AllModels()) {
        SCOPED_TRACE(cardtest::ModelName(model));
        SimBoard board(model);
        CVRDCard card(0);
        // Each kind of connector gets its own format, 1080p 23.98 on SDI, 720p 59.94 on HDMI and
        // 525 lines on analog, so the format returned tells which connector an input number was
        // mapped to.
        for (uint32_t i = 0; i < 8; ++i) ASSERT_TRUE(VRDSimPresentSDIInput(0, i, VRD_FORMAT_1080p_2398));
        bool hdmiOk = VRDSimPresentHDMIInput(0, VRD_FORMAT_720p_5994);
        ASSERT_TRUE(VRDSimPresentAnalogInput(0, VRD_FORMAT_525_5994));
        // The HDMI signal may be refused, which is not a failure here; the expectation then
        // becomes unknown instead of a format that was never presented.
        VRDVideoFormat hdmi = hdmiOk ? card.GetHDMIInputVideoFormat() : VRD_FORMAT_UNKNOWN;
        const bool rvi = IsRvi(model), express = model == DEVICE_ID_ONDRAEXPRESS;
        const bool four = model == DEVICE_ID_TOLVAN3GQUAD || model == DEVICE_ID_VELMAR24 ||
                          model == DEVICE_ID_ONDRA4K || model == DEVICE_ID_ONDRA4KUFC ||
                          model == DEVICE_ID_TOLVAN4 || model == DEVICE_ID_TOLVAN4UFC;
        const VRDVideoFormat sdi = VRD_FORMAT_1080p_2398;
        VRDVideoFormat sdi2 = card.GetSDIInputVideoFormat(1, false);
        EXPECT_EQ(card.GetInputVideoFormat(0), sdi);
        // Number 1 is the HDMI input on the Rvi models and the express model, analog on
        // DEVICE_ID_RVE_PLUS, and the second SDI input elsewhere.
        EXPECT_EQ(card.GetInputVideoFormat(1), rvi || express               ? hdmi
                                               : model == DEVICE_ID_RVE_PLUS ? VRD_FORMAT_525_5994
                                                                             : sdi2);
        // Number 2 differs more: analog where number 1 was HDMI, the third SDI input on the models
        // with four, HDMI on DEVICE_ID_ONDRAXT, and nothing on the rest.
        EXPECT_EQ(card.GetInputVideoFormat(2), rvi || express               ? VRD_FORMAT_525_5994
                                               : four                        ? sdi
                                               : model == DEVICE_ID_ONDRAXT ? hdmi
                                                                             : VRD_FORMAT_UNKNOWN);
        EXPECT_EQ(card.GetInputVideoFormat(3), four ? sdi : VRD_FORMAT_UNKNOWN);
        // Numbers 4 to 7 read the SDI inputs on all models, even those where 2 or 3 gives unknown;
        // 8 is past the end.
        for (uint32_t i = 4; i < 8; ++i) EXPECT_EQ(card.GetInputVideoFormat(i), sdi);
        EXPECT_EQ(card.GetInputVideoFormat(8), VRD_FORMAT_UNKNOWN);
        EXPECT_EQ(card.GetInputVideoFormatBySource(VRD_INPUTSOURCE_DUALLINK1), VRD_FORMAT_UNKNOWN);
    }
}

// Writes the status registers by hand to reach codes that no presented signal needs to produce,
// then checks the decoding rules directly with plain arguments.
TEST(CVRDCardInputDetect, StatusEdgeCases) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // Rate 5, scan code 0, progressive: scan code 0 has no standard.
    card.SetRaw(22, 0x85);
    // Clears the 3G level flags, which stay clear for the reads of input 1 that follow.
    card.SetRaw(232, 0);
    EXPECT_EQ(card.GetSDIInput1VideoFormat(false), VRD_FORMAT_UNKNOWN);
    // Scan 4 and rate 3: progressive bit gives 1080p 30, the reader's flag 1080psf 30.
    card.SetRaw(22, 0xC3);
    EXPECT_EQ(card.GetSDIInput1VideoFormat(false), VRD_FORMAT_1080p_3000);
    // The same rate and scan as 0xC3 with bit 7 cleared, so the result now depends on the flag
    // passed by the reader.
    card.SetRaw(22, 0x43);
    EXPECT_EQ(card.GetSDIInput1VideoFormat(true), VRD_FORMAT_1080psf_3000_2);
    EXPECT_EQ(card.GetSDIInput1VideoFormat(false), VRD_FORMAT_1080i_6000);
    // A failed read of the status gives format 0.
    card.failRead = 22;
    // Register 22 still holds 0x43, a decodable status, so the unknown result comes from the
    // failed read and not from the contents.
    EXPECT_EQ(card.GetSDIInput1VideoFormat(false), VRD_FORMAT_UNKNOWN);
    // Input 5 needs both registers: 458 holds a valid status here, yet a failed read of 457 alone
    // makes the format unknown. Once that read works again, the same 0x43 decodes.
    card.failRead = 457;
    card.SetRaw(458, 0x43);
    EXPECT_EQ(card.GetSDIInput5VideoFormat(false), VRD_FORMAT_UNKNOWN);
    card.failRead = 0xFFFFFFFF;
    EXPECT_EQ(card.GetSDIInput5VideoFormat(false), VRD_FORMAT_1080i_6000);
    // Free rules.
    EXPECT_EQ(card.GetVideoFormatFromInputScan(3, 4, 1), VRD_FORMAT_1080p_3000);
    EXPECT_EQ(card.GetVideoFormatFromRateAndStandard(1, 1), VRD_FORMAT_720p_6000);
    EXPECT_EQ(RateAndHDMIStandardToVideoFormat(3, 8, false, 0, false), VRD_FORMAT_4x1920x1080p_3000);
    EXPECT_EQ(RateAndHDMIStandardToVideoFormat(1, 9, false, 0, false), VRD_FORMAT_4x2048x1080p_3000);
    EXPECT_EQ(RateAndHDMIStandardToVideoFormat(5, 10, false, 0, false), VRD_FORMAT_UNKNOWN);
    EXPECT_EQ(RateAndStandardToVideoFormat(5, 6, false, 0, false), VRD_FORMAT_UNKNOWN);
    // The one-byte form.
    struct ByteCase {
        // The byte is packed like the low status byte: rate in bits 0-2, scan in bits 4-6,
        // progressive in bit 7. Thus 0xC3 and 0x43 differ only in bit 7 and give formats 9 and 3.
        // A rate must also suit its scan code: 0x25 gives 33, but 0x24 gives 0.
        uint32_t byte, high;
        int32_t format;
    } bytes[] = {{0x14, 0, 32}, {0x16, 0, 35}, {0x17, 0, 34}, {0x25, 0, 33}, {0x31, 0, 5},  {0x32, 0, 4},
                 {0x30, 1, 17}, {0xC3, 0, 9},  {0xC4, 0, 8},  {0xC5, 0, 10}, {0xC6, 0, 12}, {0xC7, 0, 11},
                 {0x43, 0, 3},  {0x44, 0, 2},  {0x45, 0, 1},  {0x46, 0, 7},  {0x47, 0, 6},  {0x42, 0, 0},
                 {0x24, 0, 0},  {0x01, 0, 0}};
    for (const ByteCase& c : bytes)
        EXPECT_EQ(card.GetVideoFormatFromInputStatusByte(c.byte, c.high), c.format) << std::hex << c.byte;
}

// On the Rvi models with 3G status on input 2, that input counts only with
// both level flags; without it the input reads like any other.
TEST(CVRDCardInputDetect, RviSecondInput) {
    for (VRDDeviceID model : {DEVICE_ID_RVI, BOARD_ID_RVI_DVI, BOARD_ID_RVI_T}) {
        SCOPED_TRACE(cardtest::ModelName(model));
        SimBoard board(model);
        RecordingCard card(0);
        // Input 2 uses the second byte of the word, so its status byte is 0x43 with the
        // progressive bit clear.
        card.SetRaw(22, 0x4300);  // input 2: scan 4, rate 3
        card.SetRaw(232, 0x1);
        // The expectations follow the model's reported capability, because not each Rvi model need
        // have 3G status on this input.
        const bool rule = DeviceHas3GInputStatus(model, 1);
        EXPECT_EQ(card.GetSDIInput2VideoFormat(false), rule ? VRD_FORMAT_UNKNOWN : VRD_FORMAT_1080i_6000);
        card.SetRaw(232, 0x3);
        EXPECT_EQ(card.GetSDIInput2VideoFormat(true), rule ? VRD_FORMAT_1080p_6000_B : VRD_FORMAT_1080psf_3000_2);
    }
}

TEST(CVRDCardInputDetect, VpidTrsAndStatusBit2) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    // Starting from 1 shows that the zeros checked below were written by the call and not left
    // over.
    uint32_t a = 1, b = 1;
    ASSERT_TRUE(VRDSimPresentSDIInput(0, 2, VRD_FORMAT_UNKNOWN));
    ASSERT_TRUE(card.ReadSDIInVPID(2, a, b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    // The two words differ in their last byte, so swapping A and B would be noticed.
    const uint32_t va = 0x8A4A0001, vb = 0x8A4A0041;
    for (uint32_t input = 0; input < 8; ++input) {
        ASSERT_TRUE(VRDSimPresentSDIInput(0, input, VRD_FORMAT_1080p_5000_B, nullptr, &va, &vb));
        ASSERT_TRUE(card.ReadSDIInVPID(input, a, b));
        EXPECT_EQ(a, va);
        EXPECT_EQ(b, vb);
        // The register holds the bytes reversed.
        EXPECT_EQ(card.Raw(vrdreg::SDIInVPIDA.reg[input]), 0x01004A8Au);
    }
    uint32_t onlyA = 0;
    // Either output may be left out; a null pointer for the second word does not make the call
    // fail.
    EXPECT_TRUE(card.GetSDIIn1VPID(&onlyA, nullptr));
    EXPECT_EQ(onlyA, va);
    EXPECT_FALSE(card.ReadSDIInVPID(8, a, b));
    card.failRead = 410;
    EXPECT_FALSE(card.ReadSDIInVPID(4, a, b));
    card.failRead = 0xFFFFFFFF;

    // Register 491 keeps one bit per input in each half: the low error of input index 3 is bit 3,
    // and the high error of index 5 is bit 16 + 5 = 21.
    card.SetRaw(491, (1u << 3) | (1u << 21));
    EXPECT_TRUE(card.GetTRSErrorStatusLow(3));
    EXPECT_FALSE(card.GetTRSErrorStatusLow(5));
    EXPECT_TRUE(card.GetTRSErrorStatusHigh(5));
    EXPECT_FALSE(card.GetTRSErrorStatusHigh(3));
    EXPECT_FALSE(card.GetTRSErrorStatusLow(8));

    bool flag = false;
    ASSERT_TRUE(card.SetSDIInputStatusBit2(6, true));
    EXPECT_EQ(card.Raw(457) & (1u << 18), 1u << 18);
    ASSERT_TRUE(card.GetSDIInputStatusBit2(6, flag));
    EXPECT_TRUE(flag);
    bool present = false;
    ASSERT_TRUE(VRDSimPresentSDIInput(0, 3, VRD_FORMAT_1080p_5994_B));
    // The numbered forms count from 1, so this one reads input index 3, where the signal was just
    // presented; a null output pointer is refused.
    EXPECT_TRUE(card.GetSDIInput3GPresent4(&present));
    EXPECT_TRUE(present);
    EXPECT_FALSE(card.GetSDIInput3GbPresent4(nullptr));
}

TEST(CVRDCardInputDetect, AnalogComponentFormat) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    // Bit 18 separates 625 lines from 525 in these values, and the code 5 placed at bit 28 is
    // needed for either: without it the format is unknown.
    card.SetRaw(81, (1u << 16) | (5u << 28) | 1u | (1u << 18));
    EXPECT_EQ(card.GetAnalogInputComponentVideoFormat(), VRD_FORMAT_625_5000);
    card.SetRaw(81, (1u << 16) | (5u << 28) | 1u);
    EXPECT_EQ(card.GetAnalogInputComponentVideoFormat(), VRD_FORMAT_525_5994);
    card.SetRaw(81, (1u << 16) | 1u);
    EXPECT_EQ(card.GetAnalogInputComponentVideoFormat(), VRD_FORMAT_UNKNOWN);
    card.SetRaw(81, (1u << 16) | (1u << 15));
    EXPECT_EQ(card.GetAnalogInputStandardFormat(), VRD_FORMAT_UNKNOWN);
    card.SetRaw(81, (1u << 16) | (1u << 18));
    EXPECT_EQ(card.GetAnalogInputStandardFormat(), VRD_FORMAT_UNKNOWN);
}
