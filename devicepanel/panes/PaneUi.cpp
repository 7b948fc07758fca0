// The panes' shared builders (see PaneUi.h).
#include "devicepanel/panes/PaneUi.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtDebug>

#include "devicepanel/state/DeviceState.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "widgets/ZavComboBox.h"

// Builds the small pieces of a pane and reads values back from its lists. Items are stored with an
// integer as user data, and panes act on that integer rather than on the list position, which
// shifts with the device. AddPaneItem writes the value, while PaneItemData and PaneCurrentData
// read it and tolerate a null list.
void FitPaneList(QComboBox* list, int width)
{
    list->setMinimumWidth(width);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    list->setSizePolicy(QSizePolicy::Fixed, list->sizePolicy().verticalPolicy());
}

QLabel* MakePaneTitle(QWidget* parent, const QString& text, const QString& style)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QVBoxLayout* MakePaneColumn(QWidget* pane, QLabel* title, int spacing)
{
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(15, 0, 15, 15);
    column->setSpacing(spacing);
    column->addWidget(title);
    return column;
}

void AddPaneItem(QComboBox* combo, const char* text, int data)
{
    combo->addItem(QCoreApplication::translate("QObject", text), data);
}

// A bad index and an item without data both give 0, which can also be a real item value.
int PaneItemData(const QComboBox* combo, int index)
{
    if (!combo || index < 0 || index >= combo->count())
        return 0;
    return combo->itemData(index).toInt();
}

// The fallback covers a missing list or selection; a selected item without data still gives 0.
int PaneCurrentData(const QComboBox* combo, int fallback)
{
    if (!combo || combo->currentIndex() < 0)
        return fallback;
    return combo->currentData().toInt();
}

void AddPaneSeparator(QComboBox* combo)
{
    if (auto* zav = qobject_cast<ZavComboBox*>(combo))
        zav->addSeparator();
    else
        combo->insertSeparator(combo->count());
}

void ReportConnect(const char* paneName, bool ok)
{
    if (!ok)
        qDebug().noquote() << QStringLiteral("%1::ConnectUi - failed").arg(QLatin1String(paneName));
}

void ShowInputFormat(QLabel* label, const DeviceState* state, int index)
{
    if (!label || !state)
        return;
    if (index == 5)
        index = 0;
    // An index outside the snapshot's array is treated like an input without signal, format 0.
    const int format = index >= 0 && index < DeviceState::kInputFormats ? state->inputFormat[index] : 0;
    SetTextIfChanged(label, VideoFormatNames(format));
    label->setStyleSheet(StatusStyleSheet(format != 0 ? 0 : 3));
}
