// The firmware pane: design menu, description, confirmation, the 250 ms state
// machine that follows the installer thread, and drops of .bit files.
#include "devicepanel/firmware/FirmwarePane.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "devicepanel/firmware/CVRDFirmwareInstallerThread.h"
#include "devicepanel/firmware/FirmwareDesigns.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "devicepanel/widgets/ZavProgressBar.h"
#include "devicepanel/window/MainWindow.h"
#include "sdk/src/CVRDBitfile.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/CVRDVidProc.h"
#include "widgets/ZavComboBox.h"

namespace {

const char* const kDescriptionStyle =
    "background: rgb(20,20,20);border-radius: 5px;border-left: 1px solid rgb(17,17,17);border-top: 1px solid "
    "rgb(14,14,14);border-right: 1px solid rgb(17,17,17);border-bottom: 1px solid rgb(70,70,70);";

} // namespace

// BuildLayout has to come first, since SetTexts writes to the widgets it creates. Signals are
// connected later, in InitUi.
FirmwarePane::FirmwarePane(QWidget* parent, int paneIndex, DeviceState* state, VRDDeviceInfo* info,
                           DeviceSettings* settings)
    : BasePane(parent, QStringLiteral("Firmware"), paneIndex, state, info, settings)
{
    BuildLayout();
    SetTexts();
}

FirmwarePane::~FirmwarePane() = default;

// The pane's dialogs all pass through here, and a set dialogHook answers in place of the user.
// exec() runs a nested event loop, so clicks, drops and timers can be handled while a box is open;
// callers must recheck shared state afterwards. The result may be null.
QAbstractButton* FirmwarePane::Ask(QMessageBox& box)
{
    if (dialogHook)
        return dialogHook(box);
    box.exec();
    return box.clickedButton();
}

// Empties the design menu and the installed text, so after a call InitUi's filling steps are
// needed before the pane shows device data again.
void FirmwarePane::SetTexts()
{
    mTitle->setText(QStringLiteral("Firmware"));
    mGroup->setTitle(QStringLiteral("Firmware Information"));
    mInstalledLabel->setText(QStringLiteral("Installed:"));
    mInstalledValue->setText(QString());
    mDesiredLabel->setText(QStringLiteral("Desired:"));
    mDesignMenu->clear();
    mInstallButton->setText(QStringLiteral("Install..."));
    if (mShutDownButton)
        mShutDownButton->setText(QStringLiteral("Shut Down..."));
    mDescriptionLabel->setText(QStringLiteral("some text"));
    mStatusLabel->setText(QString());
}

void FirmwarePane::BuildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(15, 0, 15, 15);
    mTitle = new QLabel(this);
    mTitle->setStyleSheet(QStringLiteral("font: 16px;"));
    mTitle->setAlignment(Qt::AlignCenter);
    outer->addWidget(mTitle);
    outer->addSpacing(5);
    mGroup = new QGroupBox(this);
    outer->addWidget(mGroup);
    outer->addSpacing(5);

    auto* rows = new QVBoxLayout(mGroup);
    rows->setContentsMargins(10, 25, 40, 10);
    // Each call appends one indented row to the group, so the order of the calls below is the
    // order of the rows on screen. The pointer `rows` is captured by value.
    auto row = [rows]() {
        auto* h = new QHBoxLayout();
        h->addSpacing(30);
        rows->addLayout(h);
        return h;
    };
    QHBoxLayout* installed = row();
    mInstalledLabel = new QLabel(mGroup);
    installed->addWidget(mInstalledLabel);
    installed->addSpacing(5);
    mInstalledValue = new QLabel(mGroup);
    mInstalledValue->setMinimumWidth(200);
    mInstalledValue->setContentsMargins(5, 0, 0, 0);
    installed->addWidget(mInstalledValue, 1);

    QHBoxLayout* desired = row();
    mDesiredLabel = new QLabel(mGroup);
    desired->addWidget(mDesiredLabel);
    desired->addSpacing(10);
    mDesignMenu = new ZavComboBox(mGroup);
    mDesignMenu->setMinimumWidth(200);
    desired->addWidget(mDesignMenu);
    desired->addStretch();
    mInstallButton = new QPushButton(mGroup);
    mInstallButton->setMinimumWidth(80);
    desired->addWidget(mInstallButton);

    QHBoxLayout* description = row();
    mDescriptionLabel = new QLabel(mGroup);
    mDescriptionLabel->setObjectName(QStringLiteral("thumbnailView"));
    mDescriptionLabel->setMinimumHeight(55);
    mDescriptionLabel->setFrameShape(QFrame::Box);
    mDescriptionLabel->setWordWrap(true);
    mDescriptionLabel->setStyleSheet(QLatin1String(kDescriptionStyle));
    description->addWidget(mDescriptionLabel);

    QHBoxLayout* status = row();
    mStatusLabel = new QLabel(mGroup);
    status->addWidget(mStatusLabel);

    QHBoxLayout* progress = row();
    mProgressBar = new ZavProgressBar(mGroup);
    progress->addWidget(mProgressBar);
    rows->addStretch();
    // Without this Qt would not deliver the drag and drop events handled at the end of the file.
    setAcceptDrops(true);
}

