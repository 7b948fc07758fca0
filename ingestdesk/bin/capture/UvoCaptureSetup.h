// The capture setup panel: file type and codec to write, the file name,
// reel, scene and take that make the clip name, and a read-only view of
// that name. Every change is stored at once under the group "capture", so
// the transport, batch capture and the viewer, which read the capture
// settings before each capture, always see the panel's state. A 2 s timer
// follows the card's video format, the clip name and the free disk space.
#pragma once

#include "ingestdesk/capture/CaptureFormatLists.h"
#include "ingestdesk/capture/UvoCaptureSettings.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
#include <QMouseEvent>
class QTimer;
class RynDataCodecFeatures;
class RynDataMediaFeatures;
class RynDevice;
class UvoEditInfo;
class UvoMenuLabel;
class UvoViewerState;
class ZavCheckBox;
class ZavMenu;
class ZavPushButton;

class UvoCaptureSetup : public QWidget
{
    Q_OBJECT
public:
    // Where the card comes from: the viewer state's device node unless a
    // provider is given; readyOnly asks for a device that reports itself ready.
    using DeviceProvider = std::function<RynDevice *(bool readyOnly)>;

    UvoCaptureSetup(QWidget *parent, UvoViewerState *viewerState, DeviceProvider provider = DeviceProvider());
    ~UvoCaptureSetup() override;

    // Fills the record from the stored settings (see readCaptureSettings).
    static void readCaptureSettings(UvoCaptureSettings *settings);

    void stopUpdateTimer();
    void reloadPersistantGUISettings();
    void transportStateChanged(const UvoEditInfo &info);
    // "file_name" sets the file name, avoiding names already taken. Empty
    // when it did; otherwise why not (a script hears it as an error).
    QString scriptSetUserParam(const QString &name, const QVariant &value);

    QString buildClipName(bool withExtension, bool withCapturePath, const QString *nameOverride = nullptr) const;
    void restoreFileTypeSelection(const UvoCaptureSettings &settings);
    // Fills a menu with the codecs of a file type (list kind 13: video).
    void populateCodecMenu(int fileTypeIndex, int toolkitRow, RynDataMediaFeatures *features, ZavMenu *menu,
                           int listKind = 13);


