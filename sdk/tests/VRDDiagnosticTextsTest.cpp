// Diagnostic texts: every enumeration's names and short texts as a table of
// cases (ends, shared values, values outside), record printers against their
// exact text, and the discovery dump over random packets.
#include <gtest/gtest.h>

#include "sdk/src/VRDDiagnosticTexts.h"
#include "sdk/src/VRDRecordPrinters.h"

#include <functional>
#include <random>
#include <cstring>
#include <sstream>

namespace {

// Compares diagnostic texts with exact strings. Each row of the case table pairs a converter with
// a value and the two strings it must give, and one loop runs every row with both settings of the
// flag. The record tests print into string streams, which collect the output of successive calls,
// so one expected string may cover several prints. The discovery test builds a packet by byte
// offset and then passes seeded random bytes to the same dump function. Each test makes its own
// data, so their order does not matter.
struct Case {
    const char* what;
    // The flag selects the result: false gives the enumerator name, true the short text.
    std::function<std::string(int32_t, bool)> fn;
    int32_t value;
    const char* name;
    const char* text;
};

}  // namespace

TEST(VRDDiagnosticTexts, EnumerationNamesAndShortTexts)
{
    const Case cases[] = {
        {"vidproc", VRDVideoProcessingModeString, 0, "VRD_VIDPROCMODE_MIX", "Mix"},
        {"vidproc", VRDVideoProcessingModeString, 4, "VRD_VIDPROCMODE_INVALID", "n/a"},
        {"vidproc", VRDVideoProcessingModeString, 5, "??", "??"},
        {"vidproc", VRDVideoProcessingModeString, -1, "??", "??"},
        {"output", VRDOutputDestinationString, 5, "VRD_OUTPUTDEST_HDMI_14", "HDMI 1.4"},
        {"output", VRDOutputDestinationString, 12, "VRD_OUTPUTDEST_SDI8", "SDI8"},
        {"output", VRDOutputDestinationString, 13, "VRD_OUTPUTDEST_DUALLINK3", "SDI3 DL"},
        {"output", VRDOutputDestinationString, 18, "VRD_OUTPUTDEST_DUALLINK8", "SDI8 DL"},
        {"output", VRDOutputDestinationString, 19, "", ""},
        {"reference", VRDReferenceSourceString, 0, "VRD_REFERENCE_EXTERNAL", "Reference In"},
        {"reference", VRDReferenceSourceString, 5, "VRD_REFERENCE_HDMI_INPUT", "HDMI In"},
        {"reference", VRDReferenceSourceString, 11, "VRD_REFERENCE_INPUT8", "Input 8"},
        {"reference", VRDReferenceSourceString, 12, "", ""},
        {"regwrite", VRDRegisterWriteModeString, 1, "VRD_REGWRITE_SYNCTOFRAME", "Sync To Frame"},
        {"regwrite", VRDRegisterWriteModeString, 3, "", ""},
        {"standard", VRDStandardString, 3, "VRD_STANDARD_625", "625i"},
        {"standard", VRDStandardString, 6, "", ""},
        {"standard2", VRDStandard2String, 5, "VRD_STANDARD2_2K", "2K"},
        {"standard2", VRDStandard2String, 8, "VRD_STANDARD2_UHD", "UHD"},
        {"standard2", VRDStandard2String, 11, "VRD_STANDARD2_4KHFR", "4K HFR"},
        {"standard2", VRDStandard2String, 12, "", ""},
        {"timecode", VRDTimecodeSourceString, 0, "VRD_TCSOURCE_DEFAULT", "Default"},
        {"timecode", VRDTimecodeSourceString, 8, "VRD_TCSOURCE_SDI8", "SDI8"},
        {"timecode", VRDTimecodeSourceString, 9, "VRD_TCSOURCE_SDI1_LTC", "SDI1-LTC"},
        {"timecode", VRDTimecodeSourceString, 18, "VRD_TCSOURCE_LTC2", "LTC2"},
        {"timecode", VRDTimecodeSourceString, 19, "", ""},
        {"task", VRDEveryFrameTaskModeString, 2, "VRD_OEM_TASKS", "OEM"},
        {"task", VRDEveryFrameTaskModeString, 3, "", ""},
        {"widget", VRDWidgetString, 7, "VRD_WgtLUT2", "LUT2"},
        {"widget", VRDWidgetString, 5, "VRD_WgtCSC2", "CSC2"},
        {"widget", VRDWidgetString, 11, "VRD_WgtSDIIn2", "SDIIn2"},
        {"widget", VRDWidgetString, -3, "", ""},
        {"ring", VRDRingflowStateString, 0, "VRD_RINGFLOW_STATE_DISABLED", "Disabled"},
        {"ring", VRDRingflowStateString, 6, "VRD_RINGFLOW_STATE_STARTING_AT_TIME", "StartingAtTime"},
        {"ring", VRDRingflowStateString, 7, "<invalid>", "<invalid>"},
    };
    for (const Case& c : cases) {
        // All rows share the two checks below, so a failure needs this label, such as "output 19",
        // to show which row it came from.
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value));
        EXPECT_EQ(c.fn(c.value, false), c.name);
        EXPECT_EQ(c.fn(c.value, true), c.text);
    }
}

