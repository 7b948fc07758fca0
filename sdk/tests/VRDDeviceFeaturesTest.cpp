// Every feature helper for every model, against the matrices in tests/data.
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/tests/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using testdata::Number;
using testdata::Ranges;
using testdata::ReadTable;

namespace {

// Checks the per-model feature helpers against tables that have one column or row for each model.
// This map turns the tables' short model codes into device IDs, and the helper maps below turn a
// row's name into the function to call, so most tests only walk a table and compare. The frame
// memory tests work differently: they recompute sizes and counts from rules written here and
// compare them over a full grid of models, geometries and formats. IDs outside the model list are
// tested separately, since they have no code in this map.
const std::map<std::string, VRDDeviceID> kColumns = {
    {"Tv3", BOARD_ID_TOLVAN3},        {"Vm1", DEVICE_ID_VELMAR1},        {"Rvi", DEVICE_ID_RVI},
    {"RvD", BOARD_ID_RVI_DVI},        {"RvT", BOARD_ID_RVI_T},           {"OEx", DEVICE_ID_ONDRAEXPRESS},
    {"Vm22", DEVICE_ID_VELMAR22},     {"Tv3G", DEVICE_ID_TOLVAN3G},      {"Vm3G", DEVICE_ID_VELMAR3G},
    {"Tv3Q", DEVICE_ID_TOLVAN3GQUAD}, {"Rve", DEVICE_ID_RVE_PLUS},       {"OXT", DEVICE_ID_ONDRAXT},
    {"Vm24", DEVICE_ID_VELMAR24},     {"Plq", DEVICE_ID_PLINQ},          {"O4K", DEVICE_ID_ONDRA4K},
    {"O4U", DEVICE_ID_ONDRA4KUFC},    {"Tv4", DEVICE_ID_TOLVAN4},        {"Tv4U", DEVICE_ID_TOLVAN4UFC},
    {"Vm88", DEVICE_ID_VELMAR88},     {"Vm44", DEVICE_ID_VELMAR44},
};

// IDs that are not in kColumns. Most helpers must answer false or 0 for them; the index tests take
// their expectation from a table column instead, because DeviceHasAudioSystem is true for index 0
// even here.
const VRDDeviceID kUnknownIDs[] = {DEVICE_ID_NOTFOUND, VRDDeviceID(0), VRDDeviceID(0x10266403)};

// The # operator makes the map key from the function's own name, so key and function cannot drift
// apart. A table row must spell the name the same way to be found.
#define HELPER(name) {#name, name}

// A helper added here also needs a row in feature_sets.tsv, because the test compares the two
// sizes.
const std::map<std::string, std::function<bool(VRDDeviceID)>> kSetHelpers = {
    HELPER(DeviceCanDo96kHzAudio), HELPER(DeviceCanDoAudioDMA), HELPER(DeviceCanDoCapture),
    HELPER(DeviceCanDoMultiFormat), HELPER(DeviceCanDoPlayback), HELPER(DeviceCanDoQuadFormats),
    HELPER(DeviceHasAnalogAudioInput), HELPER(DeviceHasCSCRegisterBlock),
    HELPER(DeviceHasColorSpaceMatrixSelect), HELPER(DeviceHasFeatureA), HELPER(DeviceHasFeatureB),
    HELPER(DeviceHasFeatureC), HELPER(DeviceHasFeatureD), HELPER(DeviceHasFeatureE),
    HELPER(DeviceHasFeatureF), HELPER(DeviceHasFeatureFlag08), HELPER(DeviceHasFeatureFlag100),
    HELPER(DeviceHasFeatureFlag400), HELPER(DeviceHasFeatureFlag80), HELPER(DeviceHasFeatureG),
    HELPER(DeviceHasFeatureH), HELPER(DeviceHasFeatureI), HELPER(DeviceHasFeatureJ),
    HELPER(DeviceHasFeatureK), HELPER(DeviceHasFeatureL), HELPER(DeviceHasLUTSelect),
    HELPER(DeviceIsOndra4KOrTolvan4),
};

// The same pairing with feature_counts.tsv, for helpers that return a number.
const std::map<std::string, std::function<uint32_t(VRDDeviceID)>> kCountHelpers = {
    HELPER(GetAudioChannelCountA), HELPER(GetAudioChannelCountB), HELPER(GetAudioChannelCountC),
    HELPER(GetAudioChannelCountD), HELPER(GetAudioMemoryOffset), HELPER(GetConverterKind),
    HELPER(GetDeviceValueA), HELPER(GetDeviceValueB), HELPER(GetHDMIVersion), HELPER(GetLUTVersion),
    HELPER(GetMaxAudioChannels), HELPER(GetMaxRegisterNumber), HELPER(GetNumAnalogVideoInputs),
    HELPER(GetNumAnalogVideoOutputs), HELPER(GetNumAudioSystems), HELPER(GetNumCSCs),
    HELPER(GetNumEmbeddedAudioInputChannels), HELPER(GetNumFrameBufferUnits), HELPER(GetNumFrameStores),
    HELPER(GetNumHDMIAudioInputChannels), HELPER(GetNumHDMIAudioOutputChannels),
    HELPER(GetNumHDMIVideoInputs), HELPER(GetNumHDMIVideoOutputs), HELPER(GetNumLUTs),
    HELPER(GetNumMixers), HELPER(GetNumSerialPorts), HELPER(GetNumUpDownConverters),
    HELPER(GetNumVideoInputs), HELPER(GetNumVideoOutputs),
};

// These helpers take an index as well, and their table cells hold the number of valid indices.
const std::map<std::string, std::function<bool(VRDDeviceID, uint32_t)>> kIndexHelpers = {
    HELPER(DeviceHas3GInputStatus), HELPER(DeviceHasAudioSystem), HELPER(DeviceHasIndexedFeatureA),
    HELPER(DeviceHasIndexedFeatureB), HELPER(DeviceHasSerialPort),
};

// Splits a table into (helper name, cells by column code).
std::vector<std::pair<std::string, std::map<std::string, std::string>>> Matrix(const char* file)
{
    const auto rows = ReadTable(file);
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> out;
    // Row 0 is the header with the model codes, so data starts at 1. With no rows at all the loop
    // does not run and rows[0] is not touched.
    for (size_t i = 1; i < rows.size(); ++i) {
        std::map<std::string, std::string> cells;
        // Bounded by the row and by the header, so a short row simply leaves out its last columns.
        for (size_t c = 1; c < rows[i].size() && c < rows[0].size(); ++c)
            cells[rows[0][c]] = rows[i][c];
        // Keeps the first cell up to its first blank, so a note may follow the helper name.
        // Without a blank, find gives npos and the whole cell is kept.
        out.push_back({rows[i][0].substr(0, rows[i][0].find(' ')), cells});
    }
    return out;
}

}  // namespace

