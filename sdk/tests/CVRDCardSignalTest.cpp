// Signal ports, references, converter, colour-space converters, LUTs,
// time-code routing and crosspoints on simulated boards; expected numbers in
// data/conversion_modes.tsv, analog_out_modes.tsv, csc_packed.tsv and
// gamma_points.tsv.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "CardTestSupport.h"
#include "TestData.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDSignalRouter.h"

namespace {

using cardtest::RecordingCard;
using cardtest::SimBoard;

// Takes bits lo to hi, both included, and moves them down to bit 0: Field(0x5000, 12, 14) shifts
// to 5 and keeps three bits, giving 5. The span must stay below 32 bits, because a full-width call
// would shift 1u by 32, which C++ leaves undefined; the widest span used here is 13 bits.
uint32_t Field(uint32_t v, uint32_t lo, uint32_t hi) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1); }

TEST(CVRDCardSignal, ConversionModesFollowTheTable) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    ASSERT_TRUE(card.IsOpen());
    auto rows = testdata::ReadTable("conversion_modes.tsv");
    ASSERT_EQ(rows.size(), 31u);
    for (const testdata::Row& r : rows) {
        const int32_t mode = testdata::Number(r[0]);
        SCOPED_TRACE("mode " + r[0]);
        // Starting from all ones makes every table field that should be 0 prove that the setter
        // clears old bits. A setter that only ORed its value in would pass from a zero register
        // and fail here.
        card.SetRaw(131, 0xFFFFFFFF);
        ASSERT_TRUE(card.SetConversionMode(mode));
        const uint32_t v = card.Raw(131);
        EXPECT_EQ(Field(v, 0, 2), static_cast<uint32_t>(testdata::Number(r[1])));
        EXPECT_EQ(Field(v, 12, 14), static_cast<uint32_t>(testdata::Number(r[2])));
        EXPECT_EQ(Field(v, 6, 6), static_cast<uint32_t>(testdata::Number(r[3])));
        EXPECT_EQ(Field(v, 15, 15), static_cast<uint32_t>(testdata::Number(r[4])));
        VRDConversionMode back = -1;
        ASSERT_TRUE(card.GetConversionModeFromRegisters(back));
        // The mode read back is compared with its own column, not with the mode just set, so the
        // table can name a different mode for a row whose register fields read back as another
        // one.
        EXPECT_EQ(back, testdata::Number(r[6]));
    }
    // Out of range: refused, nothing written.
    card.log.clear();
    // The log was emptied just before, so Writes() below can hold only what this refused call did.
    EXPECT_FALSE(card.SetConversionMode(31));
    EXPECT_TRUE(card.Writes().empty());
    // An input standard above 4 cannot be read as a mode.
    card.SetRaw(131, 5);
    // Starts at 0 so that the 37 expected below shows the getter stores a result even when it
    // returns false. Callers must go by the return value, not by the output having changed.
    VRDConversionMode back = 0;
    EXPECT_FALSE(card.GetConversionModeFromRegisters(back));
    EXPECT_EQ(back, 37);
    // Bit 17 is written with shift 17 under the mask of bits 16-17.
    card.SetRaw(131, 0x10000);
    // Bit 16 was preset and lies under the same mask, so writing 1 << 17 replaces both bits:
    // 0x10000 becomes 0x20000, not 0x30000.
    ASSERT_TRUE(card.SetConversionControlBit17(true));
    EXPECT_EQ(card.Raw(131) & 0x30000u, 0x20000u);
}