TEST(VRDDiagnosticTexts, NamesWithoutShortForm)
{
    EXPECT_EQ(VRDDeviceIDName(0x10518400), "DEVICE_ID_TOLVAN4");
    EXPECT_EQ(VRDDeviceIDName(0x12345678), "Unknown Board ID");
    EXPECT_EQ(VRDDeviceTypeName(VRD_DEVICETYPE_VRD), "DEVICETYPE_VRD");
    EXPECT_EQ(VRDDeviceTypeName(7), "Unknown Device Type");
    EXPECT_EQ(VRDFrameGeometryName(0), "VRD_FG_1920x1080");
    EXPECT_EQ(VRDFrameGeometryName(17), "VRD_FG_4x2048x1080");
    // 17 is the last named geometry, and 18 gives an empty string, while an unknown standard or
    // board gives a phrase.
    EXPECT_EQ(VRDFrameGeometryName(18), "");
    EXPECT_EQ(VRDFrameRateName(1), "VRD_FRAMERATE_6000");
    EXPECT_EQ(VRDStandardName(4), "VRD_STANDARD_1080p");
    EXPECT_EQ(VRDStandardName(40), "Unknown Standard");
    // Two formats share the value 1, so the result joins both names with a slash.
    EXPECT_EQ(VRDVideoFormatName(1), "VRD_FORMAT_1080i_5000  /  VRD_FORMAT_1080psf_2500");
    EXPECT_EQ(VRDVideoFormatName(32), "VRD_FORMAT_525_5994");
    // 31 is a gap among the named values, directly below 32, and not a value past the end.
    EXPECT_EQ(VRDVideoFormatName(31), "");
    EXPECT_EQ(VRDRegisterName(0), "RegGlobalControl");
    // A virtual register by number on purpose: the texts name card registers only.
    EXPECT_EQ(VRDRegisterName(10044), "");
    EXPECT_FALSE(VRDModelName(0x10518400).empty());
}

TEST(VRDRecordPrinters, LabelledFields)
{
    std::ostringstream a;
    // Labels are padded on the left to 15 columns so that the colons line up: "bitsPerSample" has
    // 13 letters and gets two spaces.
    VRDPrint(a, VRDAudioPhysicalFormat{1, 48000, 16, 24});
    EXPECT_EQ(a.str(),
              "AudioPhysicalFormat:\n    boardNumber: 1\n     sampleRate: 48000\n    numChannels: 16\n"
              "  bitsPerSample: 24\n");

    VRDDeviceInfo info;
    info.name = "Tolvan4 - 0";
    info.deviceID = VRDDeviceID(0x10518400);
    info.slot = 0x1f;
    info.numVideoInputs = 4;
    std::ostringstream d;
    VRDPrint(d, info, VRD_DEVICETYPE_VRD);
    // The device dump is checked by fragments, so fields not looked for here can change without
    // breaking the test.
    EXPECT_NE(d.str().find("Device Info for 'Tolvan4 - 0'\n"), std::string::npos) << d.str();
    EXPECT_NE(d.str().find("                      Device ID: 0x10518400\n"), std::string::npos) << d.str();
    EXPECT_NE(d.str().find("DEVICETYPE_VRD"), std::string::npos);
    // The slot is padded to four upper-case hex digits: 0x1f becomes 0x001F.
    EXPECT_NE(d.str().find("PCI Slot: 0x001F"), std::string::npos) << d.str();

    std::ostringstream s;
    VRDPrintAudioSources(s, {VRDFourCC('i', 'a', 'e', 's'), VRDFourCC('i', 'a', 'd', 't'), VRDFourCC('i', 'a', 'l', 'g'),
                             VRDFourCC('i', 's', 'd', 'i'), VRDFourCC('n', 'o', 'i', 'n'), VRDFourCC('o', 'u', 't', ' '),
                             1234});
    EXPECT_EQ(s.str(), " AES ADAT Analog SDI None All ???");

    std::ostringstream g;
    VRDPrint(g, VRDFormatDescriptor{1080, 1920, 1280, 0});
    EXPECT_EQ(g.str(), "1080 lines, 1920 pixels/line, 1280 longwords/line, 1st video line=0\n");

    std::ostringstream t;
    // A default-constructed record counts as invalid and prints no numbers. Both prints go to one
    // stream, so the expected string has them back to back.
    VRDPrint(t, VRDThreeValues{});
    VRDPrint(t, VRDThreeValues{1, 0x20, 0xABCDEF});
    EXPECT_EQ(t.str(), "{invalid}{DBx00000001|LOx00000020|HIx00ABCDEF}");

    std::ostringstream st;
    VRDPrint(st, VRDSDIInputStatistics{3, 4, 1, 900, true, 0x89C90101});
    EXPECT_EQ(st.str(), "[CRCA=3 CRCB=4 unlk=1 frms=900 locked=Y VPID=0x89C90101]");

    std::ostringstream r;
    // By number on purpose: a register without a name prints as its number.
    VRDPrintRegisterValues(r, {{0, 5, 0xFFFFFFFF, 0}, {10044, 1, 0xFFFFFFFF, 0}});
    // The list form shows name and value only, without mask and shift. The single-record form
    // below shows all four.
    EXPECT_EQ(r.str(), "RegValues:2 [RegGlobalControl=0x5] [10044=0x1]\n");
    std::ostringstream one;
    // The fields are number, value, mask and shift. The value prints as stored, 0x3, and is not
    // shifted by 30 into the mask.
    VRDPrint(one, VRDRegisterInfo{1, 3, 0xC0000000, 30});
    EXPECT_EQ(one.str(), "RegCh1Control mask=0xC0000000 shift=30 value=0x3\n");

    VRDTransferRecord x{};
    // One segment means the transfer is not segmented, so the printer writes "n/a" and leaves out
    // the pitches.
    x.segmentCount = 1;
    std::ostringstream seg;
    VRDPrintSegments(seg, x);
    x.segmentCount = 4;
    x.segmentActiveBytesPerRow = 7680;
    x.segmentHostPitch = 15360;
    x.segmentDevicePitch = 7680;
    seg << "|";
    VRDPrintSegments(seg, x);
    EXPECT_EQ(seg.str(), "segs=n/a|segs=4 numActBPR=7680 segHostPitc=15360 segDevPitc=7680");

    // Zeroing the record is what makes bufLvl=0 and frms=0 predictable in the text below.
    VRDTransferStatusRecord xs{};
    xs.state = 5;
    xs.transferFrame = 12;
    xs.framesDropped = 2;
    std::ostringstream xst;
    VRDPrint(xst, xs);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(xst.str().rfind("state=Running xferFrm=12 bufLvl=0 frms=0 drops=2", 0), 0u) << xst.str();
    EXPECT_NE(xst.str().find(" frmTime="), std::string::npos);
}

