// Small builders the panes share: the title label, list items whose texts are
// translated in the "QObject" context, the user data of an activated item,
// and the connect-and-report step of ConnectUi.
#pragma once

#include <QMetaObject>
#include <QString>

class QComboBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// A centred title label with the pane's title style.
QLabel* MakePaneTitle(QWidget* parent, const QString& text, const QString& style);
// The pane's outer column with the margins every pane uses, `spacing`
// between rows and `title` as its first row.
QVBoxLayout* MakePaneColumn(QWidget* pane, QLabel* title, int spacing);
// Gives a list the width its layout asks for (`width`) and more when its
// longest item needs it, so no item is cut ("Component (SMPTE").
void FitPaneList(QComboBox* list, int width);
// Appends an item whose text is translated in the "QObject" context.
void AddPaneItem(QComboBox* combo, const char* text, int data);
// The user data of item `index` as an integer (0 when it carries none).
int PaneItemData(const QComboBox* combo, int index);
// The user data of the current item, or `fallback` with no current item.
int PaneCurrentData(const QComboBox* combo, int fallback);
// Adds a separator to a ZavComboBox (a plain separator on other lists).
void AddPaneSeparator(QComboBox* combo);
// Writes "<pane>::ConnectUi - failed" on the debug output when `ok` is false.
void ReportConnect(const char* paneName, bool ok);

struct DeviceState;

// The format on input `index` of the snapshot (index 5, dual link, shows
// input 0): its name, blue with a signal and grey without.
void ShowInputFormat(QLabel* label, const DeviceState* state, int index);