TEST(CVRDCardSignal, AnalogOutputModeCodes) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    for (const testdata::Row& r : testdata::ReadTable("analog_out_modes.tsv")) {
        SCOPED_TRACE("mode " + r[0]);
        ASSERT_TRUE(card.SetAnalogOutMode(testdata::Number(r[0])));
        const uint32_t v = card.Raw(128);
        EXPECT_EQ(Field(v, 21, 24), static_cast<uint32_t>(testdata::Number(r[1])));
        EXPECT_EQ(Field(v, 13, 15), static_cast<uint32_t>(testdata::Number(r[2])));
        // 99 lies outside what the table could plausibly leave by accident, so a getter that
        // returned true without storing a mode would show up in the comparison.
        uint32_t back = 99;
        ASSERT_TRUE(card.GetAnalogOutMode(back));
        EXPECT_EQ(back, static_cast<uint32_t>(testdata::Number(r[3])));
    }
    EXPECT_FALSE(card.SetAnalogOutMode(15));
    card.SetRaw(128, (15u << 21) | (7u << 13));  // a pair not in the table
    uint32_t back = 0;
    EXPECT_FALSE(card.GetAnalogOutMode(back));
}

TEST(CVRDCardSignal, PackedColourSpaceCoefficients) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    const uint32_t regs[5] = {296, 297, 298, 299, 300};  // converter 4
    for (const testdata::Row& r : testdata::ReadTable("csc_packed.tsv")) {
        const uint32_t x = testdata::Number(r[0]), packed = testdata::Number(r[1]);
        SCOPED_TRACE("value " + r[0]);
        // The value under test sits in the first, third, fifth, seventh and ninth places, which
        // land in the low 13 bits of the five registers. Their partners differ from one another
        // (1, 2, 3, 4, 0x1FFF), so a swapped pair or a wrong register fails the read-back. The
        // index 3 is zero-based and means converter 4.
        ASSERT_TRUE(card.SetColorSpaceCoefficients10Bit(x, 1, x, 2, x, 3, x, 4, x, 0x1FFF, 3));
        for (uint32_t reg : regs) EXPECT_EQ(card.Raw(reg) & 0x1FFFu, packed);
        EXPECT_EQ(Field(card.Raw(300), 14, 26), 0x1FFFu);
        uint32_t c[10] = {};
        ASSERT_TRUE(card.GetColorSpaceCoefficients10Bit(c, 3));
        // The getter has to undo the packing: these are the plain values passed to the setter, not
        // the packed ones found in the registers.
        const uint32_t want[10] = {x, 1, x, 2, x, 3, x, 4, x, 0x1FFF};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(c[i], want[i]) << i;
    }
    // The 11-bit form: odd ones in bits 0-10, even ones in bits 16-26; bits
    // outside the coefficients stay.
    card.SetRaw(142, 0x40000000);
    ASSERT_TRUE(card.SetColorSpaceCoefficients(0x7FF, 0x123, 1, 2, 3, 4, 5, 6, 7, 8, 0));
    // Bit 30 belongs to neither coefficient and must survive: 0x40000000, 0x123 << 16 and 0x7FF
    // combine to 0x412307FF. The ninth and tenth coefficients, 7 and 8, share the last register of
    // the block, 146.
    EXPECT_EQ(card.Raw(142), 0x40000000u | (0x123u << 16) | 0x7FFu);
    EXPECT_EQ(card.Raw(146), (8u << 16) | 7u);
    uint32_t c[10] = {};
    EXPECT_FALSE(card.GetColorSpaceCoefficients(c, 8));
}

TEST(CVRDCardSignal, CSCModeUsesTheRegisterBlock) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    ASSERT_TRUE(card.SetCSCMode(2, 3));
    // The mode occupies bits 28-29, so mode 2 is 2 << 28 = 0x20000000. The same two bits can hold
    // no more than 3, which is why mode 4 is refused further down.
    EXPECT_EQ(card.Raw(5312) & 0x30000000u, 0x20000000u);
    EXPECT_EQ(card.GetCSCMode(3), 2u);
    card.SetRaw(5120, 0x30000000);
    // Nothing has changed register 5312, which still holds mode 2 for this converter, yet 3 is
    // reported: mode 3 in register 5120 takes precedence over the converter's own field.
    EXPECT_EQ(card.GetCSCMode(3), 3u);
    EXPECT_FALSE(card.SetCSCMode(3, 1));  // mode 3 only on converters 1 and 5
    EXPECT_TRUE(card.SetCSCMode(3, 4));
    EXPECT_FALSE(card.SetCSCMode(4, 0));
}