TEST(VRDRecordPrinters, DiscoveryDumpReadsOnlyWhatArrived)
{
    // The packet has a 12-byte header, a 4-byte board count and one 76-byte board record. The
    // length field set to 80 below covers the last two: 4 + 76.
    std::vector<uint8_t> p(12 + 4 + 76, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&p[at], &v, 4); };
    put(0, 2);
    put(4, 1);
    put(8, 80);
    put(12, 1);
    put(16, 0);
    put(20, 3);
    put(24, 0x10518400);
    // The seven letters are copied without a terminator; the zero fill of the vector ends the
    // description.
    std::memcpy(&p[28], "Tolvan4", 7);
    const std::string dump = VRDDiscoveryPacketDump(p.data(), p.size());
    EXPECT_EQ(dump.rfind("Discovery Packet Dump\nProtocol Version = 2\npktType = 1\ndataLength = 80\nPayload:\n[", 0),
              0u);
    EXPECT_NE(dump.find("numBoards: 1\nBoard[0]: boardNumber = 0, boardType = 3, boardID = 0x10518400\tDesc: [Tolvan4]\n"),
              std::string::npos)
        << dump;
    // A board count far beyond the bytes, and random packets: never a read
    // past the buffer (AddressSanitizer).
    put(12, 1000000);
    // The count now claims 1000000 boards, but the bytes hold one record, so no second board may
    // be listed.
    EXPECT_EQ(VRDDiscoveryPacketDump(p.data(), p.size()).find("Board[1]"), std::string::npos);
    // The fixed seed repeats the same packets in every run, so a failing round can be reproduced.
    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        // Lengths run from 0 to 199, which includes empty buffers and ones shorter than the
        // 12-byte header.
        std::vector<uint8_t> r(rng() % 200);
        for (auto& b : r) b = uint8_t(rng());
        // A random word is hardly ever 1, so about half the buffers that reach byte 8 get packet
        // type 1, as in the packet above. The size check keeps this copy inside the buffer.
        if (r.size() >= 8 && rng() % 2) {
            const uint32_t one = 1;
            std::memcpy(&r[4], &one, 4);
        }
        const std::string t = VRDDiscoveryPacketDump(r.data(), r.size());
        EXPECT_EQ(t.rfind("Discovery Packet Dump\n", 0), 0u);
    }
    EXPECT_NE(VRDDiscoveryPacketDump(nullptr, 0).find("short"), std::string::npos);
}
