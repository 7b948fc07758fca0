// The signal-flow diagram: item placement for every board model, the rebuild,
// the refresh of texts, states and converters, the connection colours in a
// rendered picture, the routing menus and their broadcasts, a routing
// change made by another process showing after one status tick, and the
// genlock and pixel format of the panes and the diagram agreeing on three
// board families.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>

#include <functional>
#include <ostream>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "devicepanel/diagram/ConverterItem.h"
#include "devicepanel/diagram/DiagramItem.h"
#include "devicepanel/diagram/DiagramPane.h"
#include "devicepanel/panes/ControlPane.h"
#include "devicepanel/panes/DpMessage.h"
#include "devicepanel/panes/FormatPane.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/tests/DpWindowTestSupport.h"
#include "devicepanel/window/MainWindow.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavMenu.h"

namespace {

using Placement = std::tuple<int, int, int, int>;  // type, index, x, y

// Expected (type, index, x, y) of every item and converter, in creation
// order, with a 540-pixel pane, 44 x 40 connectors (the reference 44 x 36),
// 44 x 34 converters and a 120 x 140 frame buffer.
const std::vector<std::pair<int, std::vector<Placement>>> kPlacements = {
    {DEVICE_ID_RVI, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {3, 0, 87, 84}, {8, 0, 147, 87}, {5, 0, 87, 135}, {8, 0, 147, 138}, {7, 0, 117, 188}, {2, 0, 409, 33}, {9, 0, 336, 36}, {4, 1, 409, 84}, {9, 1, 336, 87}, {6, 0, 409, 135}, {9, 0, 336, 138}}},
    {DEVICE_ID_ONDRAEXPRESS, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {3, 0, 87, 84}, {8, 0, 147, 87}, {7, 0, 87, 137}, {2, 0, 409, 33}, {9, 0, 336, 36}, {4, 0, 409, 84}, {9, 0, 336, 87}, {6, 0, 409, 135}, {9, 0, 336, 138}}},
    {DEVICE_ID_VELMAR22, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {7, 0, 87, 137}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}}},
    {DEVICE_ID_TOLVAN3G, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {7, 0, 87, 188}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {4, 0, 409, 135}, {9, 0, 336, 138}, {6, 0, 409, 186}, {9, 0, 336, 189}}},
    {DEVICE_ID_TOLVAN3GQUAD, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {1, 2, 87, 135}, {8, 2, 147, 138}, {1, 3, 87, 186}, {8, 3, 147, 189}, {7, 0, 87, 290}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {2, 2, 409, 135}, {9, 2, 336, 138}, {2, 3, 409, 186}, {9, 3, 336, 189}, {4, 0, 409, 237}, {9, 0, 336, 240}, {6, 0, 409, 288}, {9, 0, 336, 291}}},
    {DEVICE_ID_RVE_PLUS, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {5, 0, 87, 84}, {8, 0, 147, 87}, {7, 0, 87, 137}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {6, 0, 409, 135}, {9, 0, 336, 138}}},
    {DEVICE_ID_ONDRAXT, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {3, 0, 87, 135}, {8, 0, 147, 138}, {7, 0, 87, 188}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {4, 0, 409, 135}, {9, 0, 336, 138}, {6, 0, 409, 186}, {9, 0, 336, 189}}},
    {DEVICE_ID_VELMAR24, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {1, 2, 87, 135}, {8, 2, 147, 138}, {1, 3, 87, 186}, {8, 3, 147, 189}, {7, 0, 117, 239}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {2, 2, 409, 135}, {9, 2, 336, 138}, {2, 3, 409, 186}, {9, 3, 336, 189}}},
    {DEVICE_ID_PLINQ, {{0, 0, 210, 20}, {2, 0, 409, 33}, {9, 0, 336, 36}, {4, 0, 409, 84}, {9, 0, 336, 87}}},
    {DEVICE_ID_ONDRA4K, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {1, 2, 87, 135}, {8, 2, 147, 138}, {1, 3, 87, 186}, {8, 3, 147, 189}, {3, 0, 87, 237}, {8, 0, 147, 240}, {7, 0, 87, 290}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {2, 2, 409, 135}, {9, 2, 336, 138}, {2, 3, 409, 186}, {9, 3, 336, 189}, {4, 0, 409, 237}, {9, 0, 336, 240}, {2, 4, 409, 288}, {9, 4, 336, 291}}},
    {DEVICE_ID_ONDRA4KUFC, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {3, 0, 87, 135}, {8, 0, 147, 138}, {7, 0, 87, 188}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {4, 0, 409, 135}, {9, 0, 336, 138}, {2, 2, 409, 186}, {9, 2, 336, 189}}},
    {DEVICE_ID_VELMAR44, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {1, 2, 87, 135}, {8, 2, 147, 138}, {1, 3, 87, 186}, {8, 3, 147, 189}, {7, 0, 87, 239}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {2, 2, 409, 135}, {9, 2, 336, 138}, {2, 3, 409, 186}, {9, 3, 336, 189}}},
    {DEVICE_ID_VELMAR88, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {1, 2, 87, 135}, {8, 2, 147, 138}, {1, 3, 87, 186}, {8, 3, 147, 189}, {7, 0, 87, 239}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {2, 2, 409, 135}, {9, 2, 336, 138}, {2, 3, 409, 186}, {9, 3, 336, 189}}},
    {DEVICE_ID_VELMAR1, {{0, 0, 210, 20}, {1, 1, 87, 70}, {8, 1, 147, 73}, {7, 0, 117, 137}, {2, 0, 409, 70}, {9, 0, 336, 73}}},
    {BOARD_ID_TOLVAN3, {{0, 0, 210, 20}, {1, 1, 87, 70}, {8, 1, 147, 73}, {7, 0, 117, 137}, {2, 0, 409, 70}, {9, 0, 336, 73}}},
    {DEVICE_ID_TOLVAN4UFC, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {7, 0, 87, 188}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {4, 0, 409, 135}, {9, 0, 336, 138}, {6, 0, 409, 186}, {9, 0, 336, 189}}},
    {DEVICE_ID_TOLVAN4, {{0, 0, 210, 20}, {1, 0, 87, 33}, {8, 0, 147, 36}, {1, 1, 87, 84}, {8, 1, 147, 87}, {1, 2, 87, 135}, {8, 2, 147, 138}, {1, 3, 87, 186}, {8, 3, 147, 189}, {7, 0, 87, 290}, {2, 0, 409, 33}, {9, 0, 336, 36}, {2, 1, 409, 84}, {9, 1, 336, 87}, {2, 2, 409, 135}, {9, 2, 336, 138}, {2, 3, 409, 186}, {9, 3, 336, 189}, {4, 0, 409, 237}, {9, 0, 336, 240}, {6, 0, 409, 288}, {9, 0, 336, 291}}},
    {DEVICE_ID_VELMAR3G, {{0, 0, 210, 20}, {1, 1, 87, 70}, {8, 1, 147, 73}, {7, 0, 117, 137}, {2, 0, 409, 70}, {9, 0, 336, 73}}},
    {BOARD_ID_RVI_DVI, {{0, 0, 210, 20}, {1, 1, 87, 70}, {8, 1, 147, 73}, {7, 0, 117, 137}, {2, 0, 409, 70}, {9, 0, 336, 73}}},
    {BOARD_ID_RVI_T, {{0, 0, 210, 20}, {1, 1, 87, 70}, {8, 1, 147, 73}, {7, 0, 117, 137}, {2, 0, 409, 70}, {9, 0, 336, 73}}},
};

