// Message boxes and file dialogs of the bin, with their test handlers.
#include "ingestdesk/bin/BinDialogs.h"

#include <QFileDialog>

namespace BinDialogs {
namespace {
// Each dialog call first looks for an installed handler and asks it for the answer; without one it
// opens the Qt dialog and waits for the user. The two handlers live in function-local statics that
// the setters replace, so one installed handler serves the whole process until another is set.
MessageBoxHandler &messageHandler()
{
    static MessageBoxHandler handler;
    return handler;
}
FileDialogHandler &fileHandler()
{
    static FileDialogHandler handler;
    return handler;
}
} // namespace

void setMessageBoxHandler(MessageBoxHandler handler)
{
    messageHandler() = std::move(handler);
}

void setFileDialogHandler(FileDialogHandler handler)
{
    fileHandler() = std::move(handler);
}

QAbstractButton *run(QMessageBox &box)
{
    if (messageHandler())
        return messageHandler()(box);
    // exec() blocks until the box closes, so the clicked button can be read only afterwards.
    box.exec();
    return box.clickedButton();
}

void inform(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    run(box);
}

QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    // value(0) turns an empty list into a null string, the same answer getOpenFileName gives for
    // Cancel.
    if (fileHandler())
        return fileHandler()(FileKind::OpenOne, caption, folder, filter).value(0);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList openFiles(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    if (fileHandler())
        return fileHandler()(FileKind::OpenMany, caption, folder, filter);
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString saveFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    if (fileHandler())
        return fileHandler()(FileKind::Save, caption, folder, filter).value(0);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

} // namespace BinDialogs