TEST(DeviceFeatures, SetTestsEveryModel)
{
    const auto m = Matrix("feature_sets.tsv");
    // With equal sizes and each row's name looked up below, a helper without a row is noticed
    // unless another name occurs twice.
    ASSERT_EQ(m.size(), kSetHelpers.size());
    for (const auto& [helper, cells] : m) {
        ASSERT_EQ(kSetHelpers.count(helper), 1u) << helper;
        const auto& fn = kSetHelpers.at(helper);
        // Blank cells count too, which is why ReadTable has to keep an empty cell at the end of a
        // line.
        ASSERT_EQ(cells.size(), 20u) << helper;
        // Only "x" means that the model has the feature; a blank or other text means it does not.
        for (const auto& [code, cell] : cells)
            EXPECT_EQ(fn(kColumns.at(code)), cell == "x") << helper << " " << code;
        for (VRDDeviceID id : kUnknownIDs)
            EXPECT_FALSE(fn(id)) << helper;
    }
}

TEST(DeviceFeatures, CountsEveryModel)
{
    const auto m = Matrix("feature_counts.tsv");
    ASSERT_EQ(m.size(), kCountHelpers.size());
    for (const auto& [helper, cells] : m) {
        ASSERT_EQ(kCountHelpers.count(helper), 1u) << helper;
        const auto& fn = kCountHelpers.at(helper);
        // Cells go through Number, so large values such as memory offsets may be written in hex.
        for (const auto& [code, cell] : cells)
            EXPECT_EQ(long(fn(kColumns.at(code))), Number(cell)) << helper << " " << code;
        for (VRDDeviceID id : kUnknownIDs)
            EXPECT_EQ(fn(id), 0u) << helper;
    }
    // The unit is 8 MiB (0x800000 bytes) on each listed model. The frame memory tests below rely
    // on that figure.
    for (const auto& [code, id] : kColumns)
        EXPECT_EQ(GetFrameBufferUnitSize(id), 0x800000u) << code;
    EXPECT_EQ(GetFrameBufferUnitSize(DEVICE_ID_NOTFOUND), 0u);
}