    // For the mode settings, the tests and the screenshots.
    ZavMenu *fileTypeMenu() const { return m_fileTypeMenu; }
    ZavMenu *codecMenu() const { return m_codecMenu; }
    QLineEdit *clipNameField() const { return m_clipNameEdit; }
    QLineEdit *fileNameField() const { return m_fileNameEdit; }
    QLineEdit *reelField() const { return m_reelEdit; }
    QLineEdit *sceneField() const { return m_sceneEdit; }
    QLineEdit *takeField() const { return m_takeEdit; }
    ZavCheckBox *fileNameUseBox() const { return m_useFileName; }
    ZavCheckBox *reelUseBox() const { return m_useReel; }
    ZavCheckBox *sceneUseBox() const { return m_useScene; }
    ZavCheckBox *takeUseBox() const { return m_useTake; }
    ZavPushButton *fileNameCounter() const { return m_fileNameBump; }
    ZavPushButton *reelCounter() const { return m_reelBump; }
    ZavPushButton *sceneCounter() const { return m_sceneBump; }
    ZavPushButton *takeCounter() const { return m_takeBump; }
    UvoMenuLabel *fileTypeLabel() const { return m_fileTypeLabel; }
    UvoMenuLabel *codecLabel() const { return m_codecLabel; }
    QLabel *freeSpaceLabel() const { return m_freeSpaceLabel; }
    QTimer *updateTimerObject() const { return m_updateTimer; }
    QString fileExtension() const { return m_fileExtension; }
    QString fileType() const { return m_fileType; }
    QString sequenceFolder() const { return m_sequenceFolder; }

signals:
    void requestStop(QString reason);

public slots:
    void loadPersistantGUISettings();
    void savePersistantGUISettings();
    void postMenu(QMouseEvent *e, QWidget *w);
    void bumpFileNameCount();
    void bumpReelCount();
    void bumpSceneCount();
    void bumpTakeCount();
    void saveWidgetValue(QWidget *widget, QString settingName, QString type, QString method,
                         QVariant extra = QVariant());
    void saveClipNameSetting();
    void saveFileNameSetting();
    void saveUseFileNameSetting();
    void saveReelNameSetting();
    void saveUseReelInClipNameSetting();
    void saveSceneNameSetting();
    void saveUseSceneInClipNameSetting();
    void saveTakeNameSetting();
    void saveUseTakeInClipNameSetting();
    void saveCapturePathSetting();
    void saveFileTypeSetting();
    void saveCaptureAncSetting();
    void saveVideoCodecSetting();
    void setupPreferredHwPixelFormat();
    void selectBestVideoCodecMenuItem(QString lastSelectedText);
    void updateTimer();
    bool updateClipName(int flag);
    bool updateClipName();
    void fileNameChanged(QString text);
    void reelChanged(QString text);
    void sceneChanged(QString text);
    void takeChanged(QString text);
    void fileNameReturnPressed();
    void sceneReturnPressed();
    void fileTypeChanged(int index);
    void videoCodecChanged(int index);
    void repopulateCodecMenus();
    void populateFileTypeList();
    void populateVideoCodecList(RynDataMediaFeatures *caps);
    void captureAncCheckboxChanged(int state);
    void codecAboutButtonClicked();
    void codecConfigureButtonClicked();

private:
    void buildControls();
    RynDevice *device(bool readyOnly = false) const;
    bool deviceInInput(RynDevice *dev) const;
    void followDeviceVideoFormat(RynDevice *dev);
    void checkFreeSpace();
    void sendCodecCommand(int command, int passback);
    bool queryRegistry(RynDataMediaFeatures *features) const;
    QVariantMap currentFileTypeItem() const;

    UvoViewerState *m_viewerState;
    DeviceProvider m_deviceProvider;

    QString m_fileExtension;
    QString m_fileType;
    QString m_sequenceFolder;
    bool m_savingEnabled = false;
    std::unique_ptr<RynDataCodecFeatures> m_codecFeatures;
    int32_t m_codecNumber = 0;
    int32_t m_aboutPassback = 0;
    int32_t m_configurePassback = 0;
    bool m_aboutAvailable = false;
    bool m_configureAvailable = false;
    int32_t m_deviceVideoFormat = 0;

    UvoMenuLabel *m_fileTypeLabel = nullptr;
    UvoMenuLabel *m_codecLabel = nullptr;
    QLineEdit *m_clipNameEdit = nullptr;
    QLineEdit *m_fileNameEdit = nullptr;
    QLineEdit *m_reelEdit = nullptr;
    QLineEdit *m_sceneEdit = nullptr;
    QLineEdit *m_takeEdit = nullptr;
    ZavPushButton *m_fileNameBump = nullptr;
    ZavPushButton *m_reelBump = nullptr;
    ZavPushButton *m_sceneBump = nullptr;
    ZavPushButton *m_takeBump = nullptr;
    ZavCheckBox *m_useFileName = nullptr;
    ZavCheckBox *m_useReel = nullptr;
    ZavCheckBox *m_useScene = nullptr;
    ZavCheckBox *m_useTake = nullptr;
    QLabel *m_freeSpaceLabel = nullptr;
    std::unique_ptr<ZavCheckBox> m_captionBox;   // built without a parent, never shown
    ZavMenu *m_fileTypeMenu = nullptr;
    ZavMenu *m_codecMenu = nullptr;
    ZavPushButton *m_aboutButton = nullptr;
    ZavPushButton *m_configureButton = nullptr;
    QTimer *m_updateTimer = nullptr;
};
