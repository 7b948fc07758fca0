// The LUT graph: layout from the widget's size, one point per pixel column
// per colour, the tables and bank read from the device's LUT registers, and
// the painting of axes, ticks, title, diagonal, curves and legend.
#include "devicepanel/panes/LutGraphPane.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDColorCorrection.h"

namespace
{
// The LUT register blocks: 512 words per colour, two 10-bit entries a word.
constexpr uint32_t kLutRegisters[3] = {512, 1024, 1536};

QPen SolidPen(const QColor& colour, int width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

// A text in a box exactly the size of its bounding rectangle.
void DrawTextBox(QPainter& p, const QRect& box, int flags, const QString& text)
{
    p.drawText(box, flags, text);
}
} // namespace

LutGraphPane::LutGraphPane(QWidget* parent, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings)
    : QWidget(parent)
{
    setShared(state, info, settings);
    if (settings)
        settings->LoadDefaults();
    // Identity tables: until a device read succeeds, entry i holds i in each colour, so the curves
    // lie on the diagonal and count as equal.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kEntries; ++i)
            mTables[c][i] = mScratch[c][i] = i;
}

LutGraphPane::~LutGraphPane() = default;

void LutGraphPane::InitUi()
{
    // Layout must run first, because RefreshTables turns entries into pixels with the origin and
    // scales it sets. Layout takes the widget's current size, so the widget needs its size before
    // InitUi.
    Layout();
    RefreshTables();
}

void LutGraphPane::ConnectUi()
{
}

void LutGraphPane::Redraw(const char*)
{
}

void LutGraphPane::Layout()
{
    const int w = width();
    const int h = height();
    // t is 0 at a height of 210 and 1 at 358, and it is not clamped outside that range. It slides
    // the top margin from 10 to 40 and the bottom one from 0 to 26. At 358 the plot is 358 - 26 -
    // 40 = 292 high and int(1.3 * 292) = 379 wide.
    const double t = (h - 210) / 148.0;
    const int top = int(10 * (1 - t) + 40 * t + 0.5);
    const int bottom = int(26 * t + 0.5);
    const int plot = h - bottom - top;
    const int graph = int(1.3 * plot);
    const int left = (w - graph) / 2;
    // A QRect built from two points includes both corners, hence the - 1 here and the + 1 wherever
    // a width is taken back from mX0 and mX1.
    mOuter = QRect(QPoint(left, top), QPoint(left + graph - 1, top + plot - 1));
    mX0 = left + 39;
    mY0 = top + 50;
    mX1 = left + graph - 1 - 50;
    mY1 = top + plot - 1 - 25;
    mNarrow = (mX1 - mX0 + 1) <= 210;
    // Pixels per table step. A graph 379 wide leaves 379 - 39 - 50 = 290 columns, so one entry is
    // about 0.283 pixels wide.
    mXs = (mX1 - mX0 + 1) / 1024.0;
    mYs = (mY1 - mY0 + 1) / 1024.0;
}

bool LutGraphPane::ReadDevice(int& bank, double (*tables)[kEntries])
{
    DeviceSettings* ds = settings();
    CVRDColorCorrection* cc = ds ? ds->ColorCorrection() : nullptr;
    if (!cc || !cc->IsOpen())
        return false;
    // Without the register window the graph reads nothing.
    volatile uint32_t* window[3] = {};
    // All three addresses are resolved before anything is written, so a false return leaves the
    // caller's bank and tables as they were.
    for (int c = 0; c < 3; ++c) {
        void* address = nullptr;
        if (!cc->GetRegisterAddress(kLutRegisters[c], address) || !address)
            return false;
        window[c] = static_cast<volatile uint32_t*>(address);
    }
    uint32_t b = 0;
    // A failed bank read does not stop the table read; bank then keeps the value the caller passed
    // in.
    if (cc->ReadRegister(RegCh1ColorCorrectioncontrol, b, 1u << 16, 16))
        bank = int(b);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < kEntries / 2; ++k) {
            // The word is read once and both entries are cut from that copy: the even entry from
            // bits 6 to 15, the odd one from bits 22 to 31. A word of 0xFFC00000 gives 0 and 1023.
            const uint32_t word = window[c][k];
            tables[c][2 * k] = (word >> 6) & 0x3FF;
            tables[c][2 * k + 1] = (word >> 22) & 0x3FF;
        }
    return true;
}

void LutGraphPane::RefreshTables()
{
    // The result is not needed: after a failed read the points are rebuilt from the tables held
    // before.
    ReadDevice(mBank, mTables);
    mCount = 0;
    mEqual = true;
    for (auto& list : mPoints)
        list.clear();
    int previous = -1;
    for (int i = 0; i < kEntries; ++i) {
        // Several entries can round to one column, and only the first of them gets a point. With
        // 290 columns, entries 0 and 1 land on mX0 and entry 2 on mX0 + 1.
        const int x = int(i * mXs + 0.5 + mX0);
        // Tested for every entry, also those without a point of their own; once false it stays
        // false.
        if (mEqual)
            mEqual = mTables[0][i] == mTables[1][i] && mTables[1][i] == mTables[2][i];
        if (x != previous) {
            // Widget y grows downwards, so the scaled output is subtracted from the bottom edge.
            for (int c = 0; c < 3; ++c)
                mPoints[c].append(QPoint(x, int(mY1 - (mTables[c][i] * mYs + 0.5))));
            ++mCount;
            previous = x;
        }
    }
}

