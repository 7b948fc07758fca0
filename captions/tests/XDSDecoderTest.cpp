// XDS packets of every kind the decoder knows give their texts under log
// bit 1 and nothing without it.
#include "captions/CVRDCaptionDecoder608.h"
#include "captions/CVRDXDSDecodeChannel608.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{
// One row of the packet table: a header pair (startCode, type), the data bytes that follow it and
// the text that the end pair must produce. Decode feeds the first parts to the decoder, and
// PacketTexts compares the last.
struct Packet
{
    const char* name;
    // Odd code that starts a class; the even code one higher continues it. The class number is
    // (startCode + 1) / 2, so 0x05 gives class 3 and 0x0D gives class 7.
    uint8_t startCode;
    uint8_t type;
    std::vector<uint8_t> data;  // padded with 0 to pairs
    // A line that starts with ':' gets the "## <name>" prefix before the comparison. One that
    // starts with a blank continues the text of the line above and is compared as it stands.
    std::vector<std::string> lines;  // expected, after "## <name>"
};

// Plays one whole packet on field 2 and returns only what the end pair logs. The decoder keeps its
// state between calls, so a packet can depend on one sent earlier.
std::string Decode(CVRDXDSDecodeChannel608& xds, const Packet& p)
{
    // The stream lives only as long as this call, so every call has to set its own before it feeds
    // the decoder.
    std::ostringstream log;
    xds.SetLogStream(&log);
    xds.SetLogMask(0x2);
    xds.DecodeXDSData(p.startCode, p.type, 2);
    // Goes through the data two bytes at a time, with 0 as the partner of an odd last byte: "ABC"
    // is sent as 0x41 0x42, then 0x43 0x00.
    for (size_t i = 0; i < p.data.size(); i += 2)
        xds.DecodeXDSData(p.data[i], i + 1 < p.data.size() ? p.data[i + 1] : 0, 2);
    // Drops the trace lines of the header and data pairs, so that the result starts with the line
    // of the end pair.
    log.str("");
    // The byte after 0x0F is the checksum place of the end pair. It is 0x55 for each packet here,
    // so the expected texts do not depend on a matching sum.
    xds.DecodeXDSData(0x0F, 0x55, 2);
    return log.str();
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
}  // namespace

