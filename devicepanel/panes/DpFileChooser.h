// The image-file question of the panes that keep lists of custom images
// (control and keyer panes): the standard open-file dialog, replaceable so
// that the panes can be driven without a person, and the start-folder setting
// the two panes share.
#pragma once

#include <QString>

#include <functional>

class QWidget;

using DpFileChooserFunction = std::function<QString(QWidget* parent, const QString& caption, const QString& folder)>;

// Asks for one image file ("Open Image File", no filter) starting in the
// "LastDirectoryPath" folder; writes that setting; empty when cancelled.
QString ChooseImageFile(QWidget* parent);
// Replaces the dialog (tests); an empty function restores it.
void SetDpFileChooser(DpFileChooserFunction chooser);
