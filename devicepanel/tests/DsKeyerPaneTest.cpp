// The keyer page on the simulated board: the matte colour conversions and the
// status rules as tables, every control writing the device and the store
// (read back through the card and sqlite3), a change made by another process
// shown at the next update, and a graphic made by ImageMagick reaching the
// board's frame memory.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QSettings>

#include "devicepanel/panes/DpFileChooser.h"
#include "devicepanel/panes/DsKeyerMatte.h"
#include "devicepanel/panes/DsKeyerPane.h"
#include "devicepanel/tests/ControlSidePaneTestSupport.h"
#include "devicepanel/widgets/ZavSlider.h"
#include "sdk/include/VRDRegisterNames.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimInputSignals.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

// Tests the keyer page at three depths: the colour conversion alone, the pane's widgets against
// settings and registers, and pixels in the board's frame memory. The fixture builds one pane over
// the device state and settings of its base class. Tests then either operate a control and read
// back the store and the register, or change the state or settings and call update(0) before
// looking at the widgets.
TEST(DsKeyerMatte, ColourWordsBothWays)
{
    // White is V 512, Y 879, U 512: 512 << 20 | 879 << 10 | 512 gives 0x200DBE00. Black keeps both
    // chroma fields at 512 with Y 0, and red gives V 961, Y 263, U 360. Each pair must convert
    // exactly in both directions.
    struct Case {
        QColor colour;
        uint32_t word;
    } cases[] = {
        {QColor(255, 255, 255), 0x200DBE00u},
        {QColor(0, 0, 0), 0x20000200u},
        {QColor(255, 0, 0), 0x3C141D68u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatteWordFromColor(c.colour), c.word) << c.colour.name().toStdString();
        EXPECT_EQ(ColorFromMatteWord(c.word), c.colour) << std::hex << c.word;
    }
    // Fields: V in 20-29, Y in 10-19, U in 0-9; out-of-range results clamp.
    EXPECT_EQ(ColorFromMatteWord(0x3FFFFFFFu).alpha(), 255);
    // A grey has no colour difference, so both chroma fields must sit at the midpoint 512, as they
    // do for black and white above.
    const uint32_t grey = MatteWordFromColor(QColor(128, 128, 128));
    EXPECT_EQ(grey & 0x3FF, 512u);
    EXPECT_EQ(grey >> 20, 512u);
}

namespace {

// Starts each test from a state in which the keyer has nothing to report once dskMode is 1; the
// status table then changes a few fields per row to provoke one message.
class KeyerPaneTest : public dptest::ControlSidePaneTest
{
protected:
    void SetUp() override
    {
        ControlSidePaneTest::SetUp();
        mPane = MakePane<DsKeyerPane>("DS Keyer", 9, &mInfo);
        mState.defaultVideoOutputMode = 4;
        mState.videoFormat = 2;
        mState.frameBuffer1Format = 2;
        mState.frameBuffer2Format = 3;
    }
    void TearDown() override
    {
        // The graphic test installs a chooser that captures its locals by reference. They are gone
        // by now, so the chooser is dropped before anything else runs.
        SetDpFileChooser(nullptr);
        mPane.reset();
        ControlSidePaneTest::TearDown();
    }
    std::unique_ptr<DsKeyerPane> mPane;
};

}  // namespace

