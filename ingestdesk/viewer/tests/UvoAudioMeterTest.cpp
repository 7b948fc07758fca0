// Audio meters: the dB scale, lit segments of a grabbed meter for generated
// tones, falling bar and peak hold on a stepped clock, and the click rules of
// the channel row (own pair, Shift range, Alt/all, pairing control).
#include "ViewerWidgetsTestApp.h"

#include "ingestdesk/viewer/UvoAudioChannelGroup.h"
#include "ingestdesk/viewer/UvoAudioMeter.h"
#include "ingestdesk/viewer/UvoAudioMeterPair.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Drives the meter widgets without audio hardware or real time: levels are pushed in as dB values,
// the meters' time moves only when a test changes g_now, and results are read from getters or from
// the pixels of a grabbed image. The fixture installs testClock in the meter class before a test
// builds its meters, and the channel row's fixture inherits that. Meter tests alternate a clock
// step with a call to decayTimeout. Channel row tests send mouse events and compare on flags,
// highlights and signal counts.
int64_t g_now = 0;
int64_t testClock() { return g_now; }

class UvoAudioMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ViewerWidgetsTest::ensureApp();
        // Set before the test builds its meter, because the peak hold counts from construction:
        // the decay test expects the drop only after 1000 + 2000.
        g_now = 1000;
        UvoAudioMeter::setClock(&testClock);
    }
    // The clock is a static setting of the meter class, so without this the tests that follow
    // would go on reading g_now.
    void TearDown() override { UvoAudioMeter::setClock(nullptr); }
};

// Peak level in dBFS of a generated sine of the given amplitude (1 kHz at
// 48 kHz, so sample 12 lands on the crest).
float sinePeakDb(double amplitude)
{
    double peak = 0.0;
    // 480 samples are ten whole periods of 48 samples. Sample 12 gives sin(pi/2) = 1, so the peak
    // equals the amplitude: 0.1 becomes -20 dB, 1.0 becomes 0 dB and 2.0 about +6 dB.
    for (int i = 0; i < 480; ++i)
        peak = std::max(peak, std::fabs(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0)));
    return static_cast<float>(20.0 * std::log10(peak));
}

// Which of the 52 segments (0 = top) of a grabbed meter show the lit image.
std::vector<bool> litSegments(const QImage &shot, const QImage &lit, const QImage &unlit)
{
    std::vector<bool> out;
    for (int j = 0; j < 52; ++j) {
        // The bar image sits at (4, 3) in the widget with three rows to a segment, and the middle
        // row is sampled. Segment 10 is therefore read at (7, 34) in the grab and at (3, 31) in
        // the two images.
        const QRgb got = shot.pixel(4 + 3, 3 + 3 * j + 1);
        const QRgb on = lit.pixel(3, 3 * j + 1);
        const QRgb off = unlit.pixel(3, 3 * j + 1);
        EXPECT_TRUE(got == on || got == off) << "segment " << j;
        // Where both images have the same colour the pixel cannot tell them apart, and the segment
        // counts as unlit.
        out.push_back(got == on && on != off);
    }
    return out;
}

QImage image(const char *name)
{
    // RGB32 makes each pixel opaque, so the QRgb comparisons with a grabbed widget are not upset
    // by differing alpha.
    return QImage(QStringLiteral(":/resources/media/audiometers-%1.png").arg(name))
        .convertToFormat(QImage::Format_RGB32);
}

// Counts just the unbroken run from the lowest segment, index 51, upwards. A held peak above a gap
// is left out, which lets the decay test tell the bar from the peak.
int countFromBottom(const std::vector<bool> &segments)
{
    int n = 0;
    for (int j = 51; j >= 0 && segments[j]; --j)
        ++n;
    return n;
}

// Text is antialiased: its brightest pixels come within a few steps of the pen.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 &&
           std::abs(a.blue() - b.blue()) <= 16;
}

