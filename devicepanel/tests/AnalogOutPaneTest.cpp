// The analog output page on the simulated board: each popup writes its
// setting to the device and the store (read back through sqlite3), the type
// items follow the source format, quadrant choices are dropped on devices
// without quad formats, the broadcasts act as documented and a change made
// by another process shows at the next update.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "devicepanel/panes/AnalogOutPane.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/tests/ControlSidePaneTestSupport.h"
#include "widgets/ZavComboBox.h"

namespace {

// Builds an analog output page for a device record the test chooses, then drives it through its
// slots, its broadcasts or the shared state. Settings written through mSettings reach the
// simulated device, while mState is the snapshot that update() shows, so a test that wants a value
// seen in both places sets both. Expected results are read back from the device, from the store
// and from the popups. Popup item data is not the stored number: item 3006 stands for output 6 and
// item 9000 for 6000.
class AnalogOutPaneTest : public dptest::ControlSidePaneTest
{
protected:
    std::unique_ptr<AnalogOutPane> Make(const VRDDeviceInfo& info)
    {
        // Pages made in one test are all handed the address of this one member, so a new Make
        // changes the record under an earlier page. The tests finish with one page before making
        // the next.
        mPaneInfo = info;
        return MakePane<AnalogOutPane>("Analog Out", 5, &mPaneInfo);
    }
    static std::vector<int> Data(const QComboBox* combo)
    {
        std::vector<int> out;
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemData(i).toInt());
        return out;
    }
    static bool Enabled(ZavComboBox* combo, int value)
    {
        const int row = combo->findData(value);
        // findData gives -1 for a missing item, which counts as not enabled; the flags come from
        // the model because single items are switched off there, not the popup.
        return row >= 0 && (combo->model()->flags(combo->model()->index(row, 0)) & Qt::ItemIsEnabled);
    }
    VRDDeviceInfo mPaneInfo;
};

// A device with HDMI output and quad formats. The settings' model has a
// format converter, so the primary/secondary choice needs an analog video
// output in the record as well.
VRDDeviceInfo QuadInfo(VRDDeviceID id)
{
    VRDDeviceInfo info;
    info.deviceID = id;
    info.numAnalogVideoOutputs = 0;
    info.numHDMIVideoOutputs = 1;
    info.quadFormats = true;
    return info;
}

}  // namespace