void FirmwarePane::ConnectUi()
{
    // A second connection would run each slot twice for one click, so repeated InitUi calls stop
    // here.
    if (isConnected())
        return;
    bool ok = bool(connect(mInstallButton, &QPushButton::clicked, this, &FirmwarePane::InstallButtonClicked));
    // `activated` is emitted for the user's choices only, so filling the menu from code does not
    // reach the slot. The `&& ok` stands last so that connect runs even if an earlier one failed.
    ok = bool(connect(mDesignMenu, QOverload<int>::of(&QComboBox::activated), this,
                      &FirmwarePane::FirmwareMenuItemSelected)) && ok;
    if (mShutDownButton)
        ok = bool(connect(mShutDownButton, &QPushButton::clicked, this, &FirmwarePane::ShutDownButtonClicked)) && ok;
    if (!ok)
        qDebug() << "FirmwarePane::ConnectUi - failed";
    setConnected(true);
}

// The menu and the installed text must both be filled before UpdateDescription, which compares
// them. The status label's style is saved here so that update() can put it back after a failure
// has recoloured it.
void FirmwarePane::InitUi()
{
    ConnectUi();
    mStatusStyle = mStatusLabel->styleSheet();
    FillDesignMenu();
    mProgressBar->setValue(0);
    mProgressBar->hide();
    mStatusLabel->setText(QString());
    mInstalledValue->setText(InstalledFirmwareText());
    UpdateDescription();
}

void FirmwarePane::FillDesignMenu()
{
    mDesignMenu->clear();
    const uint32_t own = deviceInfo() ? uint32_t(deviceInfo()->deviceID) : 0;
    // The other mode is added first, and a combo box selects the first item put into it, so a
    // two-mode card starts with the mode it is not running: with TOLVAN4 as the device, the UFC
    // entry is preselected. A single-design card gets one entry.
    if (const uint32_t other = AlternativeDesign(own))
        mDesignMenu->addItem(DesignMenuText(other), QVariant(other));
    // The id travels as item data; the description and the install step read it from there rather
    // than parsing the text.
    mDesignMenu->addItem(DesignMenuText(own), QVariant(own));
}

// Builds the same "name - date" form as DesignMenuText, because UpdateDescription and
// InstallFirmware compare the two texts to tell a reinstall from a change. The date stays "---"
// when the device is closed or the driver gives no information.
QString FirmwarePane::InstalledFirmwareText()
{
    const DeviceSettings* s = settings();
    QString date = QStringLiteral("---");
    VRDBitFileInfo info{};
    // qstrnlen stops at the end of the field, so a date without a closing NUL is not read beyond
    // it.
    if (s && s->IsDeviceOpen() && s->Card()->DriverGetBitFileInformation(info, 0))
        date = FormatBitfileDate(QString::fromLatin1(info.date, int(qstrnlen(info.date, sizeof info.date))));
    const uint32_t id = s ? s->DeviceId() : 0;
    return QStringLiteral("%1 - %2").arg(DesignDisplayName(id), date);
}

