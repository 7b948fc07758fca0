// The bin's dialogs: message boxes and file choosers go through here, so the
// program shows the platform's standard dialogs while tests (and scripted
// runs) answer them without a user.
#pragma once

#include <QMessageBox>
#include <QStringList>

#include <functional>

namespace BinDialogs {

enum class FileKind { OpenOne, OpenMany, Save };

// Answers a message box with the button that was clicked (null for none).
using MessageBoxHandler = std::function<QAbstractButton *(QMessageBox &box)>;
// Answers a file dialog with the chosen paths (empty for Cancel).
using FileDialogHandler =
    std::function<QStringList(FileKind kind, const QString &caption, const QString &folder, const QString &filter)>;

// Installing an empty handler restores the real dialogs.
void setMessageBoxHandler(MessageBoxHandler handler);
void setFileDialogHandler(FileDialogHandler handler);

// Runs the box modally (or through the handler) and returns the clicked button.
QAbstractButton *run(QMessageBox &box);
// A plain box with one Ok button.
void inform(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);

QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
QStringList openFiles(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
QString saveFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);

} // namespace BinDialogs
