// Status texts of a simulated board: model name, the channel's format and the
// formats presented at its inputs and reference.
#include <gtest/gtest.h>

#include "CardTestSupport.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "sdk/src/VRDVideoFormats.h"

using cardtest::SimBoard;

namespace {

// Board state is set two ways, through the card object and through the VRDSim calls, and each text
// must then match GetVideoFormatString for that format. One string is reused, so a getter has to
// replace what the one before it left.
TEST(CVRDStatus, TextsOfTheBoard)
{
    SimBoard board(DEVICE_ID_VELMAR88);
    CVRDVidProc card(0);
    ASSERT_TRUE(card.IsOpen());
    std::string text;
    card.GetDeviceString(text);
    std::string model;
    GetDeviceIDString(DEVICE_ID_VELMAR88, model);
    EXPECT_EQ(text, model);
    EXPECT_FALSE(text.empty());

    ASSERT_TRUE(card.SetVideoFormat(VRD_FORMAT_720p_5994));
    card.GetCurrentFormatString(text);
    EXPECT_EQ(text, GetVideoFormatString(VRD_FORMAT_720p_5994));
    EXPECT_EQ(text, "720p 59.94");

    // Inputs without a signal give the empty text.
    text = "x";
    // The "x" put in beforehand gives the check its force: a getter that returned without touching
    // the string would leave it there.
    card.GetInput3FormatString(text);
    EXPECT_EQ(text, "");

    // Neighbouring inputs get different formats, so a getter that reads the field next to its own
    // gives another text. Only inputs 1 and 7 share a format.
    const VRDVideoFormat formats[8] = {VRD_FORMAT_1080i_5000, VRD_FORMAT_1080i_5994, VRD_FORMAT_720p_5000,
                                       VRD_FORMAT_525_5994,   VRD_FORMAT_1080i_6000, VRD_FORMAT_720p_5994,
                                       VRD_FORMAT_1080i_5000, VRD_FORMAT_720p_6000};
    for (uint32_t input = 0; input < 8; ++input)
        ASSERT_TRUE(VRDSimPresentSDIInput(0, input, formats[input])) << input;
    std::string texts[8];
    card.GetInput1FormatString(texts[0]);
    card.GetInput2FormatString(texts[1]);
    card.GetInput3FormatString(texts[2]);
    card.GetInput4FormatString(texts[3]);
    card.GetInput5FormatString(texts[4]);
    card.GetInput6FormatString(texts[5]);
    card.GetInput7FormatString(texts[6]);
    card.GetInput8FormatString(texts[7]);
    for (uint32_t input = 0; input < 8; ++input) {
        EXPECT_EQ(texts[input], GetVideoFormatString(formats[input])) << input;
        EXPECT_FALSE(texts[input].empty()) << input;
    }
    // The array counts from 0 and the sources from 1, so SDI6 belongs to formats[5], 720p 59.94.
    card.GetInputFormatString(VRD_INPUTSOURCE_SDI6, text);
    EXPECT_EQ(text, GetVideoFormatString(formats[5]));

    ASSERT_TRUE(VRDSimPresentReference(0, VRD_FORMAT_525_5994));
    card.GetReferenceFormatString(text);
    // Compared both with the format the card reads back and with the one presented, so an error
    // shared by text and format getter still shows.
    EXPECT_EQ(text, GetVideoFormatString(card.GetReferenceVideoFormat()));
    EXPECT_EQ(text, GetVideoFormatString(VRD_FORMAT_525_5994));
    // This test presents nothing on HDMI or analog, so only the agreement of text and format
    // getter is checked.
    card.GetHDMIInputFormatString(text);
    EXPECT_EQ(text, GetVideoFormatString(card.GetHDMIInputVideoFormat()));
    card.GetAnalogInputFormatString(text);
    EXPECT_EQ(text, GetVideoFormatString(card.GetAnalogInputVideoFormat()));
}

TEST(CVRDStatus, ClosedBoard)
{
    SimBoard board(DEVICE_ID_VELMAR88);
    CVRDVidProc card(57);  // no such board
    ASSERT_FALSE(card.IsOpen());
    std::string text;
    // A card that is not open gives a fixed phrase here, not the empty text of an input without a
    // signal.
    card.GetCurrentFormatString(text);
    EXPECT_EQ(text, "Unsupported format");
}

}  // namespace