void FirmwarePane::UpdateDescription()
{
    const uint32_t id = mDesignMenu->currentData().toUInt();
    QString text;
    // Equal texts mean the same design name and the same date, so this is a reinstall. Otherwise
    // the mode's trade-off is explained, or for a design without modes the new date is given.
    if (mInstalledValue->text() == mDesignMenu->currentText()) {
        text = QStringLiteral("Clicking the install button will re-install the %1 firmware dated %2.")
                   .arg(DesignDisplayName(id), DesignBitfileDate(id));
    } else {
        switch (id) {
        case DEVICE_ID_TOLVAN3G:
            text = QStringLiteral("Standard Mode allows Up, Down, and Cross conversion. The ability to do 4K video "
                                  "playback will be disabled.");
            break;
        case DEVICE_ID_TOLVAN3GQUAD:
        case DEVICE_ID_ONDRA4K:
        case DEVICE_ID_TOLVAN4:
            text = QStringLiteral("4K Mode allows 4K video playback. The ability to do Up, Down, and Cross conversion "
                                  "will be disabled. Also, certain software applications may not be supported in 4K "
                                  "Mode.");
            break;
        case DEVICE_ID_ONDRA4KUFC:
        case DEVICE_ID_TOLVAN4UFC:
            text = QStringLiteral("UFC Mode allows Up, Down, and Cross conversion. The ability to do 4K video playback "
                                  "will be disabled.");
            break;
        default:
            text = QStringLiteral("Clicking the install button will update the %1 firmware to the version dated %2.")
                       .arg(DesignDisplayName(id), DesignBitfileDate(id));
        }
    }
    mDescriptionLabel->setText(text);
}

// The index is ignored, since UpdateDescription reads the menu's current item itself.
void FirmwarePane::FirmwareMenuItemSelected(int)
{
    UpdateDescription();
    emit Refresh();
}

// Scans the devices afresh and picks the one with the settings' board index. On false, `record` is
// left as the caller had it.
bool FirmwarePane::FindDeviceRecord(VRDDeviceInfo& record)
{
    const DeviceSettings* s = settings();
    if (!s)
        return false;
    CVRDDeviceScanner scanner(true);
    const uint32_t board = uint32_t(s->BoardIndex());
    for (const VRDDeviceInfo& d : scanner.GetDeviceList())
        if (d.boardIndex == board) {
            record = d;
            return true;
        }
    return false;
}

void FirmwarePane::InstallButtonClicked()
{
    // A second click while the first is being answered must not start a
    // second update: the button goes off at once, and a click that was
    // already queued finds it off.
    if (!mInstallButton->isEnabled() || IsInstalling())
        return;
    mInstallButton->setEnabled(false);
    const uint32_t id = mDesignMenu->currentData().toUInt();
    const QString text = mDesignMenu->currentText();
    VRDDeviceInfo record;
    if (FindDeviceRecord(record))
        InstallFirmware(record, id, text, DesignBitfilePath(id));
    // With no installer, the user declined or the device was not found, so the button returns to
    // what the device state allows. If an update did start, it stays off until CloseUpdate.
    if (!mInstaller)
        SetInstallEnabledFromState();
}