void LutGraphPane::UpdateStatus(int)
{
    if (!isVisible() || !settings() || !settings()->ColorCorrection())
        return;
    const int shown = mBank;
    int bank = mBank;
    // The read goes to mScratch so that mTables still holds what is on screen and can be compared
    // with it.
    if (!ReadDevice(bank, mScratch))
        return;
    bool changed = bank != shown;
    for (int c = 0; c < 3 && !changed; ++c)
        for (int i = 0; i < kEntries && !changed; ++i)
            changed = mScratch[c][i] != mTables[c][i];
    // Message reads the device again into mTables and rebuilds the points; the scratch copy only
    // serves to detect the change.
    if (changed)
        Message(kMsgLutChanged, 0, 0);
}

void LutGraphPane::message(DpMessage type, uint64_t value)
{
    Message(int(type), uint32_t(value), uint32_t(value >> 32));
}

void LutGraphPane::Message(int type, uint32_t, uint32_t)
{
    if (!isVisible() || type != kMsgLutChanged)
        return;
    RefreshTables();
    ++mRepaints;
    // Qualified because update(int) in this class hides QWidget's update without arguments.
    QWidget::update();
}

void LutGraphPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const QPen axis = SolidPen(Qt::gray, 2);
    const QPen tick = SolidPen(Qt::lightGray, 1);
    auto box = [&fm](const QString& text) { return fm.boundingRect(text); };

    p.setPen(axis);
    p.drawLine(mX0, mY1, mX1 + 18, mY1);
    {
        const QRect r = box(QStringLiteral("In"));
        DrawTextBox(p, QRect(mX1 + 26, mY1 - r.height() / 2, r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("In"));
    }
    p.setPen(tick);
    p.drawLine(mX1 + 14, mY1 + 5, mX1 + 19, mY1);
    p.drawLine(mX1 + 14, mY1 - 5, mX1 + 19, mY1);
    // The input numbers stand side by side: a step whose numbers would run
    // into each other is doubled until they fit.
    int step = mNarrow ? 256 : 128;
    // With 290 columns a step of 128 is 36.25 pixels; if "1024" is 32 wide, 38 are needed and the
    // step becomes 256. The loop ends at 1024 at the latest, which still leaves one tick.
    while (step < 1024 && step * mXs < box(QStringLiteral("1024")).width() + 6)
        step *= 2;
    for (int v = step; v <= 1024; v += step) {
        const int x = int(v * mXs + 0.5 + mX0);
        p.drawLine(x, mY1 - 3, x, mY1 + 3);
        const QString text = QString::number(v);
        const QRect r = box(text);
        DrawTextBox(p, QRect(x - r.width() / 2, mY1 + 4, r.width(), r.height()), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    p.setPen(axis);
    p.drawLine(mX0, mY1, mX0, mY0 - 18);
    {
        const QRect r = box(QStringLiteral("Out"));
        DrawTextBox(p, QRect(mX0 - r.width() / 2, mY0 - 25 - r.height(), r.width(), r.height()), Qt::AlignCenter,
                    QStringLiteral("Out"));
    }
    p.setPen(tick);
    p.drawLine(mX0 - 5, mY0 - 14, mX0, mY0 - 19);
    p.drawLine(mX0 + 5, mY0 - 14, mX0, mY0 - 19);
    for (int v = step; v <= 1024; v += step) {
        // Same rounding as the curve points in RefreshTables, so a tick and a curve value of the
        // same size share a pixel row.
        const int y = int(mY1 - (v * mYs + 0.5));
        p.drawLine(mX0 - 3, y, mX0 + 3, y);
        const QString text = QString::number(v);
        const QRect r = box(text);
        DrawTextBox(p, QRect(mX0 - 7 - r.width(), y - r.height() / 2, r.width(), r.height()), Qt::AlignCenter, text);
    }
    {
        const QString title = QStringLiteral("LUT Transfer Function - Bank %1").arg(mBank);
        const QRect r = box(title);
        DrawTextBox(p, QRect(mOuter.left() + (mOuter.width() - r.width()) / 2, mOuter.top() - 2, r.width(), r.height()),
                    Qt::AlignCenter, title);
    }
    p.setPen(SolidPen(QColor(65, 65, 65), 1));
    // Drawn before the curves, so they cover the diagonal where they meet it.
    p.drawLine(mX0, mY1, mX1, mY0);

    static const char* const kNames[3] = {"Red", "Green", "Blue"};
    const QColor colours[3] = {Qt::red, Qt::green, QColor(85, 85, 255)};
    int y = mY0 - 13;
    for (int c = 0; c < 3; ++c) {
        // Three equal tables lie on one another: their curve is drawn in
        // red, green and blue dashes in turn, so each colour still shows.
        QPen curve = SolidPen(colours[c], mEqual ? 2 : 1);
        if (mEqual) {
            // Dash lengths count in pen widths: at width 2 this is 6 pixels drawn and 12 left
            // open. Offsets of 0, 3 and 6 move each colour by one dash, so the three fill each
            // other's gaps.
            curve.setDashPattern({3, 6});
            curve.setDashOffset(3 * c);
            // A square cap would lengthen each dash at both ends and run into the next colour.
            curve.setCapStyle(Qt::FlatCap);
        }
        p.setPen(curve);
        if (mCount > 0)
            p.drawPolyline(mPoints[c].constData(), mCount);
        p.setPen(SolidPen(colours[c], 1));
        p.drawLine(mX0 + 20, y, mX0 + 30, y);
        const QString name = QString::fromLatin1(kNames[c]);
        const QRect r = box(name);
        DrawTextBox(p, QRect(mX0 + 35, y - r.height() / 2, r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    name);
        y += r.height();
    }
}
