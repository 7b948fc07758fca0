// Short display texts are one table per enumeration, indexed by value; the
// enumerator names come from the name tables, so a value that two names share
// shows both.
#include "sdk/src/VRDDiagnosticTexts.h"

#include "sdk/include/VRDEnums.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDDiagnosticTables.h"

#include <cstddef>

namespace {

// Pick checks a value against the single count and then reads either array, so both arrays need at
// least that many entries, in the same order.
struct ShortTable {
    const char* const* names;  // enumerator names, by value
    const char* const* texts;  // display texts, by value
    int32_t count;
};

// Taking the array by reference lets the compiler deduce its length. A plain pointer is rejected
// at compile time rather than giving a wrong count.
template <size_t N>
constexpr int32_t CountOf(const char* const (&)[N]) { return int32_t(N); }

// Uses the value directly as an index, so a table needs an entry for each value from 0 to count -
// 1, without gaps.
std::string Pick(const ShortTable& t, int32_t value, bool shortForm, const char* outside = "")
{
    // The value is signed, so negative numbers have to be refused as well as those at or above the
    // count.
    if (value < 0 || value >= t.count)
        return outside;
    return shortForm ? t.texts[value] : t.names[value];
}

// Joins every name a table gives the value ("A  /  B"); `outside` when none.
std::string Named(const VRDNamedValue* table, size_t count, int64_t value, const char* outside = "")
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        // The scan goes on after a match, because several rows may carry the same value and all
        // their names belong in the text.
        if (table[i].value != value)
            continue;
        // The separator goes in only once a name is present, so a single match stays bare and two
        // matches give "A  /  B".
        if (!text.empty())
            text += "  /  ";
        text += table[i].name;
    }
    return text.empty() ? outside : text;
}

// The display text of a value from a named table with a text per value.
std::string NamedOrShort(const VRDNamedValue* table, size_t count, const char* const* texts, int32_t textCount,
                         int32_t value, bool shortForm)
{
    // The text count limits the long form too: a value at or beyond it gives an empty string even
    // if the named table has a row for it.
    if (value < 0 || value >= textCount)
        return "";
    return shortForm ? texts[value] : Named(table, count, value);
}

// The index is the enumerator's value. CountOf is taken from the texts array, so a new mode needs
// an entry in both arrays.
const char* const kVidProcNames[] = {"VRD_VIDPROCMODE_MIX", "VRD_VIDPROCMODE_HWIPE", "VRD_VIDPROCMODE_VWIPE",
                                     "VRD_VIDPROCMODE_KEY", "VRD_VIDPROCMODE_INVALID"};
const char* const kVidProcTexts[] = {"Mix", "HWipe", "VWipe", "Key", "n/a"};

// The order follows the values, not the connector numbers: SDI1 and SDI2 are at 0 and 2, SDI3 to
// SDI8 at 7 to 12, and the DUALLINK entries at 4, 6 and 13 to 18.
const char* const kOutputNames[] = {
    "VRD_OUTPUTDEST_SDI1", "VRD_OUTPUTDEST_ANALOG", "VRD_OUTPUTDEST_SDI2", "VRD_OUTPUTDEST_HDMI",
    "VRD_OUTPUTDEST_DUALLINK1", "VRD_OUTPUTDEST_HDMI_14", "VRD_OUTPUTDEST_DUALLINK2", "VRD_OUTPUTDEST_SDI3",
    "VRD_OUTPUTDEST_SDI4", "VRD_OUTPUTDEST_SDI5", "VRD_OUTPUTDEST_SDI6", "VRD_OUTPUTDEST_SDI7",
    "VRD_OUTPUTDEST_SDI8", "VRD_OUTPUTDEST_DUALLINK3", "VRD_OUTPUTDEST_DUALLINK4", "VRD_OUTPUTDEST_DUALLINK5",
    "VRD_OUTPUTDEST_DUALLINK6", "VRD_OUTPUTDEST_DUALLINK7", "VRD_OUTPUTDEST_DUALLINK8"};
const char* const kOutputTexts[] = {"SDI 1", "Analog", "SDI 2", "HDMI", "SDI1 DL", "HDMI 1.4", "SDI2 DL",
                                    "SDI3", "SDI4", "SDI5", "SDI6", "SDI7", "SDI8", "SDI3 DL", "SDI4 DL",
                                    "SDI5 DL", "SDI6 DL", "SDI7 DL", "SDI8 DL"};