// Checks the curves in two ways: single points against the table, then all 1024 entries of types 3
// to 7, with both flags, against a NumPy script. The two implementations meet only through a text
// file and the script's exit status, so a formula changed in the card code has to be changed in
// the script as well.
TEST(CVRDCardSignal, GammaCurvesHoldTheirNumbers) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    double v[1024];
    for (const testdata::Row& r : testdata::ReadTable("gamma_points.tsv")) {
        SCOPED_TRACE(r[0] + "/" + r[1] + "[" + r[2] + "]");
        ASSERT_TRUE(card.GenerateGammaTable(testdata::Number(r[0]), testdata::Number(r[1]), v));
        const double want = std::strtod(r[3].c_str(), nullptr);
        EXPECT_NEAR(v[testdata::Number(r[2])], want, 1e-9);
    }
    // Every curve against an independent evaluation of the formulas in Python.
    const std::string dir = std::string(ZAV_TEST_OUT) + "/gamma." + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    for (uint32_t type : {3u, 4u, 5u, 6u, 7u}) {
        for (uint32_t flag : {0u, 1u}) {
            ASSERT_TRUE(card.GenerateGammaTable(type, flag, v));
            const std::string file = dir + "/curve" + std::to_string(type) + std::to_string(flag);
            std::ofstream out(file);
            // Seventeen significant digits bring a double back exactly from text. The stream's
            // default of six would round a value near 1000 by up to 0.005, far beyond the 1e-9 the
            // script allows.
            out.precision(17);
            for (double x : v) out << x << "\n";
            // The stream stays in scope until the end of the iteration, so without the explicit
            // close the Python process could read a file whose last values are still buffered.
            out.close();
            // Exits with 0 only if the largest difference is below 1e-9. Types 5 and 6 reshape
            // entries 65 to 939 and pass the others through, so entry 64 stays 64 and entry 939
            // maps to 875 * 1 + 64 = 939. Type 7 falls to the last two branches: flag 1 squeezes
            // 0-1023 into 64-940, and flag 0 stretches that range back, with 940 giving 1023 and
            // 64 giving 0.
            const std::string script =
                "import sys, numpy as np\n"
                "t, f, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]\n"
                "got = np.loadtxt(path); i = np.arange(1024, dtype=float)\n"
                "g = 1.2222222222222223 if f else 0.8181818181818181\n"
                "def enc(b):\n"
                "    b = np.where(b < 0.081, b / 4.5, ((b + 0.099) / 1.099) ** 2.2222222222222223)\n"
                "    return b ** 0.5555555555555556\n"
                "inside = (i >= 65) & (i <= 939); c = np.clip((i - 64) / 875, 0, None)\n"
                "if t == 3: want = 1023 * (i / 1023) ** g\n"
                "elif t == 4 and f: want = 1023 * enc(i / 1023)\n"
                "elif t == 4:\n"
                "    b = (i / 1023) ** 1.8\n"
                "    want = 1023 * np.where(b < 0.018, 4.5 * b, 1.099 * b ** 0.45 - 0.099)\n"
                "elif t == 5: want = np.where(inside, 875 * c ** g + 64, i)\n"
                "elif t == 6: want = np.where(inside, 875 * enc(c) + 64, i)\n"
                "elif f == 1: want = i * 0.8563049853372434 + 64\n"
                "else: want = np.where(i < 64, 0, np.where(i < 940, i * 1.167808219178082 - 74.73972602739725, 1023))\n"
                "sys.exit(0 if np.max(np.abs(got - want)) < 1e-9 else 1)\n";
            // The unnamed stream is destroyed at the end of this statement, so the script is
            // completely written before the command below starts Python.
            std::ofstream(dir + "/check.py") << script;
            const std::string cmd = std::string(ZAV_PYTHON) + " '" + dir + "/check.py' " + std::to_string(type) + " " +
                                    std::to_string(flag) + " '" + file + "'";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << "curve " << type << " flag " << flag;
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(CVRDCardSignal, LUTTablesGoThroughTheRegisterWindow) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    double v[1024];
    for (int i = 0; i < 1024; ++i) v[i] = i;
    // Two entries outside 0-1023, to show the clamping: they become 0 and 1023. Two entries share
    // a word, the even one low and the odd one high, shifted left by 6, so the first word is (0 +
    // 1023 * 65536) << 6 = 0xFFC00000. The 1024 entries therefore fill 512 words, and word 511
    // holds entries 1022 and 1023.
    v[0] = -3;
    v[1] = 2000;
    card.log.clear();
    ASSERT_TRUE(card.WriteLUTTables(v));
    EXPECT_TRUE(card.Writes().empty());  // the window, not one driver call per word
    for (uint32_t table : {512u, 1024u, 1536u}) {
        uint32_t w = 0;
        ASSERT_TRUE(card.ReadRegister(table, w));
        EXPECT_EQ(w, 0xFFC00000u);
        ASSERT_TRUE(card.ReadRegister(table + 511, w));
        EXPECT_EQ(w, (1022u + 1023u * 65536u) << 6);
    }
    // Download to LUT 2, bank 1 on the second-generation control: host
    // access is opened and closed again, the bank select is LUT 2's bit.
    for (int i = 0; i < 1024; ++i) v[i] = 1023 - i;
    ASSERT_TRUE(card.DownloadLUTToHW(v, 2, 1));
    EXPECT_EQ(card.Raw(376) & 0xFFu, 0u);
    EXPECT_EQ(card.Raw(376) & (1u << 10), 1u << 10);
    uint32_t bank = 0;
    ASSERT_TRUE(card.GetLUTBank(bank, 2));
    // The getter reports 5 for LUT 2, bank 1, so its result is not the bank number that was passed
    // to DownloadLUTToHW and cannot be handed back as one.
    EXPECT_EQ(bank, 5u);
    EXPECT_EQ(card.Raw(512), (1023u + 1022u * 65536u) << 6);
}

// The display reference written as the configuration program writes it
// (SetReferenceRaw with the driver-setting flag) is the reference the card
// reports: free run, the reference input, or the source of the selected
// video input by the board's own input numbering.
TEST(CVRDCardSignal, DisplayReferenceIsTheCardsReference) {
    // The input number counts from zero: input 3 on the Tolvan 4 reports VRD_REFERENCE_INPUT4,
    // while input 5 on the same board reports VRD_REFERENCE_INPUT1. On the RVI the same numbering
    // leads to the HDMI and analog inputs instead.
    const struct {
        VRDDeviceID model;
        uint32_t input;
        VRDReferenceSource videoIn;
    } boards[] = {{DEVICE_ID_RVI, 1, VRD_REFERENCE_HDMI_INPUT},   {DEVICE_ID_RVI, 2, VRD_REFERENCE_ANALOG_INPUT},
                  {DEVICE_ID_TOLVAN3G, 1, VRD_REFERENCE_INPUT2}, {DEVICE_ID_TOLVAN4, 3, VRD_REFERENCE_INPUT4},
                  {DEVICE_ID_TOLVAN4, 5, VRD_REFERENCE_INPUT1},  {DEVICE_ID_VELMAR88, 0, VRD_REFERENCE_INPUT1}};
    for (const auto& b : boards) {
        SCOPED_TRACE(std::to_string(b.model) + " input " + std::to_string(b.input));
        // A new board for each row gives each one the power-on state that the first check relies
        // on; the card is opened after it and destroyed before it.
        SimBoard board(b.model);
        RecordingCard card(0);
        ASSERT_TRUE(card.IsOpen());
        VRDReferenceSource s = VRD_REFERENCE_EXTERNAL;
        ASSERT_TRUE(card.GetReference(s));
        EXPECT_EQ(s, VRD_REFERENCE_FREERUN) << "power-on display reference 0";
        // A source 8-11 set through the card leaves the high flag, which
        // the display reference clears again.
        if (GetNumFrameStores(b.model) > 4) {
            ASSERT_TRUE(card.SetReference(VRD_REFERENCE_INPUT6));
            EXPECT_EQ(card.Raw(267) & 1u, 1u);
        }
        ASSERT_TRUE(card.SetInputVideoSelect(b.input));
        ASSERT_TRUE(card.SetReferenceRaw(VRD_REFERENCE_EXTERNAL, 1));
        ASSERT_TRUE(card.GetReference(s));
        EXPECT_EQ(s, VRD_REFERENCE_EXTERNAL);
        // With the flag set, VRD_REFERENCE_INPUT1 stands for whichever video input is selected, so
        // the read-back is the row's videoIn: for the RVI with input 1 it is the HDMI input.
        ASSERT_TRUE(card.SetReferenceRaw(VRD_REFERENCE_INPUT1, 1));
        ASSERT_TRUE(card.GetReference(s));
        EXPECT_EQ(s, b.videoIn);
        ASSERT_TRUE(card.SetReferenceRaw(VRD_REFERENCE_FREERUN, 1));
        ASSERT_TRUE(card.GetReference(s));
        EXPECT_EQ(s, VRD_REFERENCE_FREERUN);
        EXPECT_EQ(card.Raw(267) & 1u, 0u);
    }
}

TEST(CVRDCardSignal, ReferenceSelection) {
    {
        SimBoard board(DEVICE_ID_VELMAR88);
        RecordingCard card(0);
        ASSERT_TRUE(card.SetReference(VRD_REFERENCE_INPUT6));
        // The source is split over two registers: the high flag in bit 0 of register 267 counts as
        // 8 and the three-bit field in register 0 holds the rest, here 8 + 1 = 9. Both parts have
        // to be written for the read-back to be right.
        EXPECT_EQ(card.Raw(267) & 1u, 1u);
        EXPECT_EQ(Field(card.Raw(0), 10, 12), 1u);
        VRDReferenceSource s = VRD_REFERENCE_EXTERNAL;
        ASSERT_TRUE(card.GetReference(s));
        EXPECT_EQ(s, VRD_REFERENCE_INPUT6);
        ASSERT_TRUE(card.SetReferenceRaw(3, 1));
        // The driver setting does not hold the raw source number: raw 3 is stored as 0 and raw 0
        // as 1.
        EXPECT_EQ(card.Raw(kVRegDisplayReferenceSelect), 0u);
        ASSERT_TRUE(card.SetReferenceRaw(0, 1));
        EXPECT_EQ(card.Raw(kVRegDisplayReferenceSelect), 1u);
    }
    {
        SimBoard board(DEVICE_ID_ONDRAXT);
        RecordingCard card(0);
        ASSERT_TRUE(card.SetReference(VRD_REFERENCE_EXTERNAL));
        auto w = card.Writes();
        ASSERT_GE(w.size(), 3u);
        // The order matters here: bit 4 of register 95 is cleared before bit 5 is set. The logged
        // value is the one before shifting, so 1 under the mask 1 << 5 means that bit 5 is set.
        EXPECT_EQ(w[0].reg, 95u);
        EXPECT_EQ(w[0].mask, 1u << 4);
        EXPECT_EQ(w[0].value, 0u);
        EXPECT_EQ(w[1].reg, 95u);
        EXPECT_EQ(w[1].mask, 1u << 5);
        EXPECT_EQ(w[1].value, 1u);
    }
}

TEST(CVRDCardSignal, SDIOutputVPIDAndStandardFromRouting) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    card.SetRaw(169, 0xFFFFFFFF);
    card.SetRaw(271, 7);
    card.SetRaw(272, 8);
    // A first word of 0 turns the whole VPID off: bits 26 and 27 of register 169 are cleared,
    // giving 0xF3FFFFFF, and the second word is stored as 0 although 5 was passed.
    ASSERT_TRUE(card.SetSDIOutVPID(0, 5, 2));
    EXPECT_EQ(card.Raw(169), 0xF3FFFFFFu);
    EXPECT_EQ(card.Raw(271), 0u);
    EXPECT_EQ(card.Raw(272), 0u);
    ASSERT_TRUE(card.SetSDIOut3VPID(0x89CA0100, 0x89CA0140));
    EXPECT_EQ(card.Raw(169) & 0x0C000000u, 0x0C000000u);
    uint32_t a = 0, b = 0;
    // Either word can be asked for alone, at least with the second pointer null. Output index 2
    // and the functions named for output 3 address the same registers.
    ASSERT_TRUE(card.GetSDIOut3VPID(&a, nullptr));
    EXPECT_EQ(a, 0x89CA0100u);
    ASSERT_TRUE(card.GetSDIOutVPID(a, b, 2));
    EXPECT_EQ(b, 0x89CA0140u);

    // Output 1 fed by the converter (crosspoint 6), converter output 720.
    card.SetRaw(138, 6u << 8);
    // Bits 12-14 carry the converter's output standard, which is what output 1 must take over.
    // Register 129 is zeroed first, so the 1 found in its low three bits can only come from the
    // call.
    card.SetRaw(131, 1u << 12);
    card.SetRaw(129, 0);
    ASSERT_TRUE(card.SetSDIOutStandardFromRouting(0));
    EXPECT_EQ(card.Raw(129) & 7u, 1u);
    EXPECT_FALSE(card.SetSDIOutStandardFromRouting(4));
    // Fed by black through a mixer chain that ends nowhere: refused.
    card.SetRaw(138, 99u << 8);
    EXPECT_FALSE(card.SetSDIOutStandardFromRouting(0));
}