// The state and the device info are declared before the pane because the pane receives their
// addresses: they exist when it is built and outlive it. A test changes s directly and then calls
// update(0) to have the pane read it.
struct PaneFixture {
    DeviceState s{};
    VRDDeviceInfo info;
    DiagramPane pane;
    explicit PaneFixture(int deviceId) : pane(nullptr, &s, &info, nullptr)
    {
        // The device ID has to be set first, since SetVideoFeatures fills in the rest of the
        // record for that ID.
        info.deviceID = VRDDeviceID(deviceId);
        CVRDDeviceScanner features(false, 256);
        features.SetVideoFeatures(info);
        // The size comes before InitUi because items are placed from the pane's width: with 540
        // pixels the 120-pixel frame buffer starts at (540 - 120) / 2 = 210.
        pane.resize(540, 360);
        pane.InitUi();
        s.deviceReady = true;
        // Gives every input and output the same plain state, 1, so that a test only sets the ones
        // it is about.
        for (int& st : s.inputState) st = 1;
        for (int& st : s.outputState) st = 1;
    }
};

// value() returns a null pointer for a key without a label, so both helpers may only be asked for
// labels the item has.
QString Text(const DiagramItem* item, int key) { return item->labels.value(key)->text(); }
QString Style(const DiagramItem* item, int key) { return item->labels.value(key)->styleSheet(); }

}  // namespace

// Compares each model's whole item list with the table, so a shifted item, an extra or absent one
// and a changed creation order all fail.
TEST(DiagramPane, PlacementForEveryModel)
{
    for (const auto& model : kPlacements) {
        // Worked example from the table: connector rows are 51 pixels apart, y 33, 84, 135 and so
        // on. A converter sits 3 pixels lower than its connector, (40 - 34) / 2, which puts both
        // on one centre line. A single connector stands at y 70, so its middle, 70 + 20 = 90, is
        // level with the middle of the frame buffer.
        PaneFixture f(model.first);
        std::vector<Placement> actual;
        for (const DiagramItem* item : f.pane.allItems())
            actual.emplace_back(item->itemType, item->itemIndex, item->x(), item->y());
        // The device ID is printed in hexadecimal, the form in which board IDs are written
        // elsewhere in these tests.
        EXPECT_EQ(actual, model.second) << std::hex << model.first;
        // Anchors sit 7 pixels inside the item, at its vertical middle.
        const DiagramItem* fb = f.pane.frameBufferItem();
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(fb->size(), QSize(120, 140));
        // With the frame buffer at (210, 20) and 120 x 140 in size, the anchors are 210 + 7 = 217
        // on the input side and 210 + 120 - 7 = 323 on the output side, both at y 20 + 70 = 90.
        EXPECT_EQ(fb->inAnchor[0], 217);
        EXPECT_EQ(fb->outAnchor[0], 323);
        EXPECT_EQ(fb->inAnchor[1], 90);
    }
}