// A black background, as under the viewer's dark style, so that light text shows.
void darken(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Delivers the event straight to the widget, so the position may lie outside it, as it does for a
// drag that began inside. On a release, buttons holds what is still down, so it no longer contains
// the released button.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST_F(UvoAudioMeterTest, ScaleTable)
{
    // The lit heights are pixels of a 156-pixel bar and come in whole segments of three: -20 dB is
    // scale 55 and 87 pixels, or 29 segments. Input above 0 dB is clamped to 100, the rows from
    // -59 dB down give 0, and NaN counts as silence.
    struct Case {
        float dB;
        int scale;
        int lit;
    } cases[] = {
        {0.0f, 100, 156},   {3.0f, 100, 156},   {-3.0f, 93, 144},  {-6.0f, 86, 135}, {-20.0f, 55, 87},
        {-30.5f, 37, 57},   {-59.0f, 0, 0},     {-80.0f, 0, 0},    {-45.0f, 15, 24}, {-1.0f, 97, 150},
        {-std::numeric_limits<float>::infinity(), 0, 0},
        {std::numeric_limits<float>::infinity(), 100, 156},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UvoAudioMeter::scaleForDb(c.dB), c.scale) << c.dB;
        EXPECT_EQ(UvoAudioMeter::litHeight(UvoAudioMeter::scaleForDb(c.dB)), c.lit) << c.dB;
    }
}

TEST_F(UvoAudioMeterTest, GeneratedTonesLightTheirSegments)
{
    const QImage on = image("enabled-on"), off = image("enabled-off");
    const QImage dimOn = image("disabled-on"), dimOff = image("disabled-off");
    struct Case {
        float dB;
        bool channelOn;
        int segments;
    } cases[] = {
        {sinePeakDb(0.1), true, 29},   // -20 dBFS: scale 55
        {sinePeakDb(1.0), true, 52},   // full scale
        {sinePeakDb(2.0), true, 52},   // beyond full scale clips at the top segment
        {sinePeakDb(0.1), false, 29},  // a channel that is off draws dimmer
        {std::numeric_limits<float>::quiet_NaN(), true, 0},
        {-70.0f, true, 0},
    };
    for (const Case &c : cases) {
        UvoAudioMeter m(0);
        // litSegments reads absolute pixel positions, so the meter must have exactly this size.
        m.setFixedSize(15, 174);
        m.setMeterOn(c.channelOn);
        m.setLevel(c.dB);
        const QImage shot = ViewerWidgetsTest::grab(&m);
        std::vector<bool> lit = c.channelOn ? litSegments(shot, on, off) : litSegments(shot, dimOn, dimOff);
        int total = 0;
        for (bool b : lit)
            total += b;
        // Both counts are needed. The run from the bottom gives the bar's height, and the total
        // shows that no separate segment is lit above it; after a first level the peak coincides
        // with the top of the bar.
        EXPECT_EQ(countFromBottom(lit), c.segments) << c.dB;
        EXPECT_EQ(total, c.segments) << c.dB;
        if (c.segments == 52) {
            EXPECT_TRUE(lit[0]);
        }
    }
}

TEST_F(UvoAudioMeterTest, BarFallsAndPeakHoldsOnTheClock)
{
    UvoAudioMeter m(0);
    m.setFixedSize(15, 174);
    m.setMeterOn(true);
    m.setLevel(-6.0f);
    EXPECT_FLOAT_EQ(m.displayedLevel(), 86.0f);
    EXPECT_FLOAT_EQ(m.peakLevel(), 86.0f);

    // 49 ms after the last level nothing moves.
    g_now += 49;
    m.decayTimeout();
    EXPECT_FLOAT_EQ(m.displayedLevel(), 86.0f);
    // Puts the clock back to 1000, so that the fall below is timed from the moment the level
    // arrived.
    g_now -= 49;

    float previous = 86.0f;
    int64_t start = g_now;
    // The 5000 ms limit ends the loop even if the bar stops falling before it reaches 0.
    while (m.displayedLevel() > 0.0f && g_now - start < 5000) {
        g_now += 50;
        m.decayTimeout();
        EXPECT_LT(m.displayedLevel(), previous);
        previous = m.displayedLevel();
        // Each 50 ms step takes off 100 / 30, about 3.33. After 25 steps 83.3 of the 86 are gone
        // and about 2.7 is left; the 26th step, at 1300 ms, empties the bar.
        if (g_now - start == 1250) {
            EXPECT_GT(m.displayedLevel(), 0.0f);
        }
    }
    EXPECT_EQ(g_now - start, 1300);  // 86 / 100 x 1.5 s, in 50 ms steps

    // The peak segment is still drawn above the empty bar.
    const QImage shot = ViewerWidgetsTest::grab(&m);
    std::vector<bool> lit = litSegments(shot, image("enabled-on"), image("enabled-off"));
    EXPECT_EQ(countFromBottom(lit), 0);
    // Scale 86 is 135 pixels or 45 segments, which cover indexes 7 to 51. Index 7 is thus the
    // peak, and index 8 is the one just under it.
    EXPECT_TRUE(lit[52 - 45]);  // peak 86 -> 45 segments: only the top one of them lit
    EXPECT_FALSE(lit[52 - 44]);

    // Held until 2 s after the last reset (the meter's construction), then
    // it drops to the current level.
    while (g_now < 1000 + 2000) {
        // The last pass runs at exactly 3000, so a peak that is 2000 ms old is still held. The
        // step to 3050 after the loop is the first one that lets it go.
        g_now += 50;
        m.decayTimeout();
        EXPECT_FLOAT_EQ(m.peakLevel(), 86.0f);
    }
    g_now += 50;
    m.decayTimeout();
    EXPECT_FLOAT_EQ(m.peakLevel(), 0.0f);

    // A clock going backwards is ignored.
    m.setLevel(-3.0f);
    g_now -= 500;
    m.decayTimeout();
    EXPECT_FLOAT_EQ(m.displayedLevel(), 93.0f);
}

