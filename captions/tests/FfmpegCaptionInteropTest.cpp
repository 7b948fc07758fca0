// Caption data from our translator and encoder, written as an MCC file,
// decoded by ffmpeg's caption decoder to the text we encoded; the CDPs are
// checked against the CEA-708 layout by an independent Python reader.
#include "base/tests/support/ShellCommand.h"
#include "captions/CVRDCaptionEncoder708.h"
#include "captions/CVRDCaptionTranslator608to708.h"
#include "captions/Line21Types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TimeCode(int frame)
{
    char text[32];
    std::snprintf(text, sizeof(text), "00:%02d:%02d:%02d", frame / 1800, (frame / 30) % 60, frame % 30);
    return text;
}

// Control codes are sent twice, as broadcast captions send them.
void AddControl(std::vector<std::pair<uint8_t, uint8_t>>& pairs, uint8_t b1, uint8_t b2)
{
    pairs.emplace_back(b1, b2);
    pairs.emplace_back(b1, b2);
}

void AddText(std::vector<std::pair<uint8_t, uint8_t>>& pairs, const std::string& text)
{
    for (size_t i = 0; i < text.size(); i += 2)
        pairs.emplace_back(uint8_t(text[i]), i + 1 < text.size() ? uint8_t(text[i + 1]) : 0);
}
}  // namespace

TEST(FfmpegCaptionInterop, MccFromOurEncoderDecodesToOurText)
{
    const std::string dir = std::string(ZAV_TEST_OUT) + "/ffmpeg708-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    const std::string mcc = dir + "/captions.mcc", srt = dir + "/captions.srt";

    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    AddControl(pairs, 0x14, 0x20);  // RCL
    AddControl(pairs, 0x14, 0x2E);  // ENM
    AddControl(pairs, 0x14, 0x70);  // PAC row 15
    AddText(pairs, "HELLO FROM ZAV");
    AddControl(pairs, 0x14, 0x2F);  // EOC
    for (int i = 0; i < 60; ++i)
        pairs.emplace_back(0x80, 0x80);
    AddControl(pairs, 0x14, 0x20);
    AddControl(pairs, 0x13, 0x70);  // PAC row 13
    AddText(pairs, "SECOND CAPTION");
    AddControl(pairs, 0x14, 0x2F);
    for (int i = 0; i < 60; ++i)
        pairs.emplace_back(0x80, 0x80);
    AddControl(pairs, 0x14, 0x2C);  // EDM
    for (int i = 0; i < 10; ++i)
        pairs.emplace_back(0x80, 0x80);

    VRDSharedRef<CVRDCaptionTranslator608to708> translator;
    ASSERT_TRUE(CVRDCaptionTranslator608to708::Create(translator));
    std::ofstream out(mcc, std::ios::binary);
    out << "File Format=MacCaption_MCC V1.0\r\n\r\nUUID=6F2A1C3E-9A41-4D27-8F3B-2B7C0E5D4A19\r\n"
        << "Creation Program=zav captions test\r\nCreation Date=Wednesday, December 16, 2026\r\n"
        << "Creation Time=12:00:00\r\nTime Code Rate=30DF\r\n\r\n";
    for (size_t f = 0; f < pairs.size(); ++f)
    {
        const bool padding = pairs[f].first == 0x80;
        CaptionData data(padding ? 0x80 : AddOddParity608(pairs[f].first),
                         padding ? 0x80 : AddOddParity608(pairs[f].second));
        ASSERT_TRUE(translator->ProcessNew608FrameData(data));
        const uint16_t* words = nullptr;
        int count = 0;
        ASSERT_TRUE(translator->MakeSMPTE334AncPacket(VRD_FRAMERATE_2997, 1, words, count));
        // MCC lines hold DID, SDID, DC and the CDP.
        out << TimeCode(int(f)) << "\t";
        for (int i = 3; i < count - 1; ++i)
        {
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02X", words[i] & 0xFF);
            out << hex;
        }
        out << "\r\n";
    }
    out.close();

    const std::string layout = zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR + "/check_cdp.py' '" + mcc + "'");
    EXPECT_EQ(layout.substr(0, 3), "OK ") << layout;
    std::istringstream counts(layout.substr(3));
    int cdps = 0, sections = 0;
    counts >> cdps >> sections;
    EXPECT_EQ(cdps, int(pairs.size()));
    EXPECT_EQ(sections, cdps);  // services 0-8 are announced in every CDP

    zavtest::RunShell("ffmpeg -hide_banner -loglevel error -y -i '" + mcc + "' '" + srt + "' 2>&1");
    const std::string text = ReadFile(srt);
    EXPECT_NE(text.find("HELLO FROM ZAV"), std::string::npos) << text;
    EXPECT_NE(text.find("SECOND CAPTION"), std::string::npos) << text;
    // The first caption is shown from its end of caption on.
    EXPECT_NE(text.find("00:00:00,"), std::string::npos) << text;
}