TEST(DiagramPane, ItemsLabelsAndRebuild)
{
    // This board has five SDI outputs, four SDI inputs, HDMI both ways and a reference, so a
    // rebuild has many items and labels to replace.
    PaneFixture f(DEVICE_ID_ONDRA4K);
    // findChildren searches the whole tree below the pane, so it also counts labels whose parent
    // is an item and not the pane.
    const int labels = f.pane.findChildren<QLabel*>().size();
    const int items = f.pane.allItems().size();
    // A second InitUi must replace the first set. The counts are compared without running the
    // event loop, so old labels that were only scheduled for deletion would still be counted. Item
    // pointers are fetched after this call, not before it.
    f.pane.InitUi();
    EXPECT_EQ(f.pane.findChildren<QLabel*>().size(), labels);
    EXPECT_EQ(f.pane.allItems().size(), items);
    // The reference has no converter, every other input and output one.
    EXPECT_EQ(f.pane.sdiOutputConverters().size(), f.pane.sdiOutputs().size());
    // The fifth output, index 4, comes last in the list although the HDMI output was created
    // before it; it is the monitor output and has a name of its own.
    EXPECT_EQ(f.pane.sdiOutputs().last()->itemIndex, 4);
    EXPECT_EQ(Text(f.pane.sdiOutputs().last(), 1), QStringLiteral("SDI Mon"));
    const DiagramItem* ref = f.pane.referenceItem();
    // The test has not called update() yet, so these are the texts the labels hold straight after
    // InitUi.
    EXPECT_EQ(Text(ref, 2), QStringLiteral("Freerun"));
    EXPECT_EQ(Text(ref, 3), QStringLiteral("Genlock:"));
    // The label is placed relative to the reference item but in the pane's coordinates, which is
    // why the item's position is added.
    EXPECT_EQ(ref->labels.value(2)->geometry(), QRect(ref->x() + 87, ref->y() + 28, 85, 14));
    // Right-side labels at W - 92; left labels end one pixel right of the item's left edge.
    const DiagramItem* out = f.pane.hdmiOutputItem();
    // With the 540-pixel pane, 540 - 92 = 448.
    EXPECT_EQ(out->labels.value(0)->x(), 448);
    const DiagramItem* in = f.pane.sdiInputs().first();
    // QRect::right() is the last column inside the rectangle, one less than left plus width, hence
    // the + 1. For the first input at x 87 the last label column is 88.
    EXPECT_EQ(in->labels.value(0)->geometry().right() + 1, in->x() + 2);
    EXPECT_EQ(in->labels.value(0)->objectName(), QStringLiteral("ItemLabel0"));
    EXPECT_EQ(f.pane.hdmiOutputConverter()->labels.value(1)->text(), QStringLiteral("Converter"));
    // The first frame-buffer label rows are children of the item itself.
    EXPECT_EQ(f.pane.frameBufferItem()->labels.value(5)->parent(), f.pane.frameBufferItem());
    // This y counts from the top of the frame-buffer item, the label's parent, and not from the
    // top of the pane.
    EXPECT_EQ(f.pane.frameBufferItem()->labels.value(5)->y(), 65);
    // PLINQ: no input and no reference item.
    PaneFixture plinq(DEVICE_ID_PLINQ);
    // For such a board the input list is empty and referenceItem() is null, so code that uses
    // either has to allow for that.
    EXPECT_TRUE(plinq.pane.sdiInputs().isEmpty());
    EXPECT_EQ(plinq.pane.referenceItem(), nullptr);
}