TEST(DeviceFeatures, IndexTestsEveryModel)
{
    const auto m = Matrix("feature_index_counts.tsv");
    ASSERT_EQ(m.size(), kIndexHelpers.size());
    for (const auto& [helper, cells] : m) {
        ASSERT_EQ(kIndexHelpers.count(helper), 1u) << helper;
        const auto& fn = kIndexHelpers.at(helper);
        for (const auto& [code, cell] : cells) {
            // A cell is a count, not a flag: with 2, indices 0 and 1 must be true and 2 to 9
            // false.
            const long count = Number(cell);
            // This column has no entry in kColumns, where at() would throw, so its count is
            // checked against the unknown IDs.
            const bool unknownColumn = code == "other IDs";
            for (uint32_t i = 0; i < 10; ++i) {
                const bool expected = long(i) < count;
                if (unknownColumn) {
                    for (VRDDeviceID id : kUnknownIDs)
                        EXPECT_EQ(fn(id, i), expected) << helper << " unknown " << i;
                } else {
                    EXPECT_EQ(fn(kColumns.at(code), i), expected) << helper << " " << code << " " << i;
                }
            }
        }
    }
    // The serial-port test follows the port count exactly.
    for (const auto& [code, id] : kColumns)
        for (uint32_t p = 0; p < 4; ++p)
            EXPECT_EQ(DeviceHasSerialPort(id, p), p < GetNumSerialPorts(id)) << code;
}

TEST(DeviceFeatures, FormatAndWidgetTablesEveryModel)
{
    const auto rows = ReadTable("feature_lists.tsv");
    ASSERT_EQ(rows.size(), 21u);  // header + 20 models
    for (size_t i = 1; i < rows.size(); ++i) {
        const VRDDeviceID id = kColumns.at(rows[i][0]);
        const auto fbf = Ranges(rows[i][1]);
        const auto vf = Ranges(rows[i][2]);
        const auto wg = Ranges(rows[i][3]);
        // Sets make the membership tests below simple and drop numbers that a cell's ranges list
        // twice.
        const std::set<int> fbfSet(fbf.begin(), fbf.end()), vfSet(vf.begin(), vf.end()),
            wgSet(wg.begin(), wg.end());
        // Starts at -1 so that a value below the enumeration is probed as well; whatever the table
        // does not list must be refused.
        for (int f = -1; f <= 30; ++f)
            EXPECT_EQ(DeviceCanDoFrameBufferFormat(id, VRDFrameBufferFormat(f)), fbfSet.count(f) == 1)
                << rows[i][0] << " fbf " << f;
        for (int f = -1; f <= 130; ++f)
            EXPECT_EQ(DeviceCanDoVideoFormat(id, VRDVideoFormat(f)), vfSet.count(f) == 1)
                << rows[i][0] << " format " << f;
        for (int w = -1; w <= 100; ++w)
            EXPECT_EQ(DeviceCanDoWidget(id, VRDWidgetID(w)), wgSet.count(w) == 1) << rows[i][0] << " widget " << w;
    }
    for (VRDDeviceID id : kUnknownIDs) {
        EXPECT_FALSE(DeviceCanDoFrameBufferFormat(id, VRD_FBF_10BIT_YCBCR));
        EXPECT_FALSE(DeviceCanDoVideoFormat(id, VRD_FORMAT_1080i_5994));
        EXPECT_FALSE(DeviceCanDoWidget(id, VRD_WgtFrameBuffer1));
    }
}