// The inputs aren't consecutive: Input 2 is at index 2 but Input 3 is at index 6, after Free Run,
// Analog In and HDMI In. An input number can't be used as the index.
const char* const kReferenceTexts[] = {"Reference In", "Input 1", "Input 2", "Free Run", "Analog In", "HDMI In",
                                       "Input 3", "Input 4", "Input 5", "Input 6", "Input 7", "Input 8"};

const char* const kRegWriteNames[] = {"VRD_REGWRITE_SYNCTOFIELD", "VRD_REGWRITE_SYNCTOFRAME",
                                      "VRD_REGWRITE_IMMEDIATE"};
const char* const kRegWriteTexts[] = {"Sync To Field", "Sync To Frame", "Immediate"};

// Shared by VRDStandardString, which uses the first six entries, and VRDStandard2String, which
// uses all twelve. Changing one of the first six alters both functions.
const char* const kStandardTexts[] = {"1080i", "720p", "525i", "625i", "1080p", "2K",
                                      "2K1080p", "2K1080i", "UHD", "4K", "UHD HFR", "4K HFR"};
const char* const kStandard2Names[] = {
    "VRD_STANDARD2_1080", "VRD_STANDARD2_720", "VRD_STANDARD2_525", "VRD_STANDARD2_625",
    "VRD_STANDARD2_1080p", "VRD_STANDARD2_2K", "VRD_STANDARD2_2K1080p", "VRD_STANDARD2_2K1080i",
    "VRD_STANDARD2_UHD", "VRD_STANDARD2_4K", "VRD_STANDARD2_UHDHFR", "VRD_STANDARD2_4KHFR"};

// Entries 1 to 8 and 9 to 16 run in parallel, so an SDI source's LTC entry is 8 further on: SDI3
// is 3 and SDI3_LTC is 11.
const char* const kTimecodeNames[] = {
    "VRD_TCSOURCE_DEFAULT", "VRD_TCSOURCE_SDI1", "VRD_TCSOURCE_SDI2", "VRD_TCSOURCE_SDI3",
    "VRD_TCSOURCE_SDI4", "VRD_TCSOURCE_SDI5", "VRD_TCSOURCE_SDI6", "VRD_TCSOURCE_SDI7",
    "VRD_TCSOURCE_SDI8", "VRD_TCSOURCE_SDI1_LTC", "VRD_TCSOURCE_SDI2_LTC", "VRD_TCSOURCE_SDI3_LTC",
    "VRD_TCSOURCE_SDI4_LTC", "VRD_TCSOURCE_SDI5_LTC", "VRD_TCSOURCE_SDI6_LTC", "VRD_TCSOURCE_SDI7_LTC",
    "VRD_TCSOURCE_SDI8_LTC", "VRD_TCSOURCE_LTC1", "VRD_TCSOURCE_LTC2"};
const char* const kTimecodeTexts[] = {"Default", "SDI1", "SDI2", "SDI3", "SDI4", "SDI5", "SDI6",
                                      "SDI7", "SDI8", "SDI1-LTC", "SDI2-LTC", "SDI3-LTC", "SDI4-LTC",
                                      "SDI5-LTC", "SDI6-LTC", "SDI7-LTC", "SDI8-LTC", "LTC1", "LTC2"};

const char* const kTaskTexts[] = {"Disabled", "Standard", "OEM"};

const char* const kRingNames[] = {"VRD_RINGFLOW_STATE_DISABLED", "VRD_RINGFLOW_STATE_INITIALIZING",
                                  "VRD_RINGFLOW_STATE_STARTING", "VRD_RINGFLOW_STATE_PAUSED",
                                  "VRD_RINGFLOW_STATE_STOPPING", "VRD_RINGFLOW_STATE_RUNNING",
                                  "VRD_RINGFLOW_STATE_STARTING_AT_TIME"};
const char* const kRingTexts[] = {"Disabled", "Initializing", "Starting", "Paused",
                                  "Stopping", "Running", "StartingAtTime"};

}  // namespace