// Compares the complete end-of-packet text, so an extra line fails as well as a missing or changed
// one.
TEST(XDSDecoder, PacketTexts)
{
    // Most numbers carry bit 6 (0x40), which the decoded value leaves out: 0x40 | 30 reads as 30.
    // Low parts come first: minutes 30 and hours 1 give 01:30, and channel bytes 3 and 1 give 3 +
    // 1 * 64 = 67. The year counts from 1990, so 30 gives 2020. Bit 5 is a flag in some bytes,
    // such as Field 2 in 0x40 | 0x20 | 21 or DST in the time zone. The signal ID is printed last
    // byte first.
    const std::vector<Packet> packets = {
        {"ProgramID", 0x01, 0x01, {0x40 | 30, 0x40 | 12, 0x40 | 15, 0x40 | 7}, {":      Program ID = 7/15 0C:1E"}},
        {"Length", 0x01, 0x02, {0x40 | 30, 0x40 | 1, 0x40 | 5, 0x40 | 0, 0x40 | 9, 0},
         {":      Program Length = 01:30", "      Elapsed Time = 00:05:09"}},
        {"LengthFour", 0x01, 0x02, {0x40 | 30, 0x40 | 1, 0x40 | 5, 0x40 | 0},
         {":      Program Length = 01:30", "      Elapsed Time = 00:05"}},
        {"ProgramName", 0x01, 0x03, Bytes("ABC"), {":      Program Name = ABC"}},
        {"ProgramType", 0x01, 0x04, {0x20, 0x2B}, {":      Program Type[0] = 0x20", ":      Program Type[1] = 0x2B"}},
        {"AdvisoryUS", 0x01, 0x05, {0x48, 0x44},
         {":      Content Advisory = US TV Parental Guidelines: TV-PG ()"}},
        {"AdvisoryMPA", 0x01, 0x05, {0x43, 0x40}, {":      Content Advisory = MPA: PG-13"}},
        {"AdvisoryCanadianEnglish", 0x01, 0x05, {0x58, 0x43}, {":      Content Advisory = Canadian English Language Rating: G - General"}},
        {"AdvisoryCanadianFrench", 0x01, 0x05, {0x78, 0x44}, {":      Content Advisory = Canadian French Language Rating: 16 ans+"}},
        {"AdvisoryReserved", 0x01, 0x05, {0x58, 0x4C}, {":      Content Advisory = Reserved: Not defined"}},
        {"Audio", 0x01, 0x06, {0x49, 0x7F}, {":      Audio Services = 0x09 0x3F"}},
        {"Captions", 0x01, 0x07, {0x40, 0x45}, {":      Captioning Service[0] = 0x00", ":      Captioning Service[1] = 0x05"}},
        {"Copy", 0x01, 0x08, {0x41, 0x42}, {":      Copy and Redistribution = 0x01 0x02"}},
        {"Composite1", 0x01, 0x0C, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 30, 1, 0x40 | 5, 0x40 | 2, 'T', 'V'},
         {":      Composite Packet #1 = ", "      Program Type:     0x01 02 03 04 05", "      Content Advisory: 0x46",
          "      Length:  1:30", "      Elapsed: 2:5", "      Title: TV"}},
        {"Composite1NoTitle", 0x01, 0x0C, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A},
         {":      Composite Packet #1 = ", "      Program Type:     0x01 02 03 04 05", "      Content Advisory: 0x46",
          "      Length:  72:71", "      Elapsed: 10:9", "      Title: "}},
        {"Composite2", 0x01, 0x0D,
         {0x40 | 30, 0x40 | 20, 0x40 | 15, 0x40 | 7, 0x41, 0x42, 0x43, 0x44, 'W', 'A', 'B', 'C', 0x45, 0x46, 'N', 'E', 'T'},
         {":      Composite Packet #2 = ", "      Program Start:    7/15 20:30", "      Audio Services:   0x41 42",
          "      Caption Services: 0x43 44", "      Call Letters:     WABC", "      Native Channel:   0x45 46",
          "      Network Name:     NET"}},
        {"DescriptionRow3", 0x01, 0x12, Bytes("Row three"), {":      Program Desription Row #3 = Row three"}},
        {"NetworkName", 0x05, 0x01, Bytes("NETWORK"), {":      Network Name = NETWORK"}},
        {"CallLetters", 0x05, 0x02, Bytes("WXYZ"), {":      Call Letters = WXYZ"}},
        {"CallLettersChannel", 0x05, 0x02, {'W', 'X', 'Y', 'Z', '1', '7'}, {":      Call Letters = WXYZ-17"}},
        {"CallLettersBlank", 0x05, 0x02, {'W', 'X', 'Y', 'Z', 0, '7'}, {":      Call Letters = WXYZ- 7"}},
        {"TapeDelay", 0x05, 0x03, {0x40 | 30, 0x40 | 2}, {":      Tape Delay = 2:30"}},
        {"SignalID", 0x05, 0x04, {0x41, 0x42, 0x43, 0x4F}, {":      Transmission Signal ID = 0x0F 03 02 01"}},
        {"TimeOfDay", 0x07, 0x01, {0x40 | 5, 0x40 | 14, 0x40 | 25, 0x40 | 12, 0x40 | 3, 0x40 | 30},
         {":      Time of Day = 2020/3/12 (25) 14:05"}},
        {"ImpulseCapture", 0x07, 0x02, {0x40 | 5, 0x40 | 14, 0x40 | 25, 0x40 | 12, 30, 1},
         {":      Impulse Capture ID = 12/25 14:05  Length = 01:30"}},
        {"SupplementalData", 0x07, 0x03, {0x40 | 0x20 | 21, 0x40 | 9},
         {":      Supplemental Data Location 0 = Field 2, Line 21", ":      Supplemental Data Location 1 = Field 1, Line 9"}},
        {"TimeZone", 0x07, 0x04, {0x40 | 0x20 | 5, 0x40}, {":      Local Time Zone = 05:00 (DST)"}},
        {"OutOfBand", 0x07, 0x40, {0x40 | 3, 0x40 | 1}, {":      Out of Band Channel = 67"}},
        {"MapPointer", 0x07, 0x41, {0x40 | 3, 0x40 | 1}, {":      Channel Map Pointer = 67"}},
        {"MapHeader", 0x07, 0x42, {0x40 | 3, 0x40 | 1, 0x40 | 9, 0x40}, {":      Channel = 67, Version = 9"}},
        {"WeatherCode", 0x09, 0x01, Bytes("ABC123"), {":      National Weather Service Code = ABC123"}},
        {"WeatherMessage", 0x09, 0x02, Bytes("STORM"), {":      National Weather Service Message = STORM"}},
        {"Future", 0x03, 0x01, Bytes("AB"), {":      Unknown Type!"}},
        {"Reserved", 0x0B, 0x01, Bytes("AB"), {":      Unknown Type!"}},
        {"PrivateData", 0x0D, 0x01, Bytes("AB"), {":      Unknown Type!"}},
        {"UnknownCurrentType", 0x01, 0x40, Bytes("AB"), {":      Unknown Type!"}},
        {"Incomplete", 0x01, 0x0C, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}, {":      Composite Packet #1 data is incomplete"}},
        {"IncompleteCallLetters", 0x05, 0x02, Bytes("WXY"), {":      Call Letters data is incomplete"}},
    };
    // One decoder serves all rows in order, so text left over from one packet would show up in the
    // next.
    VRDSharedRef<CVRDXDSDecodeChannel608> xds;
    ASSERT_TRUE(CVRDXDSDecodeChannel608::Create(xds));
    const std::string prefix = "## " + xds->GetName();
    for (const Packet& p : packets)
    {
        // Names the row in a failure message, since all rows share the same EXPECT line.
        SCOPED_TRACE(p.name);
        const std::string text = Decode(*xds, p);
        std::string expected;
        const std::string className = CVRDXDSDecodeChannel608::GetXDSClassName((p.startCode + 1) / 2);
        // The end line comes first and has no "## " in front, unlike the lines that follow it.
        expected += xds->GetName() + ":   Field 2 [XDS]: 0x0F  0x55 - " + className + " Class End, Type = ";
        // Takes the type name from the decoder's own output, from the end of the text built so far
        // up to the line break. This test therefore does not check that name; TraceLinesAndSilence
        // does so for Program Name.
        expected += text.substr(expected.size(), text.find('\n') - expected.size()) + "\n";
        for (const std::string& line : p.lines)
            expected += (line[0] == ':' ? prefix : std::string()) + line + "\n";
        EXPECT_EQ(expected, text);
    }
}