// The analog, HDMI and converter counts follow the widgets a model has.
TEST(DeviceFeatures, CountsAgreeWithWidgets)
{
    for (const auto& [code, id] : kColumns) {
        // Answers 1 if the model has at least one of the listed widgets and 0 otherwise. The
        // widgets in a list are alternatives: a model with two of them is still expected to report
        // a count of 1.
        auto has = [&](std::initializer_list<int> ws) {
            for (int w : ws)
                if (DeviceCanDoWidget(id, VRDWidgetID(w)))
                    return 1u;
            return 0u;
        };
        EXPECT_EQ(GetNumAnalogVideoInputs(id), has({31})) << code;
        EXPECT_EQ(GetNumAnalogVideoOutputs(id), has({32})) << code;
        EXPECT_EQ(GetNumHDMIVideoInputs(id), has({34, 58, 92})) << code;
        EXPECT_EQ(GetNumHDMIVideoOutputs(id), has({35, 59, 93})) << code;
        EXPECT_EQ(GetNumUpDownConverters(id), has({36})) << code;
    }
}

TEST(DeviceFeatures, WidgetNames)
{
    EXPECT_EQ(WidgetIDToString(VRD_WgtFrameBuffer1), "FB1");
    EXPECT_EQ(WidgetIDToString(VRD_WgtWaterMarker2), "WaterMrkr1");
    EXPECT_EQ(WidgetIDToString(VRD_WgtDualLinkV2In4), "DLV2In4");
    EXPECT_EQ(WidgetIDToString(VRD_WgtHDMIOut1v2), "HDMIv2Out2");
    EXPECT_EQ(WidgetIDToString(VRD_Wgt425Mux4), "425Mux4");
    // No widget and a number outside the names share the same placeholder text.
    EXPECT_EQ(WidgetIDToString(VRD_WGT_NONE), "???");
    EXPECT_EQ(WidgetIDToString(VRDWidgetID(200)), "???");
}

