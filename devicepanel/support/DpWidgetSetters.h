// Change-only widget setters: the panes refresh every 250 ms, and writing an
// unchanged value would emit signals and repaint for nothing.
#pragma once

#include <QString>

class QAbstractButton;
class QComboBox;
class QLabel;
class QVariant;

void SetCheckedIfChanged(QAbstractButton* button, bool checked);
// Makes the item whose user data equals `value` current; -1 when none has it.
void SelectComboItemByData(QComboBox* combo, const QVariant& value);
void SetTextIfChanged(QLabel* label, const QString& text);
// Text colour of an item state (0 and 4 blue, 1 green, 2 red, 3 grey).
QString StatusStyleSheet(int state);
QString WarningStyleSheet(int state);