// Sends a header packet with bit 5 set in its second byte, then a map entry to the same decoder,
// and expects the entry to be reported as remapped.
TEST(XDSDecoder, ChannelMapWithRemapping)
{
    VRDSharedRef<CVRDXDSDecodeChannel608> xds;
    ASSERT_TRUE(CVRDXDSDecodeChannel608::Create(xds));
    // The text of the header is not needed, only the state it leaves in the decoder. Decode does
    // not read the expected lines, so they stay empty.
    Decode(*xds, {"MapHeader", 0x07, 0x42, {0x41, 0x40 | 0x20, 0x41, 0x40}, {}});
    const std::string text =
        Decode(*xds, {"Map", 0x07, 0x43, {0x40 | 3, 0x40 | 1, 0x40 | 4, 0x40 | 0, 'K', 'Q', 'E', 'D'}, {}});
    // The user channel is 3 + 1 * 64 = 67 and the tune channel 4 + 0 * 64 = 4.
    EXPECT_NE(text.find(":      User Channel = 67  (Remapped)\n"), std::string::npos);
    EXPECT_NE(text.find(":      Tune Channel = 4\n"), std::string::npos);
    EXPECT_NE(text.find(":      Channel ID = KQED\n"), std::string::npos);
}

TEST(XDSDecoder, TraceLinesAndSilence)
{
    VRDSharedRef<CVRDXDSDecodeChannel608> xds;
    ASSERT_TRUE(CVRDXDSDecodeChannel608::Create(xds));
    std::ostringstream log;
    xds->SetLogStream(&log);
    xds->DecodeXDSData(0x01, 0x03, 2);
    xds->DecodeXDSData('A', 'B', 2);
    xds->DecodeXDSData(0x0F, 0x10, 2);
    EXPECT_EQ("", log.str());  // bit 1 off: nothing at all
    // The silent packet above must leave nothing behind, or the name at the end would be ABABCD
    // instead of ABCD.
    xds->SetLogMask(0x2);
    xds->DecodeXDSData(0x01, 0x03, 2);
    xds->DecodeXDSData('A', 'B', 2);
    xds->DecodeXDSData('C', 0x00, 2);
    // A pair of zeros neither logs a line nor ends the packet.
    xds->DecodeXDSData(0x00, 0x00, 2);
    xds->DecodeXDSData(0x02, 0x03, 2);  // continue keeps the text
    xds->DecodeXDSData('D', 0x00, 2);
    xds->DecodeXDSData(0x0F, 0x10, 2);
    const std::string n = xds->GetName();
    EXPECT_EQ("## " + n + ":   Field 2 [XDS]: 0x01  0x03 - Current Class Start, Type = Program Name\n" +
                  "## " + n + ":   Field 2 [XDS]: 0x41  0x42 : A B\n" +
                  "## " + n + ":   Field 2 [XDS]: 0x43  0x00 : C\n" +
                  "## " + n + ":   Field 2 [XDS]: 0x02  0x03 - Current Class Continue, Type = Program Name\n" +
                  "## " + n + ":   Field 2 [XDS]: 0x44  0x00 : D\n" +
                  n + ":   Field 2 [XDS]: 0x0F  0x10 - Current Class End, Type = Program Name\n" +
                  "## " + n + ":      Program Name = ABCD\n",
              log.str());
}

