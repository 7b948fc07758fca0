// Row of audio meters: construction and resizing of the row, pair placement
// (the pairs follow their meters wherever the layout puts them), and the
// click rules (one channel, its stereo pair, a Shift range or all).
#include "ingestdesk/viewer/UvoAudioChannelGroup.h"

#include "ingestdesk/viewer/UvoAudioMeter.h"
#include "ingestdesk/viewer/UvoAudioMeterPair.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

// Builds the row of meters and turns mouse reports from its meters and pair controls into on/off,
// pairing and highlight changes. The child widgets hold that state; the row keeps them in two
// lists in which pair k covers meters 2k and 2k+1. A press just highlights, while the release
// changes state and then emits channelsChanged. The mouse handlers find the widget concerned
// through sender(), so they work when a signal invokes them, not as ordinary calls from elsewhere.
// Pair controls lie outside the layout and are placed by hand from their meters' geometry.
UvoAudioChannelGroup::UvoAudioChannelGroup(QWidget *parent, int channelCount)
    : QWidget(parent),
      m_scale(new QLabel(this)),
      m_layout(new QHBoxLayout(this)),
      m_timer(new QTimer(this))
{
    setContentsMargins(0, 0, 0, 0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    m_scale->setPixmap(QPixmap(QStringLiteral(":/resources/media/audiometers-marks.png")));
    m_scale->setFixedSize(15, 174);
    m_layout->addWidget(m_scale, 0, Qt::AlignTop);
    setChannelCount(channelCount);
    setPairingShown(false);
    connect(m_timer, &QTimer::timeout, this, &UvoAudioChannelGroup::decayTimeout);
    m_timer->start(50);
}

void UvoAudioChannelGroup::setChannelCount(int count)
{
    count = qMax(0, count);
    // The scale takes 15 pixels and each meter 15 plus 1 of layout spacing, so 8 channels give
    // 143.
    setFixedSize(count * 16 + 15, 174);

    // The closing stretch is added again after the new meters.
    for (int i = m_layout->count() - 1; i >= 0; --i) {
        // Going from the end keeps the lower indexes valid after a removal. takeAt hands the item
        // to the caller, hence the delete.
        if (m_layout->itemAt(i)->spacerItem())
            delete m_layout->takeAt(i);
    }

    // After takeLast the list size equals the removed meter's index, and a pair goes with its odd
    // meter. Shrinking from 8 to 5 removes pair 3 with meter 7 and pair 2 with meter 5, leaving
    // meter 4 without a control.
    while (m_meters.size() > count) {
        UvoAudioMeter *m = m_meters.takeLast();
        int i = m_meters.size();
        delete m;
        if (i % 2 == 1 && i / 2 < m_pairs.size())
            delete m_pairs.takeAt(i / 2);
    }

    // Just the missing meters are created, so the existing ones keep their on, pairing and level
    // state.
    for (int i = m_meters.size(); i < count; ++i) {
        auto *m = new UvoAudioMeter(i, this);
        // The layout places new meters after the row has its size (a
        // fixed width set with the new count): the pairs follow them.
        m->installEventFilter(this);
        m->setFixedSize(15, 174);
        m->setLevel(-60.0f);
        m->setToolTip(QStringLiteral("<b>Audio Meter %1</b><br>Click to enable/disable").arg(i + 1));
        m_layout->addWidget(m, 0, Qt::AlignBottom);
        m_meters.append(m);
        connect(m, &UvoAudioMeter::mouseDown, this, &UvoAudioChannelGroup::meterDown);
        connect(m, &UvoAudioMeter::mouseUp, this, &UvoAudioChannelGroup::meterUp);
        connect(m, &UvoAudioMeter::mouseMove, this, &UvoAudioChannelGroup::meterMouseMoved);
        // A pair needs both meters, so it is made with the odd one; 5 channels give pairs 0 and 1.
        // Being created after its two meters also stacks it above them, so it receives the mouse
        // where it overlaps them.
        if (i % 2 == 1) {
            auto *p = new UvoAudioMeterPair(i / 2, this);
            m_pairs.append(p);
            p->setPaired(m->isPaired());
            p->setPairingShown(m_pairingShown);
            p->setToolTip(QStringLiteral("<b>Make Stereo Pair</b><br>Click to enable/disable stereo pairing"));
            connect(p, &UvoAudioMeterPair::mouseDown, this, &UvoAudioChannelGroup::pairDown);
            connect(p, &UvoAudioMeterPair::mouseUp, this, &UvoAudioChannelGroup::pairUp);
            connect(p, &UvoAudioMeterPair::mouseMove, this, &UvoAudioChannelGroup::pairMouseMoved);
            // A child added to a visible parent stays hidden until it is shown, and no layout does
            // that for the pair control.
            p->setVisible(m_pairingShown);
        }
    }
    m_layout->addStretch();
    placePairs();
}

// An index outside the row reads as off, because meter() then returns null.
bool UvoAudioChannelGroup::isChannelOn(int index) const
{
    UvoAudioMeter *m = meter(index);
    return m && m->isMeterOn();
}

bool UvoAudioChannelGroup::isChannelPaired(int index) const
{
    UvoAudioMeter *m = meter(index);
    return m && m->isPaired();
}

// The two channels of a pair share one control, which takes the state set last: channel 2 on, then
// channel 3 off, leaves pair 1 off. Setting state here emits no channelsChanged; that signal is
// kept for clicks.
void UvoAudioChannelGroup::setChannelOn(int index, bool on)
{
    UvoAudioMeter *m = meter(index);
    if (!m)
        return;
    m->setMeterOn(on);
    if (m_pairingShown && pair(index / 2))
        pair(index / 2)->setMeterOn(on);
}

// Pairing is stored per meter and the control follows the odd one, so callers set both channels:
// index 4 changes meter 4 alone, index 5 changes meter 5 and pair 2.
void UvoAudioChannelGroup::setChannelPaired(int index, bool paired)
{
    UvoAudioMeter *m = meter(index);
    if (!m)
        return;
    m->setPaired(paired);
    if (index % 2 == 1 && pair(index / 2))
        pair(index / 2)->setPaired(paired);
}

void UvoAudioChannelGroup::setAllPaired(bool paired)
{
    for (UvoAudioMeter *m : m_meters)
        m->setPaired(paired);
    for (UvoAudioMeterPair *p : m_pairs)
        p->setPaired(paired);
}

void UvoAudioChannelGroup::setPairingShown(bool shown)
{
    m_pairingShown = shown;
    for (UvoAudioMeterPair *p : m_pairs) {
        p->setPairingShown(shown);
        p->setVisible(shown);
    }
}

void UvoAudioChannelGroup::setAllOnline(bool online)
{
    for (UvoAudioMeter *m : m_meters)
        m->setOnline(online);
}

// Levels for channels beyond the row are dropped.
void UvoAudioChannelGroup::setChannelLevel(int index, float dB)
{
    if (UvoAudioMeter *m = meter(index))
        m->setLevel(dB);
}

// linkAll and Alt take precedence over Shift. The modifiers are those stored at the press, so
// letting go of a key before the mouse button does not change the range.
UvoAudioChannelGroup::Range UvoAudioChannelGroup::rangeKind(UvoAudioMeter *m) const
{
    if (linkAll || (m->pressModifiers() & Qt::AltModifier))
        return Range::All;
    if (m->pressModifiers() & Qt::ShiftModifier)
        return Range::UpTo;
    return Range::Own;
}

// A paired meter widens the range to its partner: clicking channel 4 or 5 gives 4 to 5, and Shift
// on channel 4 gives 0 to 5. The final limit matters when the partner does not exist: with 5
// meters, channel 4 would otherwise end at 5.
void UvoAudioChannelGroup::range(UvoAudioMeter *m, int *first, int *last) const
{
    const int c = m->channel();
    switch (rangeKind(m)) {
    case Range::All:
        *first = 0;
        *last = m_meters.size() - 1;
        break;
    case Range::UpTo:
        *first = 0;
        *last = m->isPaired() ? (c | 1) : c;
        break;
    case Range::Own:
        *first = m->isPaired() ? (c & ~1) : c;
        *last = m->isPaired() ? (c | 1) : c;
        break;
    }
    *last = qMin(*last, m_meters.size() - 1);
}

// The bounds must lie within m_meters, as they are not checked here; first greater than last does
// nothing. A pair control is set once for each of its meters in the range, even if the range
// covers just one of them.
void UvoAudioChannelGroup::setOver(int first, int last, void (UvoAudioSwitch::*set)(bool), bool on)
{
    for (int i = first; i <= last; ++i) {
        (m_meters[i]->*set)(on);
        if (UvoAudioMeterPair *p = pair(i / 2))
            (p->*set)(on);
    }
}

// Ending a press also drops the hover highlight, which returns with the next move report.
void UvoAudioChannelGroup::setPressedOver(int first, int last, bool on)
{
    setOver(first, last, &UvoAudioSwitch::setPressedHighlight, on);
    if (!on)
        setOver(first, last, &UvoAudioSwitch::setHoverHighlight, false);
}

void UvoAudioChannelGroup::setHoverOver(int first, int last, bool on)
{
    setOver(first, last, &UvoAudioSwitch::setHoverHighlight, on);
}

void UvoAudioChannelGroup::setOnOver(int first, int last, bool on)
{
    setOver(first, last, &UvoAudioSwitch::setMeterOn, on);
}

void UvoAudioChannelGroup::clearHighlights()
{
    for (UvoAudioMeter *m : m_meters) {
        m->setHoverHighlight(false);
        m->setPressedHighlight(false);
    }
    for (UvoAudioMeterPair *p : m_pairs) {
        p->setHoverHighlight(false);
        p->setPressedHighlight(false);
    }
}

void UvoAudioChannelGroup::meterDown(bool)
{
    auto *m = qobject_cast<UvoAudioMeter *>(sender());
    if (!m)
        return;
    int first, last;
    range(m, &first, &last);
    setPressedOver(first, last, true);
}

void UvoAudioChannelGroup::meterMouseMoved(bool inside)
{
    // sender() still names the meter in this nested call, since the signal's slot is still
    // running.
    meterOver(inside);
}

void UvoAudioChannelGroup::meterOver(bool inside)
{
    auto *m = qobject_cast<UvoAudioMeter *>(sender());
    // An inside report only adds highlights, so leaving has to clear the whole row, whatever range
    // was lit.
    if (!inside || !m) {
        for (UvoAudioMeter *each : m_meters)
            each->setHoverHighlight(false);
        for (UvoAudioMeterPair *p : m_pairs)
            p->setHoverHighlight(false);
        return;
    }
    int first, last;
    range(m, &first, &last);
    setHoverOver(first, last, true);
}

void UvoAudioChannelGroup::meterUp(bool inside)
{
    auto *m = qobject_cast<UvoAudioMeter *>(sender());
    if (!m)
        return;
    // Releasing outside the meter cancels the click: highlights go, state stays and nothing is
    // emitted.
    if (!inside) {
        clearHighlights();
        return;
    }
    int first, last;
    range(m, &first, &last);
    // The clicked meter decides for the whole range, so its state is read before the loops below
    // change it.
    const bool on = !m->isMeterOn();
    switch (rangeKind(m)) {
    case Range::All:
        setOnOver(0, m_meters.size() - 1, on);
        break;
    case Range::UpTo:
        // Shift makes the range the whole selection: clicking channel 2, off and unpaired, in a
        // row of 8 turns 0 to 2 on and 3 to 7 off. If it was on, the entire row ends up off.
        setOnOver(0, last, on);
        // Running second, this also leaves the control of a split pair off. When last is the final
        // meter the range is empty.
        setOnOver(last + 1, m_meters.size() - 1, false);
        break;
    case Range::Own:
        setOnOver(first, last, on);
        break;
    }
    setPressedOver(first, last, false);
    emit channelsChanged();
}

void UvoAudioChannelGroup::setPairOver(UvoAudioMeterPair *p, void (UvoAudioSwitch::*set)(bool), bool on)
{
    const int k = p->pairIndex();
    for (int i : {2 * k, 2 * k + 1}) {
        if (UvoAudioMeter *m = meter(i)) {
            // The pair mark limits the meter's highlight fill to the strip around its number,
            // unlike a press on the meter itself.
            m->setPairHighlight(on);
            (m->*set)(on);
        }
    }
    (p->*set)(on);
}

void UvoAudioChannelGroup::pairDown(bool)
{
    if (auto *p = qobject_cast<UvoAudioMeterPair *>(sender()))
        setPairOver(p, &UvoAudioSwitch::setPressedHighlight, true);
}

void UvoAudioChannelGroup::pairMouseMoved(bool inside)
{
    if (auto *p = qobject_cast<UvoAudioMeterPair *>(sender()))
        setPairOver(p, &UvoAudioSwitch::setHoverHighlight, inside);
}

void UvoAudioChannelGroup::pairUp(bool)
{
    auto *p = qobject_cast<UvoAudioMeterPair *>(sender());
    if (!p)
        return;
    const int k = p->pairIndex();
    // The new state comes from the control, so both meters end up equal even if their flags
    // differed.
    const bool paired = !p->isPaired();
    UvoAudioMeter *a = meter(2 * k);
    UvoAudioMeter *b = meter(2 * k + 1);
    p->setPaired(paired);
    if (a && b) {
        a->setPaired(paired);
        b->setPaired(paired);
        // Joining an on channel with an off one turns both on. Equal states stay as they are, and
        // unpairing switches nothing.
        if (paired && a->isMeterOn() != b->isMeterOn()) {
            a->setMeterOn(true);
            b->setMeterOn(true);
            p->setMeterOn(true);
        }
        for (UvoAudioMeter *m : {a, b}) {
            m->setPairHighlight(false);
            m->setPressedHighlight(false);
        }
    }
    p->setPressedHighlight(false);
    emit channelsChanged();
}

void UvoAudioChannelGroup::decayTimeout()
{
    for (UvoAudioMeter *m : m_meters)
        m->decayTimeout();
}

void UvoAudioChannelGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePairs();
}

bool UvoAudioChannelGroup::eventFilter(QObject *watched, QEvent *event)
{
    // The base call below returns false, so the meter still handles its own event.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        for (const UvoAudioMeter *m : m_meters)
            if (m == watched) {
                placePairs();
                break;
            }
    return QWidget::eventFilter(watched, event);
}

void UvoAudioChannelGroup::placePairs()
{
    for (UvoAudioMeterPair *p : m_pairs) {
        UvoAudioMeter *a = meter(2 * p->pairIndex());
        UvoAudioMeter *b = meter(2 * p->pairIndex() + 1);
        if (!a || !b)
            continue;
        const QRect ga = a->geometry();
        const QRect gb = b->geometry();
        // QRect::bottom() is the last row inside, so a 174-pixel meter at the top gives rows 161
        // to 173. The width runs across both meters and the gap, 31 pixels.
        p->setGeometry(QRect(QPoint(ga.left(), ga.bottom() - 12), QPoint(gb.right(), ga.bottom())));
    }
}