TEST_F(UvoAudioMeterTest, OfflineMeterIgnoresLevelsAndDrawsOfflineImage)
{
    UvoAudioMeter m(3);
    m.setFixedSize(15, 174);
    m.setMeterOn(true);
    m.setLevel(0.0f);
    m.setOnline(false);
    // 0 dB reads as 100 on the scale, so these zeros mean that going offline cleared the meter;
    // they are not the level that was set.
    EXPECT_FLOAT_EQ(m.displayedLevel(), 0.0f);
    EXPECT_FLOAT_EQ(m.peakLevel(), 0.0f);
    m.setLevel(0.0f);
    // The target stays at 0 too, which shows that an offline meter drops a level on arrival and
    // does not just hide it.
    EXPECT_FLOAT_EQ(m.targetLevel(), 0.0f);
    const QImage shot = ViewerWidgetsTest::grab(&m);
    const QImage offline = image("offline");
    for (int y = 0; y < offline.height(); ++y)
        ASSERT_EQ(shot.pixel(7, 3 + y), offline.pixel(3, y)) << y;
}

TEST_F(UvoAudioMeterTest, LabelColourFollowsState)
{
    struct Case {
        bool on, hover, pressed;
        QColor colour;
    } cases[] = {
        {false, false, false, QColor(98, 98, 98)},
        {true, false, false, QColor(206, 206, 206)},
        {true, true, false, QColor(221, 186, 7)},
        {false, false, true, QColor(255, 215, 8)},
    };
    for (const Case &c : cases) {
        UvoAudioMeter m(7);
        m.setFixedSize(15, 174);
        darken(&m);
        m.setMeterOn(c.on);
        m.setHoverHighlight(c.hover);
        m.setPressedHighlight(c.pressed);
        const QImage shot = ViewerWidgetsTest::grab(&m);
        bool found = false;
        // Rows 161 to 173 lie below the bar and hold the channel number. One pixel close to the
        // pen colour is enough, as thin digits may have few that are fully covered.
        for (int y = 161; y < 174 && !found; ++y)
            for (int x = 0; x < 15 && !found; ++x)
                found = near(QColor(shot.pixel(x, y)), c.colour);
        // Collected only for the failure message, to show which colours were drawn instead.
        QStringList seen;
        for (int y = 161; y < 174; ++y)
            for (int x = 0; x < 15; ++x)
                seen << QColor(shot.pixel(x, y)).name();
        seen.removeDuplicates();
        EXPECT_TRUE(found) << c.colour.name().toStdString() << seen.join(',').toStdString();
        // Pixel (0, 0) is outside both the bar and the number, so it shows the highlight's
        // background alone.
        if (c.pressed) {
            EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(74, 74, 74));
        } else if (c.hover) {
            EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(54, 54, 54));
        }
    }
}