TEST(DiagramPane, FrameBufferAndReferenceRefresh)
{
    // Each case changes a few fields of a fresh, ready state and names the one frame-buffer label
    // that must follow. Labels are addressed by key, 0 for the video format up to 8 for timelapse.
    struct Case {
        const char* name;
        std::function<void(DeviceState&)> set;
        int label;
        const char* text;
        // Three looks matter here: the status style of the format label, plain grey (200,200,200)
        // for a setting that is simply on, and red (237,96,96) for one that cannot work as set,
        // such as the keyer with format 19 or timelapse without a length.
        QString style;
    } cases[] = {
        {"not ready red", [](DeviceState& s) { s.deviceReady = false; s.videoFormat = 2; }, 0, "1080i29.97", StatusStyleSheet(2)},
        {"ready blue", [](DeviceState& s) { s.videoFormat = 2; }, 0, "1080i29.97", StatusStyleSheet(0)},
        {"pixel format past the table", [](DeviceState& s) { s.frameBuffer1Format = 40; }, 2, "None", "color: rgb(200,200,200)"},
        {"negative pixel format", [](DeviceState& s) { s.frameBuffer1Format = -3; }, 2, "YUV-10", "color: rgb(200,200,200)"},
        {"rgb smpte range", [](DeviceState& s) { s.frameBuffer1Format = 4; s.frameBuffer1RgbRange = 1; s.channel1ControlBit11 = 1; }, 2, "RGBs-10", "color: rgb(165,80,80)"},
        {"follow in", [](DeviceState& s) { s.followInputFormatMode = true; }, 3, "Follow In", "color: rgb(200,200,200)"},
        {"vanc i/o", [](DeviceState& s) { s.vancMode = s.vancGeometry = true; }, 4, "VANC I/O", "color: rgb(200,200,200)"},
        {"keyer problem", [](DeviceState& s) { s.dskMode = 1; s.videoFormat = 19; }, 5, "DS Keyer", "color: rgb(237,96,96)"},
        {"burn-in", [](DeviceState& s) { s.timecodeBurnInMode = 2; }, 6, "TC Burn-In", "color: rgb(200,200,200)"},
        {"custom lut", [](DeviceState&) {}, 7, "Custom LUT", "color: rgb(200,200,200)"},
        {"timelapse without length", [](DeviceState& s) { s.timelapseEnable = true; s.videoFormat = 2; }, 8, "Timelapse", "color: rgb(237,96,96)"},
    };
    for (const Case& c : cases) {
        // A new pane per case keeps one case's settings from showing in the labels of the next.
        PaneFixture f(DEVICE_ID_TOLVAN4);
        // Runs after the fixture has set deviceReady to true, so the first case can take it back.
        c.set(f.s);
        f.pane.update(0);
        const DiagramItem* fb = f.pane.frameBufferItem();
        EXPECT_EQ(Text(fb, c.label), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(Style(fb, c.label), c.style) << c.name;
        // The frame buffer and the reference change icon together: state 0 for a ready device and
        // 2 for one that is not.
        EXPECT_EQ(fb->state, f.s.deviceReady ? 0 : 2) << c.name;
        EXPECT_EQ(f.pane.referenceItem()->state, f.s.deviceReady ? 0 : 2) << c.name;
    }
}

TEST(DiagramPane, InputLineStatesAndConverters)
{
    {
        // Dual link selected: every SDI input is in use.
        PaneFixture f(DEVICE_ID_VELMAR44);
        f.s.videoFormat = 2;
        // Selection 5 is the dual-link choice and names no single connector. Each input then keeps
        // its own state as line state, which means none is drawn as unused.
        f.s.videoInput = 5;
        f.pane.update(0);
        for (const DiagramItem* in : f.pane.sdiInputs())
            EXPECT_EQ(in->lineState, in->state);
        // Selection 1 is the second input, counted from 0. The first input's line state becomes 3,
        // the value for a connector that is not in use, while the second must have some other
        // value.
        f.s.videoInput = 1;
        f.pane.update(0);
        EXPECT_EQ(f.pane.sdiInputs().at(0)->lineState, 3);
        EXPECT_NE(f.pane.sdiInputs().at(1)->lineState, 3);
        // No format was set for this input, so its label says so even though the input is
        // selected.
        EXPECT_EQ(f.pane.sdiInputs().at(1)->labels.value(0)->text(), QStringLiteral("No Video"));
    }
    struct Case {
        const char* name;
        std::function<void(DeviceState&)> set;
        // The converter is looked up through a function because the pane it belongs to is only
        // built inside the loop.
        std::function<ConverterItem*(DiagramPane&)> converter;
        bool shown;
        // Compared only when the converter is shown; hidden cases carry 0 here and expect the
        // neutral caption "Converter".
        int mode;
        const char* text;
    } cases[] = {
        {"secondary output down converts", [](DeviceState& s) { s.sdiOutput[0] = 1; },
         [](DiagramPane& p) { return p.sdiOutputConverters().at(0); }, true, Down, "Down Convert"},
        {"primary output no converter", [](DeviceState&) {},
         [](DiagramPane& p) { return p.sdiOutputConverters().at(0); }, false, 0, "Converter"},
        {"secondary 0 hides", [](DeviceState& s) { s.sdiOutput[0] = 1; s.secondaryVideoFormat = 0; },
         [](DiagramPane& p) { return p.sdiOutputConverters().at(0); }, false, 0, "Converter"},
        {"up converting input", [](DeviceState& s) { s.videoInput = 0; s.secondaryVideoFormat = 32; s.inputFormat[0] = 32; },
         [](DiagramPane& p) { return p.sdiInputConverters().at(0); }, true, Up, "Up Convert"},
        {"hdmi secondary 720", [](DeviceState& s) { s.secondaryVideoFormat = 4; s.hdmiOutputSelect = 1; },
         [](DiagramPane& p) { return p.hdmiOutputConverter(); }, true, CrossDown, "1080 to 720"},
        {"quad analog quadrant 3", [](DeviceState& s) { s.videoFormat = s.videoFormatCopy = 85; s.analogOutput = 7; },
         [](DiagramPane& p) { return p.analogOutputConverter(); }, true, Quadrant3, "Quadrant 3"},
        {"quad analog default quadrant", [](DeviceState& s) { s.videoFormat = s.videoFormatCopy = 85; s.analogOutput = 1; },
         [](DiagramPane& p) { return p.analogOutputConverter(); }, true, Quadrant1, "Quadrant 1"},
        {"quad hides decided converters", [](DeviceState& s) { s.videoFormat = s.videoFormatCopy = 85; s.sdiOutput[0] = 1; },
         [](DiagramPane& p) { return p.sdiOutputConverters().at(0); }, false, 0, "Converter"},
    };
    for (const Case& c : cases) {
        PaneFixture f(DEVICE_ID_TOLVAN3G);  // has a format converter
        // The common start is primary format 2, 1080i29.97, with secondary format 32, 525i29.97.
        // Cases for a quad format change videoFormat and videoFormatCopy together.
        f.s.videoFormat = f.s.videoFormatCopy = 2;
        f.s.secondaryVideoFormat = 32;
        // Applied after the common formats so that a case can override them. For example,
        // sdiOutput[0] = 1 puts the secondary format on output 1: going from 1080 to 525 lines is
        // a down conversion. An input that itself carries format 32 has to go the other way and is
        // up converted.
        c.set(f.s);
        f.pane.update(0);
        ConverterItem* conv = c.converter(f.pane);
        ASSERT_NE(conv, nullptr) << c.name;
        // isHidden() reports the converter's own flag. The pane is never shown in this test, so
        // isVisible() would be false for every converter.
        EXPECT_EQ(!conv->isHidden(), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(conv->mode, c.mode) << c.name;
        }
        // The caption is checked for hidden converters too: hiding has to leave "Converter" there
        // and not an earlier conversion's name.
        EXPECT_EQ(conv->labels.value(1)->text(), QString::fromLatin1(c.text)) << c.name;
    }
}

// Draws the pane into an image and reads single pixels on the connection lines, which checks the
// route of each line as well as the pen chosen for it.
TEST(DiagramPane, JointColoursInARenderedImage)
{
    PaneFixture f(DEVICE_ID_VELMAR22);
    f.s.videoFormat = f.s.videoFormatCopy = 2;
    f.s.inputFormat[0] = f.s.inputFormat[1] = 2;
    f.s.videoInput = 0;
    // State 3 marks a dual-link signal. Its two lines are bundled, so they run side by side
    // towards the frame buffer and do not meet it separately.
    f.s.inputState[0] = 3;  // inputs 1 and 2 carry one dual-link signal
    f.s.outputState[0] = 3;
    f.s.sdiOutput[0] = 1;   // output 1 shows a secondary format that is not set: alarm
    f.pane.update(0);
    // The two line states are the precondition of the colour checks. Asserting them first
    // separates a wrong state from a wrong drawing.
    ASSERT_EQ(f.pane.sdiInputs().at(1)->lineState, 3);
    ASSERT_EQ(f.pane.sdiOutputs().at(0)->lineState, 2);
    f.pane.show();
    // The probes below are image pixels, so they hold for a picture rendered at a device pixel
    // ratio of 1.
    const QImage img = f.pane.grab().toImage();
    const QColor normal(93, 108, 120), alarm(128, 86, 86);
    // Input joint: x = 0.87 * 124 + 0.13 * 217 -> 136; bends at y 75 and 81.
    struct Probe {
        // Each line is probed twice, once on its vertical part and once on its horizontal part.
        // Input 1 leaves its connector at y 33 + 20 = 53 and bends at 75, so y 64 lies on the
        // vertical piece; x 180 lies between the joint at 136 and the frame buffer at 210. On the
        // output side the joint is at 0.87 * 416 + 0.13 * 323, about 404, so x 402 is on its
        // vertical piece.
        int x, y;
        QColor colour;
    } probes[] = {
        {135, 64, normal}, {180, 75, normal},  // input 1, in use
        {135, 92, alarm},  {180, 81, alarm},   // input 2, not in use: the alarm pen
        {402, 64, alarm},  {360, 75, alarm},   // output 1, unusable secondary
        {402, 92, normal}, {360, 81, normal},  // output 2
    };
    for (const Probe& p : probes)
        EXPECT_EQ(img.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
    // Between the bundled lines there is no line.
    EXPECT_NE(img.pixelColor(180, 78), normal);
    // Both pens are ruled out, because lines that were too thick or too close together could fill
    // the gap at y 78 with either colour.
    EXPECT_NE(img.pixelColor(180, 78), alarm);
}

namespace {

// One row is one right-click: which item of which board, the state at that moment, what the menu
// has to offer or leave out, and what choosing one entry sends.
struct MenuCase {
    const char* name;
    int deviceId;
    int itemType;
    int itemIndex;
    std::function<void(DeviceState&)> set;
    std::vector<const char*> present;
    std::vector<const char*> absent;
    // This number is the entry's data and not its position in the menu, so it stays the same when
    // entries are added or reordered.
    int pick;  // data of the entry chosen, or -99 for none
    // Pairs of message type and value in the order they are sent. One choice may send two: an RGB
    // entry for an input first announces RGB, {15, 1}, and then its range, {16, 2} for SMPTE or
    // {16, 1} for full.
    std::vector<std::pair<int, int64_t>> messages;
};

// Returns the first match in creation order, or null when the board has no such item. The type and
// index of a converter need not be unique: the Tolvan 3G has three output converters with index 0,
// for SDI 1, analog and HDMI.
const DiagramItem* FindItem(const DiagramPane& pane, int type, int index)
{
    for (const DiagramItem* item : pane.allItems())
        if (item->itemType == type && item->itemIndex == index)
            return item;
    return nullptr;
}

}  // namespace

TEST(DiagramPane, ContextMenusAndTheirBroadcasts)
{
    qRegisterMetaType<DpMessage>("DpMessage");
    // Entry data often holds an offset that is removed before sending: 1832 sends the secondary
    // format 32, 4502 sends 2, 1506 sends 6 and 5101 sends input 1. The HDMI input of the board
    // with two SDI inputs, 5300, becomes input 2, after inputs 0 and 1. The SDI output 2 sources
    // are sent as they are, 1004 as 1004, and the automatic transport, 3999, becomes -1.
    const MenuCase cases[] = {
        {"rve plus offers no 2K", DEVICE_ID_RVE_PLUS, FrameBuffer, 0, [](DeviceState& s) { s.defaultVideoOutputMode = 4; },
         {"1080i29.97"}, {"2Kp24"}, 8, {{0, 8}}},
        {"velmar88 offers four inputs", DEVICE_ID_VELMAR88, SdiInput, 0, [](DeviceState&) {},
         {"SDI 3", "SDI 4", "UHD/4K 4-wire"}, {}, 5101, {{14, 1}}},
        {"velmar44 offers two inputs", DEVICE_ID_VELMAR44, SdiInput, 1, [](DeviceState&) {},
         {"SDI 1", "SDI 2", "Dual Link"}, {"SDI 3"}, -99, {}},
        {"single input", DEVICE_ID_VELMAR1, SdiInput, 1, [](DeviceState&) {}, {"Input"}, {"SDI", "HDMI"}, -99, {}},
        {"rgb smpte input", DEVICE_ID_TOLVAN3G, SdiInput, 0, [](DeviceState&) {}, {"RGB-SMPTE", "RGB-Full", "YUV"}, {}, 6002, {{15, 1}, {16, 2}}},
        {"rgb full input", DEVICE_ID_TOLVAN3G, SdiInput, 0, [](DeviceState&) {}, {}, {}, 6003, {{15, 1}, {16, 1}}},
        {"yuv input", DEVICE_ID_TOLVAN3G, SdiInput, 0, [](DeviceState&) {}, {}, {}, 6001, {{15, 0}}},
        {"stereo input", DEVICE_ID_TOLVAN3G, SdiInput, 1, [](DeviceState&) {}, {"Stereo 3D"}, {}, 6004, {{15, 2}}},
        {"auto transport out 1", DEVICE_ID_VELMAR44, SdiOutput, 0, [](DeviceState&) {}, {"Auto", "Quadrants 2-wire"}, {}, 3999, {{3, -1}}},
        {"auto transport out 2", DEVICE_ID_VELMAR44, SdiOutput, 1, [](DeviceState&) {}, {"SMPTE 425"}, {}, 3999, {{4, -1}}},
        {"4k transport", DEVICE_ID_VELMAR44, SdiOutput, 1, [](DeviceState&) {}, {}, {}, 4502, {{7, 2}}},
        {"secondary format out 1", DEVICE_ID_TOLVAN3G, SdiOutput, 0, [](DeviceState& s) { s.videoFormat = 2; },
         {"- Secondary Format Select -", "525i29.97"}, {}, 1832, {{1, 32}}},
        {"source out 2", DEVICE_ID_TOLVAN3G, SdiOutput, 1, [](DeviceState&) {}, {"Primary", "Secondary", "Video+Key"}, {}, 1004, {{6, 1004}}},
        {"sdi mon of a 4k box", DEVICE_ID_ONDRA4K, SdiOutput, 4, [](DeviceState&) {}, {"SDI Out Auto"}, {"Primary"}, -99, {}},
        {"sdi mon at index 2", DEVICE_ID_ONDRA4KUFC, SdiOutput, 2, [](DeviceState&) {}, {"Primary"}, {"SDI Out Auto"}, 1000, {{6, 1000}}},
        {"hdmi quadrant", DEVICE_ID_TOLVAN4, HdmiOutput, 0, [](DeviceState&) {}, {"4K 1/2 Framerate", "Quadrant 4"}, {}, 1506, {{9, 6}}},
        {"analog quarter", DEVICE_ID_TOLVAN4, AnalogOutput, 0, [](DeviceState&) {}, {"4K Quarter"}, {"4K 1/2 Framerate"}, 1509, {{12, 9}}},
        {"hdmi input source", DEVICE_ID_ONDRAXT, HdmiInput, 0, [](DeviceState&) {}, {"SDI 1", "HDMI"}, {}, 5300, {{14, 2}}},
        {"reference ltc", DEVICE_ID_ONDRAXT, Reference, 0, [](DeviceState&) {}, {"- Genlock -", "LTC In"}, {}, 1001, {{17, 1}}},
        {"reference video in", DEVICE_ID_TOLVAN3G, Reference, 0, [](DeviceState&) {}, {"Video In"}, {"LTC In"}, 2, {{18, 2}}},
        {"converter opens nothing", DEVICE_ID_TOLVAN3G, OutputConverter, 0, [](DeviceState&) {}, {}, {}, -99, {}},
    };
    for (const MenuCase& c : cases) {
        PaneFixture f(c.deviceId);
        // The state has to be complete before the menu is built, since entries are offered
        // according to it.
        c.set(f.s);
        const DiagramItem* item = FindItem(f.pane, c.itemType, c.itemIndex);
        ASSERT_NE(item, nullptr) << c.name;
        ZavMenu menu;
        // The menu is filled but never opened, because exec() would wait for a user. The returned
        // kind is kept, as MenuChoice needs it to know which menu the chosen number came from.
        const DiagramPane::MenuKind kind = f.pane.BuildContextMenu(menu, item);
        // In the item types the two converter kinds come after the connectors and the frame
        // buffer, so this comparison says that converters, and nothing else, have no menu.
        EXPECT_EQ(kind == DiagramPane::NoMenu, c.itemType >= InputConverter) << c.name;
        for (const char* text : c.present)
            EXPECT_GE(menu.indexOfText(QString::fromLatin1(text)), 0) << c.name << ": " << text;
        for (const char* text : c.absent)
            EXPECT_LT(menu.indexOfText(QString::fromLatin1(text)), 0) << c.name << ": " << text;
        // Headings and placeholders are never enabled.
        for (QAction* a : menu.actions()) {
            // An action without data reads as 0 here, so separators do not count as headings.
            if (a->data().toInt() == 9000) {
                EXPECT_FALSE(a->isEnabled()) << c.name << ": " << a->text().toStdString();
            }
        }
        std::vector<std::pair<int, int64_t>> sent;
        // The lambda is called directly while the signal is being emitted, so the list is complete
        // as soon as MenuChoice returns.
        QObject::connect(&f.pane, &DiagramPane::BroadcastMessage,
                         [&sent](DpMessage type, uint64_t value) { sent.emplace_back(int(type), int64_t(value)); });
        if (c.pick != -99)
            f.pane.MenuChoice(kind, item, c.pick);
        // Compares number, order and values, so a repeated or additional broadcast fails as well
        // as a wrong one.
        EXPECT_EQ(sent, c.messages) << c.name;
    }
}

TEST(DiagramPane, FrameBufferMenuLockedWhileOwned)
{
    // Two separate reasons lock the menu: a signature of another owner although the default output
    // mode is 4, and an output mode of 0 without any owner. Each is tried alone, so neither can
    // hide behind the other.
    for (const auto& set : std::vector<std::function<void(DeviceState&)>>{
             [](DeviceState& s) { s.ownerSignature = 0x41424344; s.defaultVideoOutputMode = 4; },
             [](DeviceState& s) { s.defaultVideoOutputMode = 0; }}) {
        PaneFixture f(DEVICE_ID_TOLVAN4);
        f.s.videoFormat = 2;
        set(f.s);
        ZavMenu menu;
        f.pane.BuildContextMenu(menu, f.pane.frameBufferItem());
        // Stays -1 when nothing is checked. A locked menu still has to mark the current format,
        // here 2, even though no entry can be chosen.
        int checked = -1;
        for (QAction* a : menu.actions()) {
            EXPECT_FALSE(a->isEnabled());
            if (a->isChecked())
                checked = a->data().toInt();
        }
        EXPECT_EQ(checked, 2);
    }
}

using DiagramWindowTest = dptest::WindowTest;

TEST_F(DiagramWindowTest, RoutingChangeFromAnotherProcessShowsAfterOneTick)
{
    // The other program is forked before the window starts its threads and
    // waits on a pipe; it selects input 2 through the card when told to (and
    // does nothing when the pipe closes early).
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Forking comes first because a child gets only the calling thread: a lock held by one of the
    // window's threads at that moment would stay locked in the child for good.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        // The child has closed its own copy of the write end. Otherwise that copy would keep the
        // pipe open, and the read could never report that the parent had gone.
        char c = 0;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(2);
        // The card is opened only after the signal, so the child does not touch the board earlier.
        // _exit then leaves without running destructors or exit handlers, so the child never goes
        // on into the rest of the test or its clean-up. Its code is 0 for success, 1 when the card
        // refused and 2 when no signal came.
        CVRDCard card(0, false, 256, nullptr);
        ::_exit(card.IsOpen() && card.SetInputVideoSelect(1) ? 0 : 1);
    }
    ::close(go[0]);
    // Ties the write end of the pipe and the child together, so that the child ends and is waited
    // for on every way out of the test, including a failed ASSERT, which returns early.
    struct Release {
        int fd;
        pid_t pid;
        bool sent = false;
        // Sends the byte and waits for the child to exit, so the routing change is complete when
        // this returns and the next tick cannot run ahead of it.
        int Go()
        {
            sent = ::write(fd, "g", 1) == 1;
            ::close(fd);
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child ended by a signal has no exit code and is reported as -1, which the caller's
            // comparison with 0 rejects.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // Without a signal sent, closing the pipe is what lets the child's read return. It has to
        // come before waitpid, or both processes would wait for each other.
        ~Release()
        {
            if (!sent) {
                ::close(fd);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } release{go[1], child};
    MainWindow window(-1);
    window.StatusTimer();
    DiagramPane* diagram = window.diagram();
    ASSERT_GE(diagram->sdiInputs().size(), 2);
    // The starting point must be the first input in use and the second not; otherwise the reversed
    // result at the end would prove nothing.
    ASSERT_NE(diagram->sdiInputs().at(0)->lineState, 3);
    ASSERT_EQ(diagram->sdiInputs().at(1)->lineState, 3);
    ASSERT_EQ(release.Go(), 0);
    // The tick is called directly, with no event loop running, so exactly one refresh lies between
    // the other process's change and the checks.
    window.StatusTimer();  // one refresh period
    EXPECT_EQ(diagram->sdiInputs().at(0)->lineState, 3);
    EXPECT_NE(diagram->sdiInputs().at(1)->lineState, 3);
}

namespace {

// The three diagram families of the documentation: a quad board, an RVI, a
// Tolvan 3G.
struct FamilyBoard
{
    const char* config;
    // Used for the test's name suffix and for failure messages.
    const char* name;
    const char* secondInput;   // the diagram's name of the reference of video input 1
};

// GoogleTest finds this overload because it is in the same namespace as FamilyBoard. Without it, a
// parameter would be printed as raw bytes.
void PrintTo(const FamilyBoard& board, std::ostream* os) { *os << board.name; }

// WindowTest is already a test fixture, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PanelAgreesWithDiagram : public dptest::WindowTest, public ::testing::WithParamInterface<FamilyBoard>
{
protected:
    // Replaces the fixture's board list with the single board of the family under test. GoogleTest
    // sets the parameter before it creates the fixture, so it can be read during set-up.
    std::string Boards() const override { return GetParam().config; }
};

// The diagram's name of the frame buffer's format without the SMPTE-range
// mark of an RGB format (the pane shows the range in a list of its own).
QString FullRangeName(const DiagramItem* frameBuffer)
{
    // Undoes the range mark, "RGBs-10" back to "RGB-10", and leaves names such as "YUV-10" as they
    // are. It works on a copy of the text, so the label itself keeps its mark.
    return Text(frameBuffer, 2).replace(QStringLiteral("s-"), QStringLiteral("-"));
}

uint32_t BoardReference(MainWindow& window)
{
    // The field has three bits, so a real value is 0 to 7. Starting at 99 means a read that
    // delivers nothing cannot match an expected value.
    uint32_t v = 99;
    // Mask 0x1C00 selects bits 10 to 12 and the shift by 10 brings them down: a register content
    // of 0x0C00 gives 3, the free-run code.
    window.deviceSettings().Card()->ReadRegister(0, v, 0x1C00, 10);
    return v;
}

} // namespace

// Genlock: whatever the control pane's radio buttons or the diagram's
// reference menu choose reaches the board (register 0, bits 10-12, as the
// driver applies the display reference) and the diagram's reference label
// after the next status tick, in step with the pane's buttons.
TEST_P(PanelAgreesWithDiagram, GenlockReachesTheBoardAndTheDiagram)
{
    MainWindow window(-1);
    window.show();   // the tick updates only the shown pane
    // The control pane has to be the selected one before the tick, or its buttons would keep their
    // earlier state.
    window.SelectListItem(MainWindow::kTabControl);
    window.StatusTimer();
    auto* pane = qobject_cast<ControlPane*>(window.pane(MainWindow::kTabControl));
    ASSERT_NE(pane, nullptr);
    DiagramItem* reference = window.diagram()->referenceItem();
    ASSERT_NE(reference, nullptr);
    // At start: the stored "Free Run" everywhere.
    EXPECT_TRUE(pane->freeRunButton()->isChecked());
    EXPECT_EQ(Text(reference, 2), QStringLiteral("Freerun"));
    EXPECT_EQ(BoardReference(window), 3u);
    // Three numberings meet here. The menu message uses 0 for free run, 1 for the reference input
    // and 2 for the video input, while the board's field holds 3, 0 and 1 for the same choices
    // with the first input selected.
    const struct
    {
        const char* step;
        std::function<void()> choose;
        QRadioButton* button;
        // The selected video input decides what "Video In" refers to: with 0 the diagram says "SDI
        // In 1", with 1 it uses the family's own name for the second input.
        int videoInput;
        const char* diagram;
        // 0xFF means that no fixed value is expected, because the second input is SDI on two of
        // the boards and HDMI on the third.
        uint32_t board;
    } steps[] = {
        {"Ref In", [&] { pane->refInButton()->setChecked(true); }, pane->refInButton(), 0, "Ref In", 0},
        {"Free Run", [&] { pane->freeRunButton()->setChecked(true); }, pane->freeRunButton(), 0, "Freerun", 3},
        {"Video In", [&] { pane->videoInButton()->setChecked(true); }, pane->videoInButton(), 0, "SDI In 1", 1},
        {"menu: Ref In", [&] { window.Message(kMsgReferenceSource, 1); }, pane->refInButton(), 0, "Ref In", 0},
        {"menu: video input 1", [&] { window.Message(kMsgReferenceSource, 2); }, pane->videoInButton(), 1,
         GetParam().secondInput, 0xFF},
        {"menu: Free Run", [&] { window.Message(kMsgReferenceSource, 0); }, pane->freeRunButton(), 1, "Freerun", 3},
    };
    // Every step picks a different button from the step before it. This matters for the first
    // three, since setChecked(true) on a button that is already checked emits no toggle.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Set before the choice, so that the reference is worked out for the intended input.
        window.deviceSettings().SetVideoInput(s.videoInput);
        s.choose();
        window.StatusTimer();
        EXPECT_TRUE(s.button->isChecked());
        EXPECT_EQ(Text(reference, 2), QLatin1String(s.diagram));
        if (s.board != 0xFF) {
            EXPECT_EQ(BoardReference(window), s.board);
        }
        // Holds for every step, also for the one without a fixed board value: the state the
        // diagram draws from must equal what the register says.
        EXPECT_EQ(uint32_t(window.deviceState().referenceSource), BoardReference(window));
    }
}

// Pixel format: the format pane's "Pixel Format" names the frame buffer's
// format, as the diagram's frame-buffer label does, after each choice and
// after another program put its own format on the frame buffer.
TEST_P(PanelAgreesWithDiagram, PixelFormatIsTheFrameBuffersAsTheDiagramShows)
{
    MainWindow window(-1);
    window.show();
    window.SelectListItem(MainWindow::kTabFormat);
    window.StatusTimer();
    auto* pane = qobject_cast<FormatPane*>(window.pane(MainWindow::kTabFormat));
    ASSERT_NE(pane, nullptr);
    DiagramItem* frameBuffer = window.diagram()->frameBufferItem();
    ZavComboBox* list = pane->pixelFormatList();
    // At least two formats are needed so that each choice in the loop below really changes
    // something.
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->currentText(), FullRangeName(frameBuffer));
    // The test pattern out (the default output), so a choice reaches the buffer.
    ASSERT_EQ(window.deviceState().defaultVideoOutputMode, 4);
    // Taken before any foreign format is on the buffer, as the measure for the list's own length
    // at the end.
    const int choices = list->count();
    // Goes from the last entry down to the first, twice. The second round also covers the jump
    // from entry 0 back to the last one.
    for (int round = 0; round < 2; ++round)
        for (int i = choices - 1; i >= 0; --i) {
            SCOPED_TRACE(list->itemText(i).toStdString());
            // The handler is called directly and the test does not move the list itself, so the
            // index checked after the tick shows that list, board and diagram ended up on the same
            // format.
            pane->PixelFormatPopup(i);
            window.StatusTimer();
            EXPECT_EQ(list->currentIndex(), i);
            EXPECT_EQ(list->currentText(), FullRangeName(frameBuffer));
        }
    // Another program's buffer format: named, not offered.
    ASSERT_TRUE(window.deviceSettings().Card()->SetFrameBufferFormat(0, VRD_FBF_ABGR, false));
    window.StatusTimer();
    EXPECT_EQ(FullRangeName(frameBuffer), QStringLiteral("ABGR-8"));
    EXPECT_EQ(list->currentText(), QStringLiteral("ABGR-8"));
    // Choosing the entry that only names the foreign format must not write anything to the board.
    pane->PixelFormatPopup(list->currentIndex());
    // Starts as a format other than the expected one, so a read that leaves the variable alone
    // cannot pass.
    VRDFrameBufferFormat kept = VRD_FBF_10BIT_YCBCR;
    ASSERT_TRUE(window.deviceSettings().Card()->GetFrameBufferFormat(0, kept));
    EXPECT_EQ(kept, VRD_FBF_ABGR);
    // Back to one of the list's own: the stand-in goes.
    pane->PixelFormatPopup(0);
    window.StatusTimer();
    // The additional entry existed only while the foreign format was on the buffer; with one of
    // the list's own formats back, the length is the original one again.
    EXPECT_EQ(list->count(), choices);
    EXPECT_EQ(list->currentText(), FullRangeName(frameBuffer));
}

// Runs both parameterised tests on each of the three boards, six tests in all.
INSTANTIATE_TEST_SUITE_P(Families, PanelAgreesWithDiagram,
                         ::testing::Values(FamilyBoard{"0x10518400 serial=GQ1", "quad", "SDI In 2"},
                                           FamilyBoard{"0x10266400 serial=GR1", "rvi", "HDMI In"},
                                           FamilyBoard{"0x10294700 serial=GT1", "t3g", "SDI In 2"}),
                         [](const ::testing::TestParamInfo<FamilyBoard>& info) {
                             // The suffix has to be unique and made of letters, digits or
                             // underscores, which GoogleTest requires of parameter names; a new
                             // family needs a name of that form.
                             return std::string(info.param.name);
                         });