TEST(XDSDecoder, DataBeforeStartIgnoredAndNames)
{
    VRDSharedRef<CVRDXDSDecodeChannel608> xds;
    ASSERT_TRUE(CVRDXDSDecodeChannel608::Create(xds));
    // Data outside a packet still returns true, and the current class stays 0.
    EXPECT_TRUE(xds->DecodeXDSData('A', 'B', 2));
    EXPECT_EQ(0, xds->GetCurrentClass());
    EXPECT_EQ("Public Service", CVRDXDSDecodeChannel608::GetXDSClassName(5));
    EXPECT_EQ("Unknown", CVRDXDSDecodeChannel608::GetXDSClassName(9));
    // The argument is an index into the type names and not the type byte of a packet: a Channel
    // Map packet is sent with type 0x43.
    EXPECT_EQ("Channel Map", CVRDXDSDecodeChannel608::GetXDSTypeName(30));
    EXPECT_EQ("Unknown Type", CVRDXDSDecodeChannel608::GetXDSTypeName(0));
    EXPECT_EQ(0u, xds->GetName().find("XDSDecodeChannel608-"));
    // Long texts stop at 32 characters.
    std::ostringstream log;
    xds->SetLogStream(&log);
    xds->SetLogMask(0x2);
    xds->DecodeXDSData(0x01, 0x03, 2);
    // Sends 40 characters. The line break in the expected text makes the match fail if more than
    // 32 are kept.
    for (int i = 0; i < 20; ++i)
        xds->DecodeXDSData('a', 'b', 2);
    xds->DecodeXDSData(0x0F, 0x00, 2);
    EXPECT_NE(log.str().find("Program Name = abababababababababababababababab\n"), std::string::npos);
}

// Takes the full path from frame data to the XDS text, with the log stream and mask set on the
// outer decoder only.
TEST(XDSDecoder, ThroughThe608Decoder)
{
    VRDSharedRef<CVRDCaptionDecoder608> decoder;
    ASSERT_TRUE(CVRDCaptionDecoder608::Create(decoder));
    std::ostringstream log;
    decoder->SetLogStream(&log);
    decoder->SetLogMask(0x2);
    auto send = [&](uint8_t a, uint8_t b) {
        CaptionData d;
        d.f2_got608CaptionData = true;
        d.f2_char1 = AddOddParity608(a);
        d.f2_char2 = AddOddParity608(b);
        decoder->ProcessNew608FrameData(d);
    };
    send(0x05, 0x01);
    send('Z', 'A');
    send('V', 0);
    send(0x0F, 0x22);
    EXPECT_NE(log.str().find(":      Network Name = ZAV\n"), std::string::npos);
}