// Shared by the install button and by drops. `menuText` must have the "name - date" form, because
// it is compared with the installed text to choose between the reinstall and the install dialog.
void FirmwarePane::InstallFirmware(const VRDDeviceInfo& info, uint32_t designId, const QString& menuText,
                                   const QString& path)
{
    if (IsInstalling())
        return; // one update at a time
    const QString installed = mInstalledValue->text();
    const QString warning =
        DeviceIsExternalBox(designId)
            ? QStringLiteral("This operation takes several minutes and requires that you power-cycle your Zav "
                             "device. Do you wish to continue?")
            : QStringLiteral("This operation takes several minutes and requires that you power-cycle your "
                             "computer. Do you wish to continue?");
    QMessageBox box(this);
    box.setInformativeText(warning);
    bool goOn = false;
    if (installed == menuText) {
        box.setWindowTitle(QStringLiteral("Update Firmware"));
        box.setText(QStringLiteral("Reinstalling %1 Firmware").arg(DesignDisplayName(designId)));
        QAbstractButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        QAbstractButton* answer = Ask(box);
        // A null answer counts as a refusal, like Cancel.
        goOn = answer && answer != cancel;
    } else {
        box.setWindowTitle(QStringLiteral("Install Firmware"));
        box.setText(QStringLiteral("Installing %1 Firmware").arg(menuText));
        QAbstractButton* cont = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Only the Continue button itself starts the update; a null or other answer does not.
        goOn = Ask(box) == cont;
    }
    // Asked again because a drop handled while the dialog was open could have started an update;
    // replacing mInstaller then would destroy a running worker.
    if (!goOn || IsInstalling())
        return;
    const std::string narrow = path.toLocal8Bit().toStdString();
    // mInstaller takes over the object from either source, so a threadFactory must return one made
    // with new.
    mInstaller.reset(threadFactory ? threadFactory(info, narrow) : new CVRDFirmwareInstallerThread(info, narrow, true));
    ++mStartedUpdates;
    // Otherwise a failure could be reported with a step remembered from the previous update.
    mLastStateText.clear();
    mInstallButton->setEnabled(false);
    // The rest happens in update(), which finds mInstaller set and mUpdateState at 0.
    mInstaller->Start();
}

// True from the creation of the worker until CloseUpdate, so it also covers the time after the
// thread has ended while the result dialog is open.
bool FirmwarePane::IsInstalling() const
{
    return bool(mInstaller);
}

void FirmwarePane::SetInstallEnabledFromState()
{
    const bool ready = state() && state()->deviceReady && !mInstaller;
    // Called on every update(), so the widget is touched only when its state really changes.
    if (mInstallButton->isEnabled() != ready)
        mInstallButton->setEnabled(ready);
}