TEST(CVRDCardSignal, RP188SourcesAndLTC) {
    SimBoard board(DEVICE_ID_VELMAR88);
    RecordingCard card(0);
    ASSERT_TRUE(card.SetRP188SourceByInput(5, VRD_INPUTSOURCE_SDI7));
    // The source code counts within a group of four inputs: SDI7 is the third of SDI5-8 and so is
    // stored as 2. Channel index 5 refuses SDI3 and channel index 1 refuses SDI5, since the code
    // alone could not tell the groups apart.
    EXPECT_EQ(card.Raw(418) >> 24, 2u);
    card.log.clear();
    EXPECT_FALSE(card.SetRP188SourceByInput(5, VRD_INPUTSOURCE_SDI3));
    EXPECT_FALSE(card.SetRP188SourceByInput(1, VRD_INPUTSOURCE_SDI5));
    EXPECT_FALSE(card.SetRP188SourceByInput(0, VRD_INPUTSOURCE_HDMI));
    EXPECT_TRUE(card.Writes().empty());
    card.SetRaw(268, 3u << 24);
    VRDInputSource s = VRD_INPUTSOURCE_SDI1;
    ASSERT_TRUE(card.GetRP188Source(2, s));
    EXPECT_EQ(s, VRD_INPUTSOURCE_SDI4);
    card.SetRaw(268, 4u << 24);
    EXPECT_FALSE(card.GetRP188Source(2, s));
    // The three words, in and out.
    VRDRP188Data d{0x00800000, 0x11223344, 0x55667788}, e{};
    // The first word is just bit 23, which is checked through the bit accessors below; only the
    // other two words are compared directly.
    ASSERT_TRUE(card.SetRP188Data(6, 0, d));
    ASSERT_TRUE(card.GetRP188Data(6, 0, e));
    EXPECT_EQ(e.low, d.low);
    EXPECT_EQ(e.high, d.high);
    bool flag = false;
    ASSERT_TRUE(card.GetRP188Bit23(6, flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(card.ClearRP188Bit23(6));
    ASSERT_TRUE(card.GetRP188Bit23(6, flag));
    EXPECT_FALSE(flag);
    // LTC rates are stored as rate - 1, and only in multi-format mode.
    card.SetRaw(267, card.Raw(267) | (1u << 16));
    ASSERT_TRUE(card.SetLTCOutputFrameRate(1, VRD_FRAMERATE_2997));
    EXPECT_EQ(Field(card.Raw(233), 20, 22), static_cast<uint32_t>(VRD_FRAMERATE_2997) - 1);
    VRDFrameRate rate{};
    ASSERT_TRUE(card.GetLTCOutputFrameRate(1, rate));
    EXPECT_EQ(rate, VRD_FRAMERATE_2997);
    EXPECT_FALSE(card.SetLTCInputFrameRate(2, VRD_FRAMERATE_2500));
}

TEST(CVRDCardSignal, ClearRoutingStopsAtTheLastRegister) {
    // Stays at the not-found value if no model ends at register 313, and the assertion below then
    // stops the test before a board is made for it.
    VRDDeviceID model = DEVICE_ID_NOTFOUND;
    for (VRDDeviceID id : cardtest::AllModels())
        if (GetMaxRegisterNumber(id) == 313) model = id;
    ASSERT_NE(model, DEVICE_ID_NOTFOUND);
    SimBoard board(model);
    RecordingCard card(0);
    // A non-zero preset, so that the 0 at the end shows register 303 was really cleared. The 17
    // writes end there because routing registers above the model's last one, 313, must not be
    // touched.
    card.SetRaw(303, 0x12);
    ASSERT_TRUE(card.ClearRouting());
    auto w = card.Writes();
    ASSERT_EQ(w.size(), 17u);
    EXPECT_EQ(w.front().reg, 136u);
    EXPECT_EQ(w.back().reg, 303u);
    EXPECT_EQ(card.Raw(303), 0u);
}

// A card whose driver does not take tagged messages: batched writes fall back
// to one write per record.
class NoMessageCard : public RecordingCard {
public:
    using RecordingCard::RecordingCard;
    // Refuses without calling the base class, so no batch gets through. The count lets the test
    // show that the batch was tried first and that the single writes were a fallback.
    bool SendMessage(VRDMsgHeader*) override {
        ++messagesRefused;
        return false;
    }
    int messagesRefused = 0;
};

// Applies a route from SDI input 1 through frame buffer 1 to SDI output 1 and reads it back by
// crosspoint, by channel and for the whole card. It runs with both card classes, so batched and
// single writes must leave the same registers.
template <typename Card>
void CheckRoutingRoundTrip(Card& card) {
    CVRDSignalRouter router;
    router.AddConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV);
    router.AddConnection(VRD_XptFrameBuffer1Input, VRD_XptSDIIn1);
    card.SetRaw(137, 0xAB00);  // cleared by the replacing apply
    ASSERT_TRUE(card.ApplyRouting(router, true));
    EXPECT_EQ(card.Raw(137), static_cast<uint32_t>(VRD_XptSDIIn1));
    VRDCrosspointID out{};
    ASSERT_TRUE(card.GetConnectedOutput(VRD_XptSDIOut1Input, out));
    EXPECT_EQ(out, VRD_XptFrameBuffer1YUV);
    CVRDSignalRouter back;
    back.AddConnection(VRD_XptSDIOut2Input, VRD_XptSDIIn2);  // emptied first
    ASSERT_TRUE(card.GetRoutingForChannel(0, back));
    EXPECT_EQ(back.GetNumberOfConnections(), 2u);
    EXPECT_TRUE(back.HasConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV));
    EXPECT_TRUE(back.HasConnection(VRD_XptFrameBuffer1Input, VRD_XptSDIIn1));
    CVRDSignalRouter all;
    ASSERT_TRUE(card.GetRouting(all));
    EXPECT_TRUE(all.HasConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV));
    EXPECT_TRUE(all.HasConnection(VRD_XptFrameBuffer1Input, VRD_XptSDIIn1));
    EXPECT_FALSE(card.GetRoutingForChannel(8, back));
}