TEST_F(UvoAudioMeterTest, RandomLevelsNeverLeaveTheScale)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937 rng(36);
    std::uniform_int_distribution<uint32_t> bits;
    UvoAudioMeter m(0);
    m.setFixedSize(15, 174);
    for (int i = 0; i < 2000; ++i) {
        uint32_t raw = bits(rng);
        float dB;
        std::memcpy(&dB, &raw, sizeof dB);  // any bit pattern: NaNs, infinities, huge values
        m.setLevel(dB);
        // The clock moves by -20 to 99 ms, so steps too short for a decay and steps backwards are
        // mixed in with ordinary ones.
        g_now += static_cast<int64_t>(raw % 120) - 20;
        m.decayTimeout();
        // A NaN that got through would fail these comparisons as well, since it is neither above
        // nor below a bound.
        ASSERT_GE(m.displayedLevel(), 0.0f);
        ASSERT_LE(m.displayedLevel(), 100.0f);
        ASSERT_GE(m.peakLevel(), 0.0f);
        ASSERT_LE(m.peakLevel(), 100.0f);
    }
    // Painting with whatever state the random levels left behind must work too.
    ViewerWidgetsTest::grab(&m);
}

class UvoAudioChannelGroupTest : public UvoAudioMeterTest
{
protected:
    void click(UvoAudioMeter *m, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(m, Qt::LeftButton, mods, QPoint(7, 80));
    }
    QList<bool> onFlags(const UvoAudioChannelGroup &g)
    {
        QList<bool> out;
        for (int i = 0; i < g.channelCount(); ++i)
            out << g.isChannelOn(i);
        return out;
    }
};

TEST_F(UvoAudioChannelGroupTest, ConstructionAndChannelCount)
{
    UvoAudioChannelGroup g(nullptr, 8);
    EXPECT_EQ(g.channelCount(), 8);
    EXPECT_EQ(g.pairCount(), 4);
    // Sixteen pixels for each channel plus 15 over: 143 wide for eight channels, 79 for four.
    EXPECT_EQ(g.size(), QSize(8 * 16 + 15, 174));
    EXPECT_EQ(g.meter(0)->toolTip(), QStringLiteral("<b>Audio Meter 1</b><br>Click to enable/disable"));
    EXPECT_EQ(g.pair(1)->toolTip(),
              QStringLiteral("<b>Make Stereo Pair</b><br>Click to enable/disable stereo pairing"));
    EXPECT_TRUE(g.isChannelPaired(3));
    EXPECT_FALSE(g.isChannelOn(3));
    EXPECT_EQ(g.pair(0)->text(), QStringLiteral("+"));

    // A QPointer turns null when its object is deleted. Going down to four channels must delete
    // meter 4 and pair 2 (channels 4 and 5) at once, while pair 1 (channels 2 and 3) has to
    // survive as the same object.
    QPointer<UvoAudioMeter> m4 = g.meter(4);
    QPointer<UvoAudioMeterPair> p2 = g.pair(2), p1 = g.pair(1);
    g.setChannelCount(4);
    EXPECT_EQ(g.channelCount(), 4);
    EXPECT_EQ(g.pairCount(), 2);
    EXPECT_TRUE(m4.isNull());
    EXPECT_TRUE(p2.isNull());
    EXPECT_FALSE(p1.isNull());
    EXPECT_EQ(g.size(), QSize(4 * 16 + 15, 174));
    g.setChannelCount(6);
    EXPECT_EQ(g.pairCount(), 3);
    EXPECT_EQ(g.pair(2)->pairIndex(), 2);
}

TEST_F(UvoAudioChannelGroupTest, PairsSitOverTheChannelNumbers)
{
    UvoAudioChannelGroup g(nullptr, 4);
    g.setPairingShown(true);
    g.show();
    QApplication::processEvents();
    const QRect a = g.meter(2)->geometry(), b = g.meter(3)->geometry();
    // Both corners belong to the rectangle, so the control is 13 rows high: rows 161 to 173 of a
    // 174-pixel meter, the strip where the numbers are drawn.
    EXPECT_EQ(g.pair(1)->geometry(), QRect(QPoint(a.left(), a.bottom() - 12), QPoint(b.right(), a.bottom())));
    EXPECT_TRUE(g.pair(1)->isVisible());
    g.setPairingShown(false);
    EXPECT_FALSE(g.pair(1)->isVisible());
}