namespace {

// Frame memory rules written out independently: units per frame and the
// divisor that counts frames.
const std::set<VRDDeviceID> kGroupA = {BOARD_ID_TOLVAN3, DEVICE_ID_VELMAR1, DEVICE_ID_RVI, BOARD_ID_RVI_DVI,
                                       BOARD_ID_RVI_T, DEVICE_ID_ONDRAEXPRESS, DEVICE_ID_VELMAR22,
                                       DEVICE_ID_VELMAR3G, DEVICE_ID_RVE_PLUS, DEVICE_ID_ONDRAXT, DEVICE_ID_PLINQ};

bool In(int v, std::initializer_list<int> list)
{
    for (int x : list)
        if (x == v)
            return true;
    return false;
}

// Gives the 8 MiB units reserved for one frame. Models in kGroupA depend on the geometry alone,
// while the others also depend on the format. For a model outside the group, geometry 16 takes 4
// units with format 0 and 8 with format 16.
uint32_t ExpectedUnits(VRDDeviceID id, int g, int f)
{
    if (kGroupA.count(id))
        return In(g, {8, 10, 11, 12, 13}) ? 2 : 1;
    if (g == 0)
        return In(f, {16, 21, 22}) ? 2 : 1;
    if (In(g, {4, 5, 8, 10, 11, 12, 13}))
        return f == 22 ? 4 : 2;
    if (g == 16)
        return In(f, {16, 21}) ? 8 : 4;
    if (g == 17)
        return In(f, {2, 3, 4, 6, 7, 15, 16, 21}) ? 8 : 4;
    return 1;
}

// Gives the number by which the available units are divided to count frames. It is not the same as
// ExpectedUnits: outside kGroupA, geometry 17 with format 0 reserves 4 units but divides by 8. For
// the combinations tested here the divisor is at least as large as the reserved units, which keeps
// the counted frames within memory.
uint32_t ExpectedDivisor(VRDDeviceID id, int g, int f)
{
    uint32_t d;
    if (kGroupA.count(id)) {
        d = In(g, {8, 10, 11, 12, 13}) ? 2 : 1;
    } else {
        if (In(g, {0, 16}))
            d = In(f, {16, 21, 22}) ? 2 : 1;
        else if (In(g, {4, 5, 8, 10, 11, 12, 13, 17}))
            d = f == 22 ? 4 : 2;
        else
            d = 1;
        // Applied on top of the format factor: geometry 16 with format 16 starts at 2 and ends at
        // 8, and geometry 17 with format 22 goes from 4 to 16.
        if (In(g, {16, 17}))
            d *= 4;
    }
    // 48-bit RGB takes at least two units per frame; the four-quadrant
    // geometries keep their divisor of 8, matching the 8 units reserved.
    if (f == 16 && d < 2)
        d = 2;
    return d;
}

// Frame units below the audio area: the eight 8 MiB blocks under the audio
// base that audio DMA reaches, or one per audio system without audio DMA.
uint32_t ExpectedFrameUnits(VRDDeviceID id)
{
    const uint32_t units = GetNumFrameBufferUnits(id);
    const uint32_t base = GetAudioMemoryOffset(id) / 0x800000u;
    // Without an audio offset there is nothing to set aside. Returning here also keeps the
    // unsigned subtraction below from wrapping under zero.
    if (base == 0)
        return units;
    const uint32_t blocks = DeviceCanDoAudioDMA(id) ? 8 : GetNumAudioSystems(id);
    // With the audio base at unit 111 and audio DMA, 111 - 8 leaves 103 units. With base 24, no
    // audio DMA and two audio systems, 22 remain. The subtraction needs base to be at least
    // blocks; min then caps the result for models whose memory ends below the audio area.
    return std::min(units, base - blocks);
}

}  // namespace

TEST(DeviceFeatures, FrameMemoryEveryModelGeometryAndFormat)
{
    // 20 models, 18 geometries and 26 formats make 9360 combinations, so each message names the
    // model, geometry and format.
    for (const auto& [code, id] : kColumns) {
        for (int g = 0; g < 18; ++g) {
            for (int f = 0; f < 26; ++f) {
                const auto geometry = VRDFrameGeometry(g);
                const auto format = VRDFrameBufferFormat(f);
                EXPECT_EQ(GetFrameBufferSize(id, geometry, format), ExpectedUnits(id, g, f) * 0x800000u)
                    << code << " g" << g << " f" << f;
                // 99 cannot be a real remainder, as the largest divisor is 16, so a call that
                // leaves the variable untouched fails the check.
                uint32_t remainder = 99;
                const uint32_t d = ExpectedDivisor(id, g, f);
                const uint32_t units = ExpectedFrameUnits(id);
                EXPECT_EQ(GetNumFrameBuffers(id, geometry, format, &remainder), units / d)
                    << code << " g" << g << " f" << f;
                EXPECT_EQ(remainder, units % d);
                // Two frames fewer than the full count. The result is signed because it goes below
                // zero when fewer than two frames fit.
                EXPECT_EQ(GetUsableFrameCount(id, geometry, format), int32_t(units / d) - 2);
                // A frame count never promises more memory than the model has.
                EXPECT_LE(uint64_t(GetNumFrameBuffers(id, geometry, format)) *
                              GetFrameBufferSize(id, geometry, format),
                          uint64_t(GetNumFrameBufferUnits(id)) * 0x800000u)
                    << code << " g" << g << " f" << f;
                // ... and no frame reaches the lowest block audio DMA can write:
                // the address the audio operations compute for the last system.
                if (DeviceCanDoAudioDMA(id)) {
                    // The sum is meant to wrap at 32 bits. 504 units of 8 MiB are 4 GiB less 64
                    // MiB, so adding them moves 8 units down: from unit 111 to unit 103. In 64
                    // bits the address would land far above the memory, and the check would prove
                    // nothing.
                    const uint32_t lowestAudio = GetAudioMemoryOffset(id) + (511u - 7u) * 0x800000u;
                    // Widened before multiplying, so that a large product cannot wrap and slip
                    // under the limit.
                    EXPECT_LE(uint64_t(GetNumFrameBuffers(id, geometry, format)) *
                                  GetFrameBufferSize(id, geometry, format),
                              uint64_t(lowestAudio))
                        << code << " g" << g << " f" << f;
                }
            }
        }
    }
    for (VRDDeviceID id : kUnknownIDs) {
        EXPECT_EQ(GetFrameBufferSize(id, VRD_FG_1920x1080, VRD_FBF_10BIT_YCBCR), 0u);
        EXPECT_EQ(GetNumFrameBuffers(id, VRD_FG_1920x1080, VRD_FBF_10BIT_YCBCR), 0u);
        // No frames at all, less the two held back.
        EXPECT_EQ(GetUsableFrameCount(id, VRD_FG_1920x1080, VRD_FBF_10BIT_YCBCR), -2);
    }
}