// Advances the update by at most one step per call. mUpdateState 0 means no running worker seen
// yet, 1 running, 2 succeeded, 3 failed. A normal run goes 0 to 1 on the first active tick, polls
// while active, goes to 2 or 3 on the first inactive tick, and shows its dialog on the one after.
void FirmwarePane::update(int)
{
    // Null when the pane does not sit in a MainWindow; the window's controls are then left alone.
    auto* window = qobject_cast<MainWindow*>(this->window());
    if (mInstaller) {
        if (mInstaller->Active()) {
            if (mUpdateState == 0) {
                if (window)
                    window->DisableControls();
                mProgressBar->show();
                mInstallButton->setEnabled(false);
                mDesignMenu->setEnabled(false);
                mDescriptionLabel->setEnabled(false);
                mStatusLabel->setStyleSheet(mStatusStyle);
                mProgressBar->setMinimum(0);
                mUpdateState = 1;
            } else {
                const uint32_t total = mInstaller->GetProgressTotal();
                mProgressBar->setMaximum(int(total));
                const QString text = QString::fromStdString(mInstaller->GetStateText());
                // "Done" and empty texts are not remembered, so that the failure branch can still
                // name the last step that was running.
                if (!text.isEmpty() && text != QLatin1String("Done"))
                    mLastStateText = text;
                mStatusLabel->setText(text);
                // Until the card reports a total, the bar stays at 0.
                mProgressBar->setValue(total != 0 ? int(mInstaller->GetProgressValue()) : 0);
            }
        } else if (mUpdateState == 0) {
            // Reached when the worker ended before any tick saw it active, as an early refusal in
            // Run can do. The controls were not disabled in this case, and mUpdateState is still
            // 0, so CloseUpdate is all that remains.
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Firmware Update Failed"),
                            QStringLiteral("PROBLEM:  The firmware update could not be done.\n\nREASON:  Missing "
                                           "bitfile, or insufficient permissions to access bitfile:\n%1\n\nSOLUTION: "
                                           "Reinstall the Zav device software, then try the update again.")
                                .arg(DesignBitfilePath(mDesignMenu->currentData().toUInt())),
                            QMessageBox::Ok, this);
            if (!mInstaller->failureReason().empty())
                box.setDetailedText(QString::fromStdString(mInstaller->failureReason()));
            Ask(box);
            CloseUpdate(false);
        } else if (mUpdateState == 1) {
            // Succeeded() is read only once the thread is no longer active, when Run has set its
            // final value.
            mUpdateState = mInstaller->Succeeded() ? 2 : 3;
        } else if (mUpdateState == 2) {
            // The last poll may have come before the end of programming, so the bar is filled
            // here.
            mProgressBar->setValue(mProgressBar->maximum());
            mStatusLabel->setText(QStringLiteral("Firmware updated - You must power cycle your computer"));
            mStatusLabel->setStyleSheet(mStatusStyle);
            QMessageBox box(this);
            box.setWindowTitle(QStringLiteral("Firmware Updated"));
            box.setText(QStringLiteral("Firmware Update Succeeded"));
            bool powerOff = false;
            // An external box is power-cycled by itself, so only the other branch offers to shut
            // the computer down.
            if (deviceInfo() && DeviceIsExternalBox(uint32_t(deviceInfo()->deviceID))) {
                box.setInformativeText(QStringLiteral(
                    "You must power-cycle your external Zav device for the firmware update to take effect."));
                box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
                Ask(box);
            } else {
                box.setInformativeText(
                    QStringLiteral("You must power-cycle your computer for the firmware update to take effect."));
                QPushButton* shutDown = box.addButton(QStringLiteral("Shut Down"), QMessageBox::AcceptRole);
                box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
                box.setDefaultButton(shutDown);
                // Only a press of Shut Down sets this; Cancel or a null answer just closes the
                // update.
                powerOff = Ask(box) == shutDown;
            }
            // Back to 0 before CloseUpdate, so that the next update starts from the first step.
            mUpdateState = 0;
            CloseUpdate(powerOff);
        } else {
            // The installer is kept until CloseUpdate, so its state can still be asked for after
            // the thread has ended.
            QString stateText = QString::fromStdString(mInstaller->GetStateText());
            // The programmer reports "Done" once it stopped, whatever the
            // outcome; the step it failed in is the last one seen running.
            if ((stateText.isEmpty() || stateText == QLatin1String("Done")) && !mLastStateText.isEmpty())
                stateText = mLastStateText;
            // With "Programming..." as the remembered step, the label reads "Failed While
            // Programming...".
            mStatusLabel->setText(QStringLiteral("Failed While %1").arg(stateText));
            mStatusLabel->setStyleSheet(StatusStyleSheet(2));
            // The board still runs its old design until it is switched off,
            // so the user is told plainly not to do that and to try again.
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Firmware Update Failed"),
                            QStringLiteral("PROBLEM:  The firmware update failed. Because of this, your Zav device "
                                           "might not operate properly.\n\nSOLUTION: Do not switch off or restart "
                                           "the computer. Try to update the firmware again now, while the device "
                                           "still runs its current firmware. If the problem persists, contact Zav "
                                           "support."),
                            QMessageBox::Ok, this);
            if (!mInstaller->failureReason().empty())
                box.setDetailedText(QString::fromStdString(mInstaller->failureReason()));
            Ask(box);
            mUpdateState = 0;
            CloseUpdate(false);
        }
    }
    // Runs on every tick, with or without an update, so the button follows the device's readiness.
    SetInstallEnabledFromState();
}