TEST_F(AnalogOutPaneTest, SourcePopupRules)
{
    VRDDeviceInfo converter = QuadInfo(DEVICE_ID_ONDRAEXPRESS);
    converter.numUpDownConverters = 1;
    converter.numAnalogVideoOutputs = 1;
    VRDDeviceInfo noHdmi = QuadInfo(DEVICE_ID_ONDRAEXPRESS);
    noHdmi.numHDMIVideoOutputs = 0;
    VRDDeviceInfo noQuad = QuadInfo(DEVICE_ID_ONDRAEXPRESS);
    noQuad.quadFormats = false;
    const VRDDeviceInfo quad = QuadInfo(DEVICE_ID_ONDRAEXPRESS);
    // The converter record has HDMI and quad formats as well, so its row shows that the
    // primary/secondary pair goes before the quadrants. Taking away either HDMI or quad formats
    // leaves the single item 9000.
    struct Case {
        const char* name;
        VRDDeviceInfo info;
        std::vector<int> items;
    } cases[] = {
        {"converter", converter, {3000, 3001}},
        {"no hdmi", noHdmi, {9000}},
        {"no quad", noQuad, {9000}},
        {"quad", quad, {3005, 3006, 3007, 3008}},
    };
    // The quad row expects no 3009, which is right only while this model lacks the quarter output;
    // a change in the device table stops the test here.
    ASSERT_FALSE(DeviceCanDoFunction(uint32_t(DEVICE_ID_ONDRAEXPRESS), kFn4kQuarterOutput));
    for (const Case& c : cases) {
        auto pane = Make(c.info);
        EXPECT_EQ(Data(pane->sourcePopup()), c.items) << c.name;
    }
    // The TOLVAN4 offers the 4K quarter first, and neither RGB-HV nor fewer than 16 monitor channels.
    auto pane = Make(QuadInfo(DEVICE_ID_TOLVAN4));
    if (DeviceCanDoFunction(uint32_t(DEVICE_ID_TOLVAN4), kFn4kQuarterOutput)) {
        EXPECT_EQ(Data(pane->sourcePopup()), (std::vector<int>{3009, 3005, 3006, 3007, 3008}));
    }
    EXPECT_EQ(Data(pane->typePopup()), (std::vector<int>{0, 1, 2, 3}));
    // Items are channel pairs: 8 items cover 16 channels here, against 4 items for 8 channels on
    // the other model.
    EXPECT_EQ(pane->audioMonitorPopup()->count(), 8);
    auto plain = Make(quad);
    EXPECT_EQ(Data(plain->typePopup()), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Data(plain->audioMonitorPopup()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(plain->audioMonitorPopup()->itemText(0), QStringLiteral("Ch 1-2"));
}

TEST_F(AnalogOutPaneTest, ControlsWriteDeviceAndStore)
{
    VRDDeviceInfo info = QuadInfo(DEVICE_ID_ONDRAEXPRESS);
    // Without quad formats the source popup offers item 9000, which the source row looks up.
    info.quadFormats = false;
    auto pane = Make(info);
    QSignalSpy refresh(pane.get(), &BasePane::Refresh);
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* key;
        std::function<int()> device;
        // What the device and the store must hold afterwards. It differs from the item data in the
        // source row, where choosing 9000 writes 6000.
        int value;
    } cases[] = {
        {"source", [&] { pane->AnlgOutFormatSelect(pane->sourcePopup()->findData(9000)); }, "Analog Output",
         [&] { return mSettings->GetAnalogOutput(true); }, 6000},
        {"type", [&] { pane->AnlgOutTypeSelect(pane->typePopup()->findData(3)); }, "Analog Output Type",
         [&] { return mSettings->GetAnalogOutputType(true); }, 3},
        {"monitor", [&] { pane->AnlgAudioMonitorPopup(pane->audioMonitorPopup()->findData(2)); },
         "Analog Audio Monitor Out", [&] { return mSettings->GetAnalogAudioMonitorOut(true); }, 2},
    };
    for (const Case& c : cases) {
        const int before = refresh.count();
        c.act();
        EXPECT_EQ(c.device(), c.value) << c.name;
        // The sqlite3 output is compared with its line end, hence the added newline.
        EXPECT_EQ(Stored(c.key), std::to_string(c.value) + "\n") << c.name;
        EXPECT_GT(refresh.count(), before) << c.name;
    }
    // A stored 6000 selects "Analog Out" again.
    mState.analogOutput = 6000;
    // Output and type are put into the state by hand before the update, while the monitor item
    // expected below is the 2 that the last row wrote.
    mState.analogOutputType = 3;
    pane->update(0);
    EXPECT_EQ(pane->sourcePopup()->currentData().toInt(), 9000);
    EXPECT_EQ(pane->typePopup()->currentData().toInt(), 3);
    EXPECT_EQ(pane->audioMonitorPopup()->currentData().toInt(), 2);
}

TEST_F(AnalogOutPaneTest, TypeItemsFollowTheSourceFormat)
{
    auto pane = Make(QuadInfo(DEVICE_ID_ONDRAEXPRESS));
    struct Case {
        int format;
        bool composite, beta, rgbHv;
    } cases[] = {
        {VRD_FORMAT_525_5994, true, true, false},
        {VRD_FORMAT_625_5000, true, false, false},
        {VRD_FORMAT_1080p_2500, false, false, true},
        {VRD_FORMAT_4x1920x1080p_2500, false, false, true},  // follows its 1080p25 quadrant
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mSettings->SetAnalogOutput(0));
        ASSERT_TRUE(mSettings->SetVideoFormat(c.format));
        ASSERT_EQ(mSettings->GetVideoFormat(true), c.format);
        // Called directly, with no update in this loop, so the source and format have to be on the
        // device before it runs.
        pane->UpdateTypeItems();
        ZavComboBox* type = pane->typePopup();
        EXPECT_EQ(Enabled(type, 0), c.composite) << c.format;
        EXPECT_TRUE(Enabled(type, 1)) << c.format;
        EXPECT_EQ(Enabled(type, 2), c.beta) << c.format;
        EXPECT_TRUE(Enabled(type, 3)) << c.format;
        EXPECT_EQ(Enabled(type, 4), c.rgbHv) << c.format;
    }
}