TEST(DeviceFeatures, FrameMemoryEdgeCases)
{
    uint32_t remainder = 0;
    // 111 units, of which the 8 below the audio base (unit 111) hold audio.
    EXPECT_EQ(GetNumFrameBuffers(DEVICE_ID_ONDRA4K, VRD_FG_4x1920x1080, VRD_FBF_10BIT_YCBCR, &remainder), 25u);
    // 103 units remain for frames; at 4 units each, 25 frames use 100 and leave 3.
    EXPECT_EQ(remainder, 3u);
    // The 25 frames counted above less 2.
    EXPECT_EQ(GetUsableFrameCount(DEVICE_ID_ONDRA4K, VRD_FG_4x1920x1080, VRD_FBF_10BIT_YCBCR), 23);
    // One unit per frame here, so the frame count equals the 103 units below the audio blocks.
    EXPECT_EQ(GetNumFrameBuffers(DEVICE_ID_TOLVAN4, VRD_FG_1920x1080, VRD_FBF_8BIT_YCBCR), 103u);
    // Audio base 24 units, whole memory; no audio DMA, two audio systems.
    EXPECT_EQ(GetNumFrameBuffers(DEVICE_ID_ONDRAXT, VRD_FG_1920x1080, VRD_FBF_8BIT_YCBCR), 22u);
    // Eight units of 8 MiB for a single frame.
    EXPECT_EQ(GetFrameBufferSize(DEVICE_ID_VELMAR88, VRD_FG_4x2048x1080, VRD_FBF_ARGB), 64u * 1024 * 1024);
    // Four-quadrant 48-bit RGB: 8 units per frame, so 111 units hold 13 frames.
    EXPECT_EQ(GetNumFrameBuffers(DEVICE_ID_VELMAR88, VRD_FG_4x2048x1080, VRD_FBF_48BIT_RGB), 13u);
    // An exception to the rule that unknown IDs have nothing: audio system 0 is reported even for
    // them.
    EXPECT_TRUE(DeviceHasAudioSystem(DEVICE_ID_NOTFOUND, 0));
    EXPECT_FALSE(DeviceCanDoCapture(DEVICE_ID_PLINQ));
    // This model plays but does not capture. It has no video inputs, yet it still has an audio
    // system.
    EXPECT_TRUE(DeviceCanDoPlayback(DEVICE_ID_PLINQ));
    EXPECT_EQ(GetNumVideoInputs(DEVICE_ID_PLINQ), 0u);
    EXPECT_TRUE(DeviceHasAudioSystem(DEVICE_ID_PLINQ, 0));
}
