// The dialog's slots for the General, Viewer, Serial and Scripting panes:
// each stores its value at once under the catalogue's key and, where the
// main window must act, announces the change after storing it.
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"
#include "ingestdesk/capture/preferences/UvoPreferencesUi.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <algorithm>

namespace {

int onOff(int state) { return state != 0 ? 1 : 0; }

}  // namespace

void UvoPreferences::holdDeviceChecked(int state) { PreferenceCatalogue::write(PreferenceId::HoldDevice, state); }

void UvoPreferences::enableClosedCaptioningChecked(int state)
{
    PreferenceCatalogue::write(PreferenceId::ClosedCaptioning, onOff(state));
    emit signalPreferenceChanged(3, onOff(state));
}

void UvoPreferences::loadClipIntoBinAfterCaptureChecked(int state)
{
    PreferenceCatalogue::write(PreferenceId::LoadIntoBin, state);
}

void UvoPreferences::loadClipIntoViewerAfterCaptureChecked(int state)
{
    PreferenceCatalogue::write(PreferenceId::LoadIntoViewer, state);
}

void UvoPreferences::stopOnCaptureDroppedFrameChecked(int state)
{
    PreferenceCatalogue::write(PreferenceId::StopCaptureOnDrop, state);
}

void UvoPreferences::stopOnPlaybackDroppedFrameChecked(int state)
{
    PreferenceCatalogue::write(PreferenceId::StopPlaybackOnDrop, state);
}

void UvoPreferences::chooseCapturePathClicked() { chooseFolder(0); }

void UvoPreferences::chooseImportPathClicked() { chooseFolder(1); }

void UvoPreferences::chooseFolder(int which)
{
    QLineEdit* field = which == 0 ? m_ui->capturePath : m_ui->importPath;
    const QString caption = which == 0 ? tr("Select Capture Directory") : tr("Select Import Directory");
    const QString chosen = QFileDialog::getExistingDirectory(
        this, caption, field->text(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty())
        return;   // cancelled: field and stored folder stay
    // The platform's own separators and no added trailing one: the readers
    // append a separator themselves before adding a file name.
    const QString folder = QDir::toNativeSeparators(chosen);
    field->setText(folder);
    PreferenceCatalogue::write(which == 0 ? PreferenceId::CapturePath : PreferenceId::ImportPath, folder);
}

void UvoPreferences::displayToDesktopChecked(int state)
{
    PreferenceCatalogue::write(PreferenceId::ViewerDrawDesktop, onOff(state));
    emit signalPreferenceChanged(4, onOff(state));
}

void UvoPreferences::displayCCToDesktopChecked(int state)
{
    PreferenceCatalogue::write(PreferenceId::ViewerDrawDesktopCC, onOff(state));
    emit signalPreferenceChanged(5, onOff(state));
}

void UvoPreferences::previewRateChanged(int index)
{
    // No current item (a stored rate outside the list): nothing to store.
    if (index < 0)
        return;
    const int rate = m_ui->previewRate->itemData(index).toInt();
    PreferenceCatalogue::write(PreferenceId::ViewerCanvasRate, rate);
    emit signalPreferenceChanged(1, rate);
}

void UvoPreferences::timecodeSourceChanged(int index)
{
    PreferenceCatalogue::write(PreferenceId::ViewerTimecodeSource, std::clamp(index, 0, 1));
}

void UvoPreferences::deckTimecodeSourceChanged(int index)
{
    if (index >= 0)
        PreferenceCatalogue::write(PreferenceId::DeckTimecodeSource, index);
}

void UvoPreferences::deckTimecodeTypeChanged(int index)
{
    if (index >= 0)
        PreferenceCatalogue::write(PreferenceId::DeckTimecodeType, index);
}

void UvoPreferences::deckTimebaseChanged(int index)
{
    if (index < 0)
        return;
    PreferenceCatalogue::write(PreferenceId::DeckTimebase, index);
    emit signalPreferenceChanged(2, 0);
}

void UvoPreferences::deckPreRollChanged(int seconds) { PreferenceCatalogue::write(PreferenceId::DeckPreroll, seconds); }

void UvoPreferences::deckCaptureOffsetChanged(double offset)
{
    PreferenceCatalogue::write(PreferenceId::DeckCaptureOffset, offset);
}

void UvoPreferences::deckOutputOffsetChanged(double offset)
{
    PreferenceCatalogue::write(PreferenceId::DeckOutputOffset, offset);
}

void UvoPreferences::scriptingSetEnable(int)
{
    PreferenceCatalogue::write(PreferenceId::ScriptingEnable, m_ui->scriptingEnable->isChecked() ? 1 : 0);
    emit signalPreferenceChanged(0, 0);
}

void UvoPreferences::scriptingSetPort()
{
    const int port = m_ui->scriptingPort->text().toInt();   // 0 when no number
    const int stored = scriptingPort();
    if (m_ui->scriptingPort->hasFocus())
        m_ui->scriptingPort->selectAll();
    // The validator lets a number like 70000 stand in the field while it is
    // being typed; "Set" never stores such a number as the port.
    if (port == stored || port < 0 || port > 65535)
        return;
    PreferenceCatalogue::write(PreferenceId::ScriptingPort, port);
    emit signalPreferenceChanged(0, 0);
}
