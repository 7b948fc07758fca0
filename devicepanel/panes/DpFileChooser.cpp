// Image-file chooser of the panes.
#include "devicepanel/panes/DpFileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>

namespace
{
DpFileChooserFunction& Chooser()
{
    static DpFileChooserFunction chooser;
    return chooser;
}
} // namespace

void SetDpFileChooser(DpFileChooserFunction chooser) { Chooser() = std::move(chooser); }

QString ChooseImageFile(QWidget* parent)
{
    QSettings settings;
    const QString start = settings.value(QStringLiteral("LastDirectoryPath"), QDir::homePath()).toString();
    const QString caption = QStringLiteral("Open Image File");
    // The stored folder is that of a dialog object made empty and never shown.
    const QString stored = QFileDialog().directory().absolutePath();
    QString file;
    if (Chooser())
        file = Chooser()(parent, caption, start);
    else
        file = QFileDialog::getOpenFileName(parent, caption, start);
    settings.setValue(QStringLiteral("LastDirectoryPath"), stored);
    return file;
}