// Ends an update after either outcome. The caller sets mUpdateState, which is not touched here.
void FirmwarePane::CloseUpdate(bool powerOff)
{
    if (auto* window = qobject_cast<MainWindow*>(this->window()))
        window->EnableControls();
    mDesignMenu->setEnabled(true);
    mDescriptionLabel->setEnabled(true);
    // Destroys the worker, whose destructor stops the thread and closes the card. It has to
    // precede the next call, which keeps the button off while mInstaller is set.
    mInstaller.reset();
    SetInstallEnabledFromState();
    // Last, so that the worker and its card are gone before the computer is asked to power off.
    if (powerOff)
        PowerOffComputer();
}

void FirmwarePane::ShutDownButtonClicked()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Power Off System"), QStringLiteral("Power Off System"),
                    QMessageBox::NoButton, this);
    box.setInformativeText(QStringLiteral("Are you sure you want to shut down your computer now?"));
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.addButton(QStringLiteral("Shut Down"), QMessageBox::AcceptRole);
    // Cancel is the default, so pressing Enter does not shut the computer down.
    box.setDefaultButton(cancel);
    QAbstractButton* answer = Ask(box);
    // A null answer leaves the computer on.
    if (answer && answer != cancel)
        PowerOffComputer();
}

// ---- Drag and drop -------------------------------------------------------------

QString FirmwarePane::DroppedBitfile(const QMimeData* mime) const
{
    // Exactly one file is accepted; a drag of two bitfiles is refused as a whole.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return QString();
    const QUrl url = mime->urls().first();
    // The suffix is compared with its case, so "x.bit" passes and "x.BIT" does not. Non-file URLs
    // are refused before anything is opened.
    if (url.scheme() != QLatin1String("file") || !url.path().split(QLatin1Char('/')).last().endsWith(".bit"))
        return QString();
    const QString path = url.toLocalFile();
    CVRDBitfile bitfile;
    if (!bitfile.Open(path.toLocal8Bit().toStdString()))
        return QString();
    const uint32_t id = settings() ? settings()->DeviceId() : 0;
    // The design must suit the open device, whose id is taken as 0 when there are no settings. An
    // empty return stands for every kind of refusal.
    if (!bitfile.IsCompatibleWithDevice(VRDDeviceID(int32_t(id))))
        return QString();
    return path;
}

void FirmwarePane::dragEnterEvent(QDragEnterEvent* event)
{
    // Returning without accepting tells Qt that the pane does not want this drag, so no moves or
    // drop follow for it.
    if (IsInstalling() || DroppedBitfile(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    setBackgroundRole(QPalette::Highlight);
}

void FirmwarePane::dragMoveEvent(QDragMoveEvent* event)
{
    // Moves arrive only after dragEnterEvent accepted the drag, so the bitfile is not opened again
    // for each one.
    event->acceptProposedAction();
}

void FirmwarePane::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void FirmwarePane::dropEvent(QDropEvent* event)
{
    // Checked again at the drop, since the file may have changed or an update may have begun since
    // the drag entered.
    const QString path = DroppedBitfile(event->mimeData());
    if (path.isEmpty() || IsInstalling())
        return;
    CVRDBitfile bitfile;
    if (!bitfile.Open(path.toLocal8Bit().toStdString()))
        return;
    // The id comes from the file's design, not from the menu, so a drop can install a compatible
    // design that is not the selected one.
    const uint32_t id = uint32_t(bitfile.GetDeviceIDFromDesign());
    // The same form as DesignMenuText, but dated from the dropped file, so dropping the design and
    // date already installed leads to the reinstall dialog.
    const QString text = QStringLiteral("%1 - %2").arg(DesignDisplayName(id),
                                                       FormatBitfileDate(QString::fromStdString(bitfile.GetDate())));
    event->acceptProposedAction();
    VRDDeviceInfo record;
    // InstallFirmware still asks the user before anything starts; without a matching device the
    // drop does nothing.
    if (FindDeviceRecord(record))
        InstallFirmware(record, id, text, path);
}