TEST_F(AnalogOutPaneTest, QuadrantsNeedQuadFormats)
{
    auto quad = Make(QuadInfo(DEVICE_ID_ONDRAEXPRESS));
    // 1080p25 has no quadrants: the popup is disabled but still shows the stored choice, 6 as item
    // 3006. Changing the format alone enables it again.
    mState.videoFormat = VRD_FORMAT_1080p_2500;
    mState.analogOutput = 6;
    quad->update(0);
    EXPECT_FALSE(quad->sourcePopup()->isEnabled());
    EXPECT_EQ(quad->sourcePopup()->currentData().toInt(), 3006);
    mState.videoFormat = VRD_FORMAT_4x1920x1080p_2500;
    quad->update(0);
    EXPECT_TRUE(quad->sourcePopup()->isEnabled());

    VRDDeviceInfo info = QuadInfo(DEVICE_ID_ONDRAEXPRESS);
    info.quadFormats = false;
    auto plain = Make(info);
    // The quadrant goes to the device and into the state, because the update is expected to reset
    // both, and the store with them, from 7 to 0.
    ASSERT_TRUE(mSettings->SetAnalogOutput(7));
    mState.analogOutput = 7;
    plain->update(0);
    EXPECT_TRUE(plain->sourcePopup()->isEnabled());
    EXPECT_EQ(mState.analogOutput, 0);
    EXPECT_EQ(mSettings->GetAnalogOutput(true), 0);
    EXPECT_EQ(Stored("Analog Output"), "0\n");
    mState.analogOutput = 9;  // the 4K quarter stays
    plain->update(0);
    EXPECT_EQ(mState.analogOutput, 9);
}

TEST_F(AnalogOutPaneTest, Broadcasts)
{
    auto pane = Make(QuadInfo(DEVICE_ID_ONDRAEXPRESS));
    QSignalSpy refresh(pane.get(), &BasePane::Refresh);
    ASSERT_TRUE(mSettings->SetVideoFormat(VRD_FORMAT_525_5994));
    // This broadcast recomputes the type items, which the 525-line format shows by enabling item
    // 2, but writes nothing and raises no Refresh.
    pane->message(kMsgSecondaryFormatChosen, 0);
    EXPECT_EQ(refresh.count(), 0);
    EXPECT_TRUE(Enabled(pane->typePopup(), 2));
    pane->message(kMsgAnalogOutSource, (uint64_t(1) << 32) | 7u);  // only the low word counts
    EXPECT_EQ(mSettings->GetAnalogOutput(true), 7);
    EXPECT_EQ(refresh.count(), 1);
    // The payload does not become the output: 42 comes in and 1 is written, with one more Refresh.
    pane->message(kMsgAnalogOutFormat, 42);
    EXPECT_EQ(mSettings->GetAnalogOutput(true), 1);
    EXPECT_EQ(refresh.count(), 2);
    pane->message(kMsgLutChanged, 3);
    EXPECT_EQ(refresh.count(), 2);
    EXPECT_EQ(mSettings->GetAnalogOutput(true), 1);
}

TEST_F(AnalogOutPaneTest, ChangeFromAnotherProcessShows)
{
    // This model lists eight channel pairs, so 6 has an item; the four-pair list of the other
    // model ends at 3. Item 6 covers channels 2 * 6 + 1 = 13 and 14.
    auto pane = Make(QuadInfo(DEVICE_ID_TOLVAN4));
    ASSERT_TRUE(OtherProcess([](DeviceSettings& other) { return other.SetAnalogAudioMonitorOut(6); }));
    pane->update(0);
    EXPECT_EQ(pane->audioMonitorPopup()->currentData().toInt(), 6);
    EXPECT_EQ(pane->audioMonitorPopup()->currentText(), QStringLiteral("Ch 13-14"));
    EXPECT_TRUE(pane->audioMonitorPopup()->isEnabled());
}
