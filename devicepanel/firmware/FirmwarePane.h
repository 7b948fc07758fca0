// The "Firmware" pane: which design the device runs, which designs may be
// installed from the firmware folder (or a dropped .bit file), and the update
// itself on a worker thread with its progress, failure and success reports.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "devicepanel/panes/BasePane.h"

class CVRDFirmwareInstallerThread;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QMessageBox;
class QMimeData;
class QPushButton;
class ZavComboBox;
class ZavProgressBar;

class FirmwarePane : public BasePane
{
    Q_OBJECT
public:
    FirmwarePane(QWidget* parent, int paneIndex, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings);
    ~FirmwarePane() override;

    void InitUi() override;
    void ConnectUi() override;
    void update(int reason) override;

    virtual void FillDesignMenu();
    virtual QString InstalledFirmwareText();
    virtual void UpdateDescription();
    virtual bool IsInstalling() const;
    virtual void InstallFirmware(const VRDDeviceInfo& info, uint32_t designId, const QString& menuText,
                                 const QString& path);
    virtual void BuildLayout();
    virtual void SetTexts();

    // Every message box goes through here; tests answer it instead of a user.
    std::function<QAbstractButton*(QMessageBox&)> dialogHook;
    // Tests make installer threads of their own (bad cards, hooks).
    std::function<CVRDFirmwareInstallerThread*(const VRDDeviceInfo&, const std::string&)> threadFactory;

    // Inspection for the tests.
    int updateState() const { return mUpdateState; }
    CVRDFirmwareInstallerThread* installer() const { return mInstaller.get(); }
    QPushButton* installButton() const { return mInstallButton; }
    ZavComboBox* designMenu() const { return mDesignMenu; }
    QLabel* statusLabel() const { return mStatusLabel; }
    QLabel* descriptionLabel() const { return mDescriptionLabel; }
    QLabel* installedLabel() const { return mInstalledValue; }
    ZavProgressBar* progressBar() const { return mProgressBar; }
    int startedUpdates() const { return mStartedUpdates; }

public slots:
    void InstallButtonClicked();
    void FirmwareMenuItemSelected(int index);
    void ShutDownButtonClicked();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAbstractButton* Ask(QMessageBox& box);
    bool FindDeviceRecord(VRDDeviceInfo& record);
    QString DroppedBitfile(const QMimeData* mime) const;
    void CloseUpdate(bool powerOff);
    void SetInstallEnabledFromState();

    QLabel* mTitle = nullptr;
    QGroupBox* mGroup = nullptr;
    QLabel* mInstalledLabel = nullptr;
    QLabel* mInstalledValue = nullptr;
    QLabel* mDesiredLabel = nullptr;
    ZavComboBox* mDesignMenu = nullptr;
    QPushButton* mInstallButton = nullptr;
    QPushButton* mShutDownButton = nullptr; // this layout does not make one
    QLabel* mDescriptionLabel = nullptr;
    QLabel* mStatusLabel = nullptr;
    ZavProgressBar* mProgressBar = nullptr;
    QString mStatusStyle;
    QString mLastStateText;
    std::unique_ptr<CVRDFirmwareInstallerThread> mInstaller;
    int mUpdateState = 0;
    int mStartedUpdates = 0;
};
