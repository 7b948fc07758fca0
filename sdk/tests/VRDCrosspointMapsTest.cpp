// Crosspoint names, select fields and the eight maps, row by row against the
// tables in tests/data.
#include "sdk/src/VRDCrosspointMaps.h"
#include "sdk/tests/TestData.h"

#include <gtest/gtest.h>

using testdata::Number;
using testdata::ReadTable;

namespace {

// Compares the crosspoint lookups with expectation tables in both directions: ID to name, select
// field and widget, and back again. Each table row is turned into an ID and expected values, with
// a dash standing for "none", and ParseField builds the expected select field from its cell. The
// row tests also compare map sizes with fixed totals, so an entry missing from the table shows up
// as well. The remaining tests cover what single rows cannot show: aliases, inputs shared by
// widgets, and lookups that must fail.
VRDSelectField ParseField(const std::string& cell)
{
    if (cell == "-")
        return {0, 0, 0, 0};
    VRDSelectField f = {0, 0, 0, 0};
    const size_t a = cell.find(',');
    const size_t b = cell.find(',', a + 1);
    f.registerNumber = uint32_t(Number(cell.substr(0, a)));
    // The cell holds register, mask and shift: in "5,0xff,8" the commas are at 1 and 6, so the
    // mask is the 4 characters from 2. stoul is used because a mask such as 0xffffffff does not
    // fit a 32-bit long, where Number would clamp it.
    f.registerMask = uint32_t(std::stoul(cell.substr(a + 1, b - a - 1), nullptr, 0));
    f.registerShift = uint32_t(Number(cell.substr(b + 1)));
    return f;
}

}  // namespace

TEST(Crosspoints, InputTableRowByRow)
{
    const auto rows = ReadTable("input_crosspoints.tsv");
    // A missing table reads as no rows, and the loop below would then pass without checking
    // anything.
    ASSERT_EQ(rows.size(), 134u);
    const VRDCrosspointNameMaps& maps = GetCrosspointNameMaps();
    EXPECT_TRUE(CrosspointNameMapsReady);
    size_t named = 0, withWidget = 0;
    for (const auto& r : rows) {
        const auto id = VRDInputCrosspointID(Number(r[0]));
        EXPECT_EQ(InputCrosspointIDToString(id, false), r[1]);
        EXPECT_EQ(InputCrosspointIDToString(id, true), r[2]);
        EXPECT_EQ(GetInputCrosspointMapName(id), r[3] == "-" ? "" : r[3]) << r[0];
        const VRDSelectField want = ParseField(r[4]);
        const VRDSelectField got = GetInputCrosspointSelectField(id);
        EXPECT_EQ(got.registerNumber, want.registerNumber) << r[0];
        EXPECT_EQ(got.registerMask, want.registerMask) << r[0];
        EXPECT_EQ(got.registerShift, want.registerShift) << r[0];
        // The value has to be 0 for the way back to work: the reverse lookup refuses a field with
        // a value set.
        EXPECT_EQ(got.value, 0u) << r[0];
        // Field to input: every input with a field of its own comes back.
        const VRDInputCrosspointID back = GetInputCrosspointForSelectField(want);
        // The way back is not one to one. An ID without a field and the update register give the
        // invalid ID, and two inputs come back as another input that has the same field.
        if (want.registerNumber == 0 || id == VRD_XptUpdateRegister)
            EXPECT_EQ(back, VRD_INPUT_CROSSPOINT_INVALID) << r[0];
        else if (id == VRD_XptHDMIOutQ1Input)
            EXPECT_EQ(back, VRD_XptHDMIOutInput);
        else if (id == VRD_XptCompressionModInput)
            EXPECT_EQ(back, VRD_XptConversionModInput);
        else
            EXPECT_EQ(back, id) << r[0];
        const auto w = maps.inputToWidget.find(id);
        if (r[5] == "-") {
            EXPECT_TRUE(w == maps.inputToWidget.end()) << r[0];
        } else {
            // This must stop the test, since the next line dereferences the iterator.
            ASSERT_TRUE(w != maps.inputToWidget.end()) << r[0];
            EXPECT_EQ(long(w->second), Number(r[5])) << r[0];
            ++withWidget;
        }
        if (r[3] != "-")
            ++named;
    }
    // Rows counted in the table and entries in the map must reach the same total, so the map
    // cannot hold extra entries that no row mentions.
    EXPECT_EQ(named, 118u);
    EXPECT_EQ(maps.inputToName.size(), 118u);
    EXPECT_EQ(withWidget, 126u);
    EXPECT_EQ(maps.inputToWidget.size(), 126u);
    EXPECT_EQ(InputCrosspointIDToString(VRDInputCrosspointID(0), true), "");
    EXPECT_EQ(InputCrosspointIDToString(VRDInputCrosspointID(134), false), "");
}

