// Switches the chunk style when the bar reaches or leaves its maximum.
#include "devicepanel/widgets/ZavProgressBar.h"

namespace {
// Both setters choose one of two style sheets by comparing value with maximum, then let the base
// class store the number. setValue touches the style only when the bar becomes full or stops being
// full.
const char* const kSquareChunk =
    "ZavProgressBar::chunk{border-top-right-radius: 0px;border-bottom-right-radius: 0px;}";
const char* const kRoundChunk =
    "ZavProgressBar::chunk{border-top-right-radius: 5px;border-bottom-right-radius: 5px;}";
} // namespace

ZavProgressBar::ZavProgressBar(QWidget* parent) : QProgressBar(parent)
{
}

void ZavProgressBar::setValue(int v)
{
    // Must be read before the base call replaces the old value.
    const bool full = value() == maximum();
    if (full && v != maximum())
        setStyleSheet(QLatin1String(kSquareChunk));
    else if (!full && v == maximum())
        setStyleSheet(QLatin1String(kRoundChunk));
    QProgressBar::setValue(v);
}

void ZavProgressBar::setMaximum(int m)
{
    setStyleSheet(QLatin1String(m == value() ? kRoundChunk : kSquareChunk));
    QProgressBar::setMaximum(m);
}