// The pair's "+" stands between two channel numbers without touching them,
// two-digit numbers included ("11+12", not run together).
TEST_F(UvoAudioChannelGroupTest, PairSignsStandClearOfTheNumbers)
{
    UvoAudioChannelGroup g(nullptr, 16);
    g.setPairingShown(true);
    g.show();
    QApplication::processEvents();
    // Where drawText(rect, AlignCenter, text) puts the ink of a text.
    auto ink = [](const QFont &font, const QRect &box, const QString &text) {
        const QFontMetrics fm(font);
        const int x = box.left() + (box.width() - fm.horizontalAdvance(text)) / 2;
        const int baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
        // tightBoundingRect is relative to the text's origin on the baseline, hence the shift to
        // the centred x and the baseline.
        return fm.tightBoundingRect(text).translated(x, baseline);
    };
    for (int k = 0; k < g.pairCount(); ++k) {
        SCOPED_TRACE(k);
        UvoAudioMeterPair *pair = g.pair(k);
        QFont plusFont = pair->font();
        // The sign takes the point size of the number to its right. For k = 5 that is channel
        // index 11, shown as 12, so a smaller font for two-digit numbers would shrink the sign
        // with them.
        plusFont.setPointSize(UvoAudioMeter::numberFont(pair->font(), 2 * k + 1).pointSize());
        // Moved by the control's position into the row's coordinates; the numbers below are moved
        // likewise, since rectangles of different widgets could not be compared.
        const QRect plus = ink(plusFont, QRect(0, 0, pair->width(), QFontMetrics(plusFont).height()),
                               QStringLiteral("+"))
                               .translated(pair->pos());
        for (int channel : {2 * k, 2 * k + 1}) {
            UvoAudioMeter *meter = g.meter(channel);
            const QFont f = UvoAudioMeter::numberFont(meter->font(), channel);
            const QRect number =
                ink(f, QRect(0, 156 + 5, meter->width(), QFontMetrics(f).height()), QString::number(channel + 1))
                    .translated(meter->pos());
            EXPECT_FALSE(number.intersects(plus)) << channel + 1;
            EXPECT_GE(number.left(), meter->x()) << channel + 1;
            EXPECT_LE(number.right(), meter->geometry().right()) << channel + 1;
        }
    }
}

