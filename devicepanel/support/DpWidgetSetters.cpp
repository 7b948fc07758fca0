// Change-only setters and the item-state style sheets.
#include "devicepanel/support/DpWidgetSetters.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

// Each setter reads the widget first and writes on a difference, skipping a null pointer; the
// style functions map a state number to a text colour.
void SetCheckedIfChanged(QAbstractButton* button, bool checked)
{
    if (button && button->isChecked() != checked)
        button->setChecked(checked);
}

void SelectComboItemByData(QComboBox* combo, const QVariant& value)
{
    if (!combo)
        return;
    const int index = combo->findData(value, Qt::UserRole, Qt::MatchExactly);
    // findData gives -1 for an absent value, so the popup then shows no item rather than a stale
    // one.
    if (combo->currentIndex() != index)
        combo->setCurrentIndex(index);
}

void SetTextIfChanged(QLabel* label, const QString& text)
{
    if (label && label->text() != text)
        label->setText(text);
}

QString StatusStyleSheet(int state)
{
    switch (state)
    {
    case 0:
    case 4: return QStringLiteral("color: rgb(72,147,189)");
    case 1: return QStringLiteral("color: rgb(148,208,154)");
    case 3: return QStringLiteral("color: rgb(100,100,100)");
    // State 2 gets this red along with numbers that have no case.
    default: return QStringLiteral("color: rgb(165,80,80)");
    }
}

QString WarningStyleSheet(int state)
{
    return state == 2 ? QStringLiteral("color: rgb(237,96,96)") : QStringLiteral("color: rgb(200,200,200)");
}