TEST_F(KeyerPaneTest, StatusRulesTable)
{
    struct Case {
        const char* name;
        // Edits the state on top of SetUp's values, so a field that a row leaves alone keeps its
        // working default. For example, input format 8 against video format 2 is a bad background,
        // while 2 against 2 is a good one.
        std::function<void(DeviceState&)> set;
        int graphicIndex;
        const char* text;
    } cases[] = {
        {"off", [](DeviceState& s) { s.dskMode = 0; }, 0, ""},
        {"working", [](DeviceState& s) { s.dskMode = 1; }, 0, ""},
        {"dual link", [](DeviceState& s) { s.dskMode = 1; s.videoFormat = 20; }, 0, "Keyer does not support this dual-link format"},
        {"4k", [](DeviceState& s) { s.dskMode = 1; s.videoFormat = 92; }, 0, "Keyer does not support 4K video formats"},
        {"capture", [](DeviceState& s) { s.dskMode = 1; s.channel1Mode = 1; }, 0, "Board is in capture mode"},
        {"desktop", [](DeviceState& s) { s.dskMode = 1; s.defaultVideoOutputMode = 0; }, 0, "Board is in Macintosh Desktop mode"},
        {"no alpha", [](DeviceState& s) { s.dskMode = 1; s.frameBuffer1Format = 0; }, 0, "Foreground video does not have alpha channel"},
        {"background bad", [](DeviceState& s) { s.dskMode = 2; s.videoInput = 0; s.inputFormat[0] = 8; }, 0, "Background video input is bad"},
        {"background good", [](DeviceState& s) { s.dskMode = 2; s.videoInput = 0; s.inputFormat[0] = 2; }, 0, ""},
        {"4-wire input bounded", [](DeviceState& s) { s.dskMode = 4; s.frameBuffer2Format = 2; s.videoInput = 7; }, 1, "Background video input is bad"},
        {"rgb over rgb", [](DeviceState& s) { s.dskMode = 5; s.frameBuffer2Format = 2; s.frameBuffer1Format = 4; }, 1, "Background frame buffer format is RGB"},
        {"graphic missing", [](DeviceState& s) { s.dskMode = 3; }, 0, "Graphic file not yet selected"},
        {"graphic chosen", [](DeviceState& s) { s.dskMode = 3; }, 2, ""},
    };
    for (const Case& c : cases) {
        // The state is put back after each row so that changes do not pile up. The graphic index
        // needs no restoring because each row sets its own.
        DeviceState saved = mState;
        c.set(mState);
        ASSERT_TRUE(mSettings->SetDskGraphicFileIndex(c.graphicIndex));
        // KeyerStatus must answer from the changed state at once; the label is compared only after
        // update(0).
        EXPECT_EQ(mPane->KeyerStatus(), QString::fromLatin1(c.text)) << c.name;
        mPane->update(0);
        EXPECT_EQ(mPane->statusLabel()->text(), QString::fromLatin1(c.text)) << c.name;
        // The style is expected on each row, also where the text is empty.
        EXPECT_EQ(mPane->statusLabel()->styleSheet(), QStringLiteral("color: rgb(165,80,80)")) << c.name;
        mState = saved;
    }
}

TEST_F(KeyerPaneTest, ControlsWriteDeviceAndStore)
{
    // Every mode of this model is offered, with the graphic row and opacity.
    EXPECT_EQ(mPane->modePopup()->count(), 6);
    EXPECT_FALSE(mPane->graphicPopup()->isHidden());
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* key;
        uint32_t reg;
        // Expected both in the store and in the register. Opacity runs against the fade: slider
        // 16384 must give 65536 - 16384 = 49152.
        int value;
    } cases[] = {
        {"mode", [&] { mPane->DSKModePopup(mPane->modePopup()->findData(2)); }, "DSK Mode", kVRegDSKMode, 2},
        {"pre-multiplied", [&] { mPane->premultipliedBox()->setChecked(true); }, "DSK Foreground Mode",
         kVRegDSKForegroundMode, 1},
        {"audio in", [&] { mPane->audioInAudio()->setChecked(true); }, "DSK Audio Mode", kVRegDSKAudioMode, 1},
        {"opacity", [&] { mPane->opacitySlider()->setValue(16384); }, "DSK Foreground Fade", kVRegDSKForegroundFade,
         65536 - 16384},
        {"matte", [&] { mPane->SetMatteColor(QColor(255, 0, 0)); }, "Matte Color", 13, int(0x3C141D68)},
    };
    for (const Case& c : cases) {
        c.act();
        // The text read back from the store ends in a newline, hence the one added here.
        EXPECT_EQ(Stored(c.key), std::to_string(c.value) + "\n") << c.name;
        EXPECT_EQ(Register(c.reg), c.value) << c.name;
    }
    // No row resets what an earlier one wrote, so these values must still stand after the whole
    // table has run.
    EXPECT_EQ(mSettings->GetDskMode(true), 2);
    EXPECT_EQ(mSettings->GetDskForegroundFade(true), 65536 - 16384);
    EXPECT_EQ(mSettings->GetMatteColor(true), int(0x3C141D68));
}

