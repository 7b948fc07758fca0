// The pane support helpers: name tables, format relations, device input
// numbering, selection codes, change-only widget setters and the coupled
// output selections.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpSelectCodes.h"
#include "devicepanel/support/DpSupport.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/tests/DeviceSettingsTestSupport.h"
#include "sdk/src/VRDDeviceIDs.h"

namespace {

// One application object for the whole test program, removed after the last test.
class AppEnvironment : public ::testing::Environment {
public:
    // gtest calls this once the tests are about to start, so the widget tests can rely on an
    // application object, without which Qt refuses to create a widget.
    void SetUp() override {
        // Must come before the QApplication, which picks its platform plug-in while being
        // constructed. A value already in the environment wins, so the tests can still be run on a
        // real display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = new QApplication(m_argc, m_argv);
    }
    void TearDown() override {
        // Deleting here, and not during static destruction, takes Qt down while its own globals
        // still exist.
        delete m_app;
        m_app = nullptr;
    }

private:
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // members and not locals of SetUp.
    int m_argc = 1;
    // Writable, since argv takes char* and not const char*. The size is exact: 17 characters and
    // the terminating zero, so a longer name needs a larger array.
    char m_name[18] = "devicepanel_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication* m_app = nullptr;
};

::testing::Environment* const gApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

TEST(DpVideoFormats, LabelsAndLevelSuffixes) {
    // The count covers indices 0 to 116, so 117 and -1 are the first values outside the table and
    // must give an empty label. Numbers inside it can be unused as well, such as 31 and 79.
    EXPECT_EQ(VideoFormatNameCount(), 117);
    struct Case {
        int format;
        const char* label;
    } cases[] = {{0, "No Video"}, {18, "1080p50b"}, {25, "1080p60a"}, {31, ""},     {37, "625sf25"},
                 {38, ""},        {63, ""},         {64, "2K1556sf14.98"}, {79, ""}, {80, "UHDsf23.98"},
                 {116, "2Kp48"},  {117, ""},        {-1, ""}};
    for (const Case& c : cases) EXPECT_EQ(VideoFormatNames(c.format), QString(c.label)) << c.format;
    // Only a trailing level letter goes; a label that ends in a digit comes back unchanged.
    EXPECT_EQ(RemoveLevelSuffix("1080p50b"), "1080p50");
    EXPECT_EQ(RemoveLevelSuffix("1080p60a"), "1080p60");
    EXPECT_EQ(RemoveLevelSuffix("2Kp48"), "2Kp48");
    // The third argument is the fallback, returned when the flag is false or the format has no
    // level B name, as with 12.
    EXPECT_EQ(LevelBFormatName(24, true, "x"), "1080p59.94b");
    EXPECT_EQ(LevelBFormatName(114, true, "x"), "2Kp50b");
    EXPECT_EQ(LevelBFormatName(24, false, "x"), "x");
    EXPECT_EQ(LevelBFormatName(12, true, "x"), "x");
}

// A format without a relative maps to itself, never to 0, so callers can compare the result
// directly. Format 1 gives 28, 18 and 1; format 9 gives 9 three times.
TEST(DpVideoFormats, Relations) {
    struct Case {
        int format, psfTwin, dualTwin, quad;
    } cases[] = {{1, 28, 18, 1},   {28, 1, 18, 28},  {2, 29, 19, 2},   {20, 20, 3, 20},  {32, 36, 32, 32},
                 {37, 33, 37, 37}, {100, 100, 100, 85}, {103, 103, 103, 91}, {105, 105, 105, 105}, {9, 9, 9, 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(InterlacedPsfTwin(c.format), c.psfTwin) << c.format;
        EXPECT_EQ(DualLinkFormatTwin(c.format), c.dualTwin) << c.format;
        EXPECT_EQ(HighRate4kToQuadFormat(c.format), c.quad) << c.format;
    }
    // The order of the arguments matters: 19 accepts 24, but 24 does not accept 19.
    EXPECT_TRUE(IsSameFormatOrLevelTwin(19, 24));
    EXPECT_FALSE(IsSameFormatOrLevelTwin(24, 19));
    EXPECT_TRUE(IsSameFormatOrLevelTwin(29, 2));
    // Checks both ends of the range and the first value beyond it. Format 105 is inside although
    // the table above gives it no quad counterpart.
    EXPECT_TRUE(IsHighRate4kFormat(100) && IsHighRate4kFormat(105) && !IsHighRate4kFormat(106));
    EXPECT_TRUE(IsPulldownFormat(21) && IsPulldownFormat(34) && !IsPulldownFormat(22));
    EXPECT_TRUE(IsSdiOutTransportWide(8) && !IsSdiOutTransportWide(3));
}

TEST(DpDeviceTables, NamesFamiliesAndSupport) {
    EXPECT_EQ(DpSupport::DeviceIdName(DEVICE_ID_TOLVAN3GQUAD), "Tolvan 3G");
    EXPECT_EQ(DpSupport::DeviceIdName(-1), "Zav Device");
    // The expected name is taken from the SDK at run time, so this holds for a device without a
    // name of its own here even if the SDK renames it.
    EXPECT_EQ(DpSupport::DeviceIdName(DEVICE_ID_VELMAR1),
              QString::fromStdString(DeviceIDToString(DEVICE_ID_VELMAR1, false)));
    EXPECT_EQ(DiagramLayoutForDevice(DEVICE_ID_VELMAR22), 0);
    EXPECT_EQ(DiagramLayoutForDevice(DEVICE_ID_PLINQ), 6);
    EXPECT_EQ(DiagramLayoutForDevice(DEVICE_ID_VELMAR44), 7);
    EXPECT_EQ(DiagramLayoutForDevice(DEVICE_ID_VELMAR1), 5);
    EXPECT_TRUE(IsDeviceSupported(DEVICE_ID_VELMAR88));
    EXPECT_FALSE(IsDeviceSupported(DEVICE_ID_VELMAR1));
    // The option is global and outlasts the test, so it is switched off again below; otherwise
    // later support checks would accept the OEM devices too.
    SetOemOption(true);
    EXPECT_TRUE(IsDeviceSupported(DEVICE_ID_VELMAR1));
    SetOemOption(false);
}

// The column is the input index and the value the input type. Type 100 also fills positions that
// have no input of their own, so several indices can share it, and a device with no inputs gives 0
// throughout.
TEST(DpDeviceTables, InputNumberingAndItsInverse) {
    struct Case {
        int32_t id;
        int types[8];
    } cases[] = {
        {DEVICE_ID_ONDRA4K, {100, 101, 102, 103, 300, 400, 500, 600}},
        {DEVICE_ID_RVI, {100, 300, 200, 100, 100, 100, 100, 100}},
        {DEVICE_ID_TOLVAN4UFC, {100, 101, 100, 100, 100, 400, 100, 100}},
        {DEVICE_ID_ONDRA4KUFC, {100, 101, 300, 100, 100, 400, 100, 100}},
        {DEVICE_ID_VELMAR44, {100, 101, 102, 103, 100, 400, 500, 600}},
        {DEVICE_ID_PLINQ, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        for (int index = 0; index < 8; ++index) {
            const int type = getInputVideoTypeForIndex(c.id, index);
            EXPECT_EQ(type, c.types[index]) << std::hex << c.id << " index " << index;
            // The way back is checked only where it is unique. For DEVICE_ID_RVI index 1 gives
            // 300, which leads back to 1, but index 3 gives 100, which leads to 0, so repeats of
            // 100 after index 0 are skipped.
            if (type != 0 && (index == 0 || type != 100)) {
                EXPECT_EQ(GetIndexForInputVideoType(c.id, type), index) << std::hex << c.id;
            }
        }
    EXPECT_EQ(GetIndexForInputVideoType(DEVICE_ID_RVE_PLUS, 300), 0);  // no HDMI input there
    ::testing::internal::CaptureStderr();
    // An unhandled board returns 0 and reports on stderr. Capturing has to be running before this
    // call, and reading the captured text ends it.
    EXPECT_EQ(getInputVideoTypeForIndex(DEVICE_ID_VELMAR1, 1), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "getInputVideoTypeForIndex -- board type not handled\n");
}

TEST(DpSelectCodes, RoundTrips) {
    EXPECT_EQ(EncodeSdiOutputSelect(2, 1, true), 1203);
    int mode = -1, range = -1;
    DecodeSdiOutputSelect(1203, mode, range);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(range, 1);
    EXPECT_EQ(EncodeSdiInputSelect(1, 2), 6002);
    DecodeSdiInputSelect(6002, mode, range);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(range, 2);
    // 7 is a marker: code 6004 carries no range, so decoding must leave the variable as it was.
    // The same holds below for the unknown code 1999, which also falls back to mode 0.
    range = 7;
    DecodeSdiInputSelect(6004, mode, range);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(range, 7);
    DecodeSdiOutputSelect(1999, mode, range);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(range, 7);
    // Goes through the 20 combinations of five modes, two ranges and both alternatives. The
    // alternative flag changes the code but must not change the decoded mode.
    for (int m = 0; m <= 4; ++m)
        for (int r = 1; r <= 2; ++r)
            for (bool alt : {false, true}) {
                int dm = -1, dr = r;
                DecodeSdiOutputSelect(EncodeSdiOutputSelect(m, r, alt), dm, dr);
                EXPECT_EQ(dm, m);
                // The range is compared for mode 2 alone, the RGB selection, where it is part of
                // the meaning.
                if (m == 2) {
                    EXPECT_EQ(dr, r);
                }
            }
}

TEST(DpWidgetSetters, ChangeOnlyAndStyleSheets) {
    QComboBox combo;
    combo.addItem("a", 10);
    combo.addItem("b", 20);
    // The spy is created after the items because adding the first one to an empty combo already
    // changes the current index and would be counted. QOverload picks the int version of the
    // signal.
    QSignalSpy changed(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    SelectComboItemByData(&combo, 20);
    SelectComboItemByData(&combo, 20);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
    // Data that no item carries clears the selection instead of keeping the old one.
    SelectComboItemByData(&combo, 99);
    EXPECT_EQ(combo.currentIndex(), -1);
    QCheckBox box;
    QSignalSpy toggled(&box, &QCheckBox::toggled);
    SetCheckedIfChanged(&box, true);
    SetCheckedIfChanged(&box, true);
    // A null widget must be ignored, which lets callers pass controls that a pane does not have.
    SetCheckedIfChanged(nullptr, true);
    EXPECT_EQ(toggled.count(), 1);
    QLabel label;
    SetTextIfChanged(&label, "x");
    SetTextIfChanged(nullptr, "x");
    EXPECT_EQ(label.text(), "x");
    EXPECT_EQ(StatusStyleSheet(4), "color: rgb(72,147,189)");
    EXPECT_EQ(StatusStyleSheet(3), "color: rgb(100,100,100)");
    EXPECT_EQ(StatusStyleSheet(9), "color: rgb(165,80,80)");
    EXPECT_EQ(WarningStyleSheet(2), "color: rgb(237,96,96)");
    EXPECT_EQ(WarningStyleSheet(0), "color: rgb(200,200,200)");
}

using dptest::SettingsTest;

// Selections 3 and 4 need both outputs, so choosing one sets the pair, and leaving it releases the
// pair. Output 1 goes to 3 and output 2 follows; going back to 0 resets both; then 1 on output 1
// leaves output 2 at 0, since neither the old nor the new selection is shared.
TEST_F(SettingsTest, SdiOutputSelectionsDriveBothOutputsTogether) {
    auto ds = Open(0);
    ds->LoadDefaults();
    DeviceState state{};
    VRDDeviceInfo info;
    info.deviceID = DEVICE_ID_TOLVAN4;
    DpSupport support;
    // Only raw pointers are handed over, so the settings, state and info objects must outlive the
    // last call on support.
    support.setShared(&state, &info, ds.get());
    support.SelectSdiOutput1(3);
    EXPECT_EQ(ds->GetSdiOutput(1, true), 3);
    support.SelectSdiOutput1(0);  // the old selection drove both: output 2 follows
    EXPECT_EQ(ds->GetSdiOutput(1, true), 0);
    support.SelectSdiOutput1(1);
    EXPECT_EQ(ds->GetSdiOutput(0, true), 1);
    EXPECT_EQ(ds->GetSdiOutput(1, true), 0);
    support.SelectSdiOutput2(4);
    EXPECT_EQ(ds->GetSdiOutput(0, false), 4);
    support.SelectHdmiOutput(2);
    EXPECT_EQ(ds->GetHdmiOutputSelect(true), 2);
    EXPECT_EQ(ds->GetSdiOutput(0, false), 4);  // only the output-only device couples HDMI and SDI
    // Changing the ID in place is enough, as support reads info through its pointer. On this
    // device the HDMI choice of 1 is also written to SDI output 1, replacing the 4 left from
    // above.
    info.deviceID = DEVICE_ID_PLINQ;
    support.SelectHdmiOutput(1);
    EXPECT_EQ(ds->GetSdiOutput(0, false), 1);
}

// Qt's offscreen platform plug-in keeps its screen objects until exit on
// purpose (their stacks end in Qt's own libraries); they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its exact C name, hence extern "C". Each line of the
    // string is one rule, and a leak is dropped when a rule matches part of a function, file or
    // module name in its stack.
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\nleak:QScreen::QScreen\nleak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\nleak:ExternalRefCountData::getAndRef\n"
           "leak:libQt5Core.so\n";
}