TEST(Crosspoints, OutputTableRowByRow)
{
    const auto rows = ReadTable("output_crosspoints.tsv");
    ASSERT_EQ(rows.size(), 161u);
    const VRDCrosspointNameMaps& maps = GetCrosspointNameMaps();
    for (const auto& r : rows) {
        const auto id = VRDCrosspointID(Number(r[0]));
        EXPECT_EQ(OutputCrosspointIDToString(id, false), r[1]);
        EXPECT_EQ(OutputCrosspointIDToString(id, true), r[2]);
        EXPECT_EQ(GetOutputCrosspointMapName(id), r[3] == "-" ? "" : r[3]) << r[0];
        // A dash in the widget column makes 98 the expected number.
        EXPECT_EQ(long(WidgetOfOutputCrosspoint(id)), r[4] == "-" ? 98 : Number(r[4])) << r[0];
    }
    EXPECT_EQ(maps.outputToName.size(), 148u);
    EXPECT_EQ(maps.outputToWidget.size(), 153u);
    EXPECT_EQ(maps.widgetToOutputs.size(), 153u);
    EXPECT_EQ(OutputCrosspointIDToString(VRDCrosspointID(3), true), "");
    // IDs without a widget, among them gaps inside the number range and values past its end.
    for (int none : {0, 6, 12, 24, 25, 34, 162, 255})
        EXPECT_EQ(WidgetOfOutputCrosspoint(VRDCrosspointID(none)), VRD_WGT_NONE) << none;
}

TEST(Crosspoints, LowerCaseNamesAndAliases)
{
    const VRDCrosspointNameMaps& maps = GetCrosspointNameMaps();
    size_t inputAliases = 0, outputAliases = 0;
    for (const auto& r : ReadTable("crosspoint_aliases.tsv")) {
        if (r[0] == "input") {
            // The count is asserted first because at() throws when the name is absent.
            ASSERT_EQ(maps.nameToInput.count(r[1]), 1u) << r[1];
            EXPECT_EQ(long(maps.nameToInput.at(r[1])), Number(r[2])) << r[1];
            ++inputAliases;
        } else {
            ASSERT_EQ(maps.nameToOutput.count(r[1]), 1u) << r[1];
            EXPECT_EQ(long(maps.nameToOutput.at(r[1])), Number(r[2])) << r[1];
            ++outputAliases;
        }
    }
    EXPECT_EQ(inputAliases, 29u);
    EXPECT_EQ(outputAliases, 72u);
    // Every short name is found in lower case, and no alias hides one.
    for (const auto& [id, name] : maps.inputToName)
        EXPECT_EQ(maps.nameToInput.at(ToLowerCopy(name)), id) << name;
    for (const auto& [id, name] : maps.outputToName)
        EXPECT_EQ(maps.nameToOutput.at(ToLowerCopy(name)), id) << name;
    // Short names and aliases were each found above, so a size equal to their sum means that no
    // alias has the same spelling as a short name.
    EXPECT_EQ(maps.nameToInput.size(), 118u + 29u);
    EXPECT_EQ(maps.nameToOutput.size(), 148u + 72u);
    EXPECT_EQ(maps.nameToInput.at("sdiout1ds2"), VRD_XptSDIOut1InputDS2);
    EXPECT_EQ(maps.nameToInput.at("sdiout1ds"), VRD_XptSDIOut1InputDS2);
    EXPECT_EQ(ToLowerCopy("HDMIOutQ1 AB"), "hdmioutq1 ab");
}