TEST_F(KeyerPaneTest, ChangesFromAnotherProcessShowAtTheNextUpdate)
{
    // The setters are chained with &&, so the first one that fails ends the chain and makes the
    // callback return false.
    ASSERT_TRUE(OtherProcess([](DeviceSettings& other) {
        return other.SetDskForegroundFade(65536) && other.SetMatteColor(int(0x200DBE00)) && other.SetDskAudioMode(1) &&
               other.SetDskForegroundMode(1);
    }));
    mState.dskMode = 1;
    mPane->update(0);
    // A fade of 65536 is the far end of the reversed scale: 65536 - 65536 = 0 on the slider.
    EXPECT_EQ(mPane->opacitySlider()->value(), 0);
    EXPECT_EQ(mPane->matteColor(), QColor(255, 255, 255));
    EXPECT_TRUE(mPane->audioInAudio()->isChecked());
    EXPECT_TRUE(mPane->premultipliedBox()->isChecked());
}

TEST_F(KeyerPaneTest, GraphicFileFromImageMagickReachesFrameMemory)
{
    // Left half green, right half red, 64 x 48.
    const std::string png = mRoot + "/graphic.png";
    // A successful convert prints nothing, and 2>&1 brings its errors into the compared text. The
    // rectangle includes both corners, so columns 0 to 31 are green.
    ASSERT_EQ(zavtest::RunShell("convert -size 64x48 xc:'#ff0000' -fill '#00ff00' -draw 'rectangle 0,0 31,47' "
                                 "PNG32:'" + png + "' 2>&1"),
              "");
    SetDpFileChooser([&](QWidget*, const QString& caption, const QString&) {
        EXPECT_EQ(caption, QStringLiteral("Open Image File"));
        return QString::fromStdString(png);
    });
    ASSERT_TRUE(mSettings->SetDskMode(3));
    mState.dskMode = 3;
    // The entry with data 0 opens the file chooser, which the function above answers without a
    // dialog; data -1 is the entry that clears the list.
    mPane->DSKGraphicFilePopup(mPane->graphicPopup()->findData(0));
    // The index counts from 1, since 0 stands for no graphic selected, as the status table shows.
    EXPECT_EQ(mSettings->GetDskGraphicFileIndex(true), 1);
    EXPECT_GE(mPane->graphicPopup()->findText(QStringLiteral("graphic.png")), 0);
    {
        QSettings qs;
        EXPECT_EQ(qs.beginReadArray(QStringLiteral("DSKPane/GraphicFiles")), 1);
        qs.endArray();
    }
    std::string error;
    std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(0, &error);
    ASSERT_TRUE(board);
    std::vector<uint8_t> frame(size_t(1920) * 1080 * 4);
    ASSERT_TRUE(board->ReadOutputFrame(1, mSettings->Card()->GetFrameBufferBytes(), frame.data(), frame.size()));
    // Byte c of pixel (x, y), at four bytes per pixel; the checks below take byte 1 as red and
    // byte 2 as green. With (1920 - 64) / 2 = 928 and (1080 - 48) / 2 = 516, x 940 is image column
    // 12 in the green half, x 980 is column 52 in the red half, and x 900 lies left of the image.
    auto px = [&](int x, int y, int c) { return frame[(size_t(y) * 1920 + x) * 4 + size_t(c)]; };
    // Centred: the image spans x 928-991, y 516-563.
    EXPECT_EQ(px(940, 540, 1), 0x00);  // green half: no red
    EXPECT_EQ(px(940, 540, 2), 0xFF);
    EXPECT_EQ(px(980, 540, 1), 0xFF);  // red half
    EXPECT_EQ(px(980, 540, 2), 0x00);
    EXPECT_EQ(px(900, 540, 2), 0x00);  // border
    // Choosing the same file again keeps the list; "Clear Files" empties it.
    mPane->DSKGraphicFilePopup(mPane->graphicPopup()->findData(0));
    EXPECT_EQ(mPane->graphicFiles().size(), 1);
    mPane->DSKGraphicFilePopup(mPane->graphicPopup()->findData(-1));
    // Clearing the list must also deselect the graphic, or the stored index would point at a file
    // no longer listed.
    EXPECT_EQ(mSettings->GetDskGraphicFileIndex(true), 0);
    EXPECT_EQ(mPane->graphicPopup()->count(), 1);
}