std::string VRDVideoProcessingModeString(int32_t value, bool shortForm)
{
    return Pick({kVidProcNames, kVidProcTexts, CountOf(kVidProcTexts)}, value, shortForm, "??");
}

std::string VRDOutputDestinationString(int32_t value, bool shortForm)
{
    return Pick({kOutputNames, kOutputTexts, CountOf(kOutputTexts)}, value, shortForm);
}

// The long form searches the named table while the short form indexes kReferenceTexts, so the two
// forms rely on separate tables agreeing about each value.
std::string VRDReferenceSourceString(int32_t value, bool shortForm)
{
    return NamedOrShort(kReferenceSourceNames, kReferenceSourceNamesCount, kReferenceTexts,
                        CountOf(kReferenceTexts), value, shortForm);
}

std::string VRDRegisterWriteModeString(int32_t value, bool shortForm)
{
    return Pick({kRegWriteNames, kRegWriteTexts, CountOf(kRegWriteTexts)}, value, shortForm);
}

std::string VRDStandardString(int32_t value, bool shortForm)
{
    // The limit is the last enumerator, not the length of kStandardTexts, which also holds the
    // second-generation entries. So 6 gives an empty text here but "2K1080p" from
    // VRDStandard2String.
    if (value < 0 || value > VRD_STANDARD_2K)
        return "";
    return shortForm ? kStandardTexts[value] : Named(kStandardNames, kStandardNamesCount, value);
}

std::string VRDStandard2String(int32_t value, bool shortForm)
{
    return Pick({kStandard2Names, kStandardTexts, CountOf(kStandardTexts)}, value, shortForm);
}

std::string VRDTimecodeSourceString(int32_t value, bool shortForm)
{
    return Pick({kTimecodeNames, kTimecodeTexts, CountOf(kTimecodeTexts)}, value, shortForm);
}

std::string VRDEveryFrameTaskModeString(int32_t value, bool shortForm)
{
    return NamedOrShort(kEveryFrameTaskModeNames, kEveryFrameTaskModeNamesCount, kTaskTexts, CountOf(kTaskTexts),
                        value, shortForm);
}

std::string VRDWidgetString(int32_t value, bool shortForm)
{
    // The name is looked up even for the short form, because it doubles as the validity test: a
    // value missing from kWidgetNames gives an empty text and never reaches WidgetIDToString.
    const std::string name = Named(kWidgetNames, kWidgetNamesCount, value);
    if (name.empty() || !shortForm)
        return name;
    return WidgetIDToString(VRDWidgetID(value));
}

// Pick refuses negative values too, so they also read "<invalid>".
std::string VRDRingflowStateString(int32_t value, bool shortForm)
{
    return Pick({kRingNames, kRingTexts, CountOf(kRingTexts)}, value, shortForm, "<invalid>");
}

// Gives the enumerator's name from the diagnostic table, whereas VRDModelName gives the display
// name from DeviceIDToString. The two lookups use different tables and different texts for an
// unknown ID.
std::string VRDDeviceIDName(int32_t value)
{
    return Named(kDeviceIdNames, kDeviceIdNamesCount, value, "Unknown Board ID");
}

std::string VRDModelName(int32_t value) { return DeviceIDToString(VRDDeviceID(value), true); }

std::string VRDDeviceTypeName(int32_t value)
{
    return value == VRD_DEVICETYPE_VRD ? "DEVICETYPE_VRD" : "Unknown Device Type";
}

std::string VRDFrameGeometryName(int32_t value)
{
    return Named(kFrameGeometryNames, kFrameGeometryNamesCount, value);
}

std::string VRDFrameRateName(int32_t value) { return Named(kFrameRateNames, kFrameRateNamesCount, value); }

// Unlike VRDStandardString, this has no range check of its own: whatever kStandardNames lists is
// named, and a miss gives a visible text instead of an empty one.
std::string VRDStandardName(int32_t value)
{
    return Named(kStandardNames, kStandardNamesCount, value, "Unknown Standard");
}

std::string VRDVideoFormatName(int32_t value) { return Named(kVideoFormatNames, kVideoFormatNamesCount, value); }

// The unsigned number widens to 64 bits without a sign change, so register numbers above
// 0x7FFFFFFF still compare correctly.
std::string VRDRegisterName(uint32_t number) { return Named(kRegisterNames, kRegisterNamesCount, number); }