TEST(CVRDCardSignal, RoutingAppliedIsReadBackForTheChannel) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    {
        RecordingCard card(0);
        CheckRoutingRoundTrip(card);
    }
    {
        NoMessageCard card(0);
        CheckRoutingRoundTrip(card);
        EXPECT_GT(card.messagesRefused, 0);
        // A failing single write makes the batch fail.
        CVRDSignalRouter router;
        router.AddConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV);
        // Register 138 holds the crosspoint of SDI output 1, the one connection in this router, so
        // the failure hits the write that matters. The empty batch afterwards still succeeds
        // because it has nothing to write.
        card.failWrite = 138;
        EXPECT_FALSE(card.ApplyRouting(router, false));
        EXPECT_TRUE(card.WriteRegisters({}));
    }
}

TEST(CVRDCardSignal, ConnectByCrosspoint) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    ASSERT_TRUE(card.Connect(VRD_XptSDIOut1Input, VRD_XptSDIIn2));
    EXPECT_EQ(Field(card.Raw(138), 8, 15), static_cast<uint32_t>(VRD_XptSDIIn2));
    bool connected = false;
    ASSERT_TRUE(card.IsConnected(VRD_XptSDIOut1Input, VRD_XptSDIIn2, connected));
    EXPECT_TRUE(connected);
    ASSERT_TRUE(card.IsInputConnected(VRD_XptSDIOut1Input, connected));
    EXPECT_TRUE(connected);
    ASSERT_TRUE(card.Disconnect(VRD_XptSDIOut1Input));
    ASSERT_TRUE(card.IsInputConnected(VRD_XptSDIOut1Input, connected));
    EXPECT_FALSE(connected);
    card.log.clear();
    EXPECT_FALSE(card.Connect(VRD_INPUT_CROSSPOINT_INVALID, VRD_XptSDIIn1));
    // Looks at the whole log, not just the writes: an invalid crosspoint is turned away before any
    // logged call.
    EXPECT_TRUE(card.log.empty());
    uint32_t v = 0;
    ASSERT_TRUE(card.SetXptSelectGroup9Bits16To23(0x5A));
    ASSERT_TRUE(card.GetXptSelectGroup9Bits16To23(v));
    EXPECT_EQ(v, 0x5Au);
    EXPECT_EQ(Field(card.Raw(250), 16, 23), 0x5Au);
}

TEST(CVRDCardSignal, MixerFieldsAreRefusedBeyondTheModelsMixers) {
    SimBoard board(DEVICE_ID_TOLVAN4);
    RecordingCard card(0);
    const uint32_t mixers = GetNumMixers(DEVICE_ID_TOLVAN4);
    ASSERT_GE(mixers, 1u);
    uint32_t v = 0;
    card.log.clear();
    // Mixer indexes count from zero, so the count itself is the first one out of range. The result
    // is then set to 4, which a two-bit field cannot hold, and so cannot be mistaken for a real
    // reading.
    EXPECT_FALSE(card.GetMixerBits24To25(mixers, v));
    EXPECT_EQ(v, 4u);
    EXPECT_TRUE(card.log.empty());
    ASSERT_TRUE(card.SetMixerBits24To25(0, 2));
    EXPECT_EQ(Field(card.Raw(9), 24, 25), 2u);
    bool clear = false;
    card.SetRaw(9, 1u << 27);
    ASSERT_TRUE(card.GetMixerBit27Clear(0, clear));
    // The sense is inverted: the getter tells whether bit 27 is clear, so a set bit reads as
    // false.
    EXPECT_FALSE(clear);
}

}  // namespace
