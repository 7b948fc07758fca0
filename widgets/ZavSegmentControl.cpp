// The segmented control: its layout is its only list of segments, and the
// selection logic keeps one segment checked whatever the user clicks.
#include "widgets/ZavSegmentControl.h"

#include "widgets/ZavPushButton.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

ZavSegmentControl::ZavSegmentControl(QWidget *parent, int defaultSegmentWidth)
    : QWidget(parent, Qt::WindowFlags())
    , m_layout(new QHBoxLayout(this))
    , m_defaultWidth(defaultSegmentWidth)
{
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The two stretches share the spare width, which keeps the row centred. They also count as
    // layout items, which count(), segmentButton() and addSegment() allow for.
    m_layout->addStretch();
    m_layout->addStretch();
}

int ZavSegmentControl::count() const
{
    return m_layout->count() - 2;
}

QPushButton *ZavSegmentControl::segmentButton(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = m_layout->itemAt(index + 1);
    return item ? qobject_cast<QPushButton *>(item->widget()) : nullptr;
}

void ZavSegmentControl::addSegment(const QString &text, int width)
{
    if (width == -1)
        width = m_defaultWidth;
    auto *button = new ZavPushButton(text, this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(true);
    button->setMinimumWidth(width);
    button->setMaximumWidth(width);
    connect(button, &QPushButton::toggled, this, &ZavSegmentControl::toggleSegment);
    // Goes in just before the closing stretch: with two segments the layout has 4 items, so the
    // third lands at item 3 and becomes segment 2.
    m_layout->insertWidget(m_layout->count() - 1, button);
    // The former last button is now an inner one, so the names are given out again. A lone segment
    // is named as the start.
    renameSegments();
    // The first segment selects itself, so a listener connected before it is added hears
    // currentSegmentChanged for index 0.
    if (m_current == -1)
        setCurrentSegment(0);
}

void ZavSegmentControl::renameSegments()
{
    const int n = count();
    for (int i = 0; i < n; ++i) {
        const char *name = i == 0 ? "segmentedControlStart"
                           : i == n - 1 ? "segmentedControlEnd"
                                        : "segmentedControlWithin";
        segmentButton(i)->setObjectName(QLatin1String(name));
    }
}

void ZavSegmentControl::setSegmentEnabled(bool enabled, int index)
{
    if (QPushButton *button = segmentButton(index))
        button->setEnabled(enabled);
}

void ZavSegmentControl::setCurrentSegment(int index)
{
    if (index < 0 || index >= count())
        return;
    for (int i = 0; i < count(); ++i) {
        QPushButton *button = segmentButton(i);
        // setChecked() would emit toggled, which runs toggleSegment() and so comes back into this
        // method halfway through the loop.
        const QSignalBlocker block(button);
        button->setChecked(false);
    }
    QPushButton *chosen = segmentButton(index);
    {
        const QSignalBlocker block(chosen);
        chosen->setChecked(true);
    }
    // Clicking the current segment unchecks it; the code above has checked it again by now and no
    // change is announced. m_current is stored before the signals, so slots that ask
    // currentSegment() get the new index.
    if (index != m_current) {
        m_current = index;
        emit currentSegmentChanged(index);
        emit currentSegmentChanged(chosen->text());
    }
}

void ZavSegmentControl::toggleSegment(bool)
{
    // Whatever the new checked state, the clicked segment becomes (or stays)
    // the current one.
    const QObject *from = sender();
    for (int i = 0; i < count(); ++i) {
        if (segmentButton(i) == from) {
            setCurrentSegment(i);
            return;
        }
    }
}