TEST_F(UvoAudioChannelGroupTest, ClickRules)
{
    // The clicked channel's old state decides the new one for its whole range: channel 6 is off in
    // the "alt" row, so all go on, including 1, 3 and 5 that already were. With Shift the range
    // runs from channel 0 to the clicked one, and the channels after it go off.
    struct Case {
        const char *name;
        int channel;
        Qt::KeyboardModifiers mods;
        bool linkAll;
        bool paired;
        QList<bool> before, after;
    } cases[] = {
        {"own pair", 2, Qt::NoModifier, false, true, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 0}},
        {"own pair from odd", 3, Qt::NoModifier, false, true, {0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"unpaired", 2, Qt::NoModifier, false, false, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"shift paired", 5, Qt::ShiftModifier, false, true, {0, 0, 0, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 0, 0}},
        {"shift unpaired", 4, Qt::ShiftModifier, false, false, {0, 0, 0, 0, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0, 0}},
        {"alt", 6, Qt::AltModifier, false, true, {0, 1, 0, 1, 0, 1, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"link all", 1, Qt::NoModifier, true, true, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        UvoAudioChannelGroup g(nullptr, 8);
        g.linkAll = c.linkAll;
        g.setAllPaired(c.paired);
        for (int i = 0; i < 8; ++i)
            g.setChannelOn(i, c.before[i]);
        // Created after the flags are set up, so that only the click's own signal is counted.
        QSignalSpy changed(&g, &UvoAudioChannelGroup::channelsChanged);
        click(g.meter(c.channel), c.mods);
        EXPECT_EQ(onFlags(g), c.after) << c.name;
        // One click sends one signal, even where all eight channels change.
        EXPECT_EQ(changed.count(), 1) << c.name;
        for (int i = 0; i < 8; ++i) {
            EXPECT_FALSE(g.meter(i)->hasPressedHighlight()) << c.name;
            EXPECT_EQ(g.meter(i)->pressModifiers(), Qt::NoModifier);
        }
    }
}

TEST_F(UvoAudioChannelGroupTest, PressHighlightsRangeAndReleaseOutsideTogglesNothing)
{
    UvoAudioChannelGroup g(nullptr, 8);
    QSignalSpy changed(&g, &UvoAudioChannelGroup::channelsChanged);
    UvoAudioMeter *m = g.meter(4);
    sendMouse(m, QEvent::MouseButtonPress, QPoint(7, 80), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(g.meter(4)->hasPressedHighlight());
    EXPECT_TRUE(g.meter(5)->hasPressedHighlight());
    EXPECT_TRUE(g.pair(2)->hasPressedHighlight());
    EXPECT_FALSE(g.meter(3)->hasPressedHighlight());
    // The meter is 15 wide, so x = 40 is outside it and the release that follows cancels the
    // click.
    sendMouse(m, QEvent::MouseMove, QPoint(40, 80), Qt::NoButton, Qt::LeftButton);
    sendMouse(m, QEvent::MouseButtonRelease, QPoint(40, 80), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(g.isChannelOn(4));
    EXPECT_FALSE(g.meter(4)->hasPressedHighlight());

    // Hovering highlights the pair; leaving clears it.
    sendMouse(m, QEvent::MouseMove, QPoint(7, 80), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(g.meter(5)->hasHoverHighlight());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m, &leave);
    EXPECT_FALSE(g.meter(5)->hasHoverHighlight());
}

TEST_F(UvoAudioChannelGroupTest, PairControlTogglesPairing)
{
    UvoAudioChannelGroup g(nullptr, 8);
    g.setPairingShown(true);
    // Switches on channel 2 alone although it is paired with 3, which gives the mixed pair needed
    // below.
    g.setChannelOn(2, true);
    QSignalSpy changed(&g, &UvoAudioChannelGroup::channelsChanged);
    UvoAudioMeterPair *p = g.pair(1);

    // Unpairing changes no on flag.
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_FALSE(g.isChannelPaired(2));
    EXPECT_FALSE(g.isChannelPaired(3));
    EXPECT_EQ(p->text(), QStringLiteral(" "));
    EXPECT_TRUE(g.isChannelOn(2));
    EXPECT_FALSE(g.isChannelOn(3));
    // The signal also reports a change of pairing, as no on flag has changed here.
    EXPECT_EQ(changed.count(), 1);

    // Pairing one that is on with one that is off switches both on, even
    // when the button is released outside the control.
    sendMouse(p, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(g.meter(2)->hasPairHighlight());
    EXPECT_TRUE(g.meter(3)->hasPressedHighlight());
    // The control is 13 rows high, so y = 60 is well outside. Unlike a meter, it still acts on the
    // release.
    sendMouse(p, QEvent::MouseMove, QPoint(3, 60), Qt::NoButton, Qt::LeftButton);
    sendMouse(p, QEvent::MouseButtonRelease, QPoint(3, 60), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(g.isChannelPaired(2));
    EXPECT_TRUE(g.isChannelOn(2));
    EXPECT_TRUE(g.isChannelOn(3));
    EXPECT_FALSE(g.meter(2)->hasPairHighlight());
    EXPECT_FALSE(g.meter(3)->hasPressedHighlight());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(UvoAudioChannelGroupTest, Screenshot)
{
    UvoAudioChannelGroup g(nullptr, 8);
    darken(&g);
    g.setPairingShown(true);
    g.setChannelPaired(5, false);
    g.setChannelPaired(4, false);
    const float levels[8] = {-3.0f, -6.0f, -20.0f, -20.0f, -40.0f, 0.0f, -10.0f, -12.0f};
    for (int i = 0; i < 8; ++i) {
        g.setChannelOn(i, i < 6);
        g.setChannelLevel(i, levels[i]);
    }
    g.meter(7)->setOnline(false);
    g.show();
    QApplication::processEvents();
    const QImage shot = ViewerWidgetsTest::grab(&g);
    EXPECT_EQ(shot.size(), g.size());
    // The picture is written only when this variable names a folder; the checks above run either
    // way.
    const QByteArray out = qgetenv("ZAV_TEST_OUT");
    if (!out.isEmpty())
        shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/viewer-audio-meters.png"));
}