TEST(Crosspoints, WidgetMembership)
{
    VRDInputCrosspointIDSet inputs;
    ASSERT_TRUE(InputCrosspointsOfWidget(VRD_WgtSDIOut1, inputs));
    EXPECT_EQ(inputs, VRDInputCrosspointIDSet({VRD_XptSDIOut1Input}));
    // The same set is passed again without clearing it. The exact comparisons show that each call
    // replaces the old content instead of adding to it.
    ASSERT_TRUE(InputCrosspointsOfWidget(VRD_Wgt3GSDIOut1, inputs));
    EXPECT_EQ(inputs, VRDInputCrosspointIDSet({VRD_XptSDIOut1InputDS2, VRD_XptSDIOut1Input}));
    ASSERT_TRUE(InputCrosspointsOfWidget(VRD_WgtSDIMonOut1, inputs));
    EXPECT_EQ(inputs, VRDInputCrosspointIDSet({VRD_XptSDIOut5Input}));
    ASSERT_TRUE(InputCrosspointsOfWidget(VRD_WgtMixer1, inputs));
    EXPECT_EQ(inputs.size(), 4u);
    EXPECT_FALSE(InputCrosspointsOfWidget(VRD_WgtGenLock, inputs));
    // The set held four inputs from the mixer call, so a failed lookup must empty it too.
    EXPECT_TRUE(inputs.empty());
    // Five more than inputToWidget has, which keeps one widget for each input.
    // VRD_XptSDIOut1Input, for example, is found above under both VRD_WgtSDIOut1 and
    // VRD_Wgt3GSDIOut1.
    EXPECT_EQ(GetCrosspointNameMaps().widgetToInputs.size(), 126u + 5u);
}

TEST(Crosspoints, SelectFieldEdgeCases)
{
    EXPECT_EQ(GetInputCrosspointForSelectField(GetInputCrosspointSelectField(VRD_XptHDMIOutQ1Input)),
              VRD_XptHDMIOutInput);
    EXPECT_EQ(GetInputCrosspointForSelectField(GetInputCrosspointSelectField(VRD_XptCompressionModInput)),
              VRD_XptConversionModInput);
    VRDSelectField f = GetInputCrosspointSelectField(VRD_XptSDIOut1Input);
    // Register, mask and shift still match the input; the value alone makes the lookup fail.
    f.value = 1;
    EXPECT_EQ(GetInputCrosspointForSelectField(f), VRD_INPUT_CROSSPOINT_INVALID);
    EXPECT_EQ(GetInputCrosspointForSelectField({136, 0xff000000, 24, 0}), VRD_INPUT_CROSSPOINT_INVALID);
    EXPECT_EQ(GetInputCrosspointForSelectField({0, 0, 0, 0}), VRD_INPUT_CROSSPOINT_INVALID);
    // This ID does have a field, covering the full register, although the reverse lookup does not
    // give the ID back.
    const VRDSelectField update = GetInputCrosspointSelectField(VRD_XptUpdateRegister);
    EXPECT_EQ(update.registerNumber, 21u);
    EXPECT_EQ(update.registerMask, 0xffffffffu);
    for (int id : {-1, 41, 42, 43, 44, 0, 200}) {
        const VRDSelectField z = GetInputCrosspointSelectField(VRDInputCrosspointID(id));
        // The OR of the four members is 0 only if each of them is 0, so one check covers the whole
        // field.
        EXPECT_EQ(z.registerNumber | z.registerMask | z.registerShift | z.value, 0u) << id;
    }
}
