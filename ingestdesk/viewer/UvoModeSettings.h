// The viewer's lower pane, whose page follows the viewer mode: the capture
// setup in capture, the video options in playback, the edit-to-tape choices
// and rates in edit to tape. Beside the page stand the audio meters, whose
// on/off and pairing choices are remembered per mode; under it the status
// strip the viewer's tick writes. The choices reach the engines through
// framework keys and viewer-state fields.
#pragma once

#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "ingestdesk/viewer/AudioMeterData.h"

#include <QGroupBox>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

class QLabel;
class QLineEdit;
class QStackedWidget;
class UvoAudioChannelGroup;
class UvoCaptureSetup;
class UvoViewerState;
class ZavCheckBox;
class ZavComboBox;

class UvoModeSettings : public QGroupBox
{
    Q_OBJECT
public:
    // Pane heights: shown, and collapsed to the status strip.
    static constexpr int kShownHeight = 236;
    static constexpr int kHiddenHeight = 69;
    static constexpr int kViewerHeight = 832;

    // All: every page is built at once. ShownFirst: the program's start
    // builds the playback page it shows first and leaves the capture and
    // edit-to-tape pages to buildHiddenPages(), once its window is drawn
    // (showing either page, or a device change, builds them first).
    enum class Pages { All, ShownFirst };

    UvoModeSettings(QWidget *parent, UvoViewerState *viewerState, Pages pages = Pages::All);
    ~UvoModeSettings() override;

    // Builds the capture and edit-to-tape pages if they are not built yet.
    void buildHiddenPages();

    void setPage(int mode);
    void updateEditInfo(const UvoEditInfo &info);
    // Null texts (QString()) leave that part as it is; empty ones clear it.
    void setStatusStrip(bool iconShown, const QString &rightText, const QString &leftText,
                        const QString &iconPath = QString());
    void setStatusMessage(const QString &text);
    void setCaptureRunning(bool flag);
    bool captureRunning() const { return m_captureRunning; }
    void releaseDevice(int index);
    void deviceChanged(int index);
    QString scriptSetUserParam(const QString &name, const QVariant &value);
    void saveOnClose();

    // "viewer/<key>": the pane's and the transport's settings keys.
    static QString viewerSettingsKey(const QString &key);
    // 3 for the 10-bit and RGB pictures that also take a frame-rate
    // choice, 1 for every other picture.
    static int videoCategory(const UvoEditInfo &info);

    void loadModeSettings(int mode);
    void saveModeSettings(int mode);
    void applyAudioMeters(int mode);
    void fillVideoOptions(const UvoEditInfo &info);
    void restoreVideoOption(const UvoEditInfo &info);

    // For the viewer's tests and screenshots.
    int currentMode() const { return m_currentMode; }
    int channelCount() const { return m_channelCount; }
    QStackedWidget *pages() const { return m_pages; }
    QWidget *metersWidget() const { return m_metersWidget; }
    UvoAudioChannelGroup *channelGroup() const { return m_channelGroup; }
    UvoCaptureSetup *captureSetup() const { return m_captureSetup; }
    ZavComboBox *videoOptions() const { return m_videoOptions; }
    ZavComboBox *operationType() const { return m_operationType; }
    ZavCheckBox *videoArm() const { return m_videoArm; }
    ZavCheckBox *preview() const { return m_preview; }
    QLineEdit *clipRateField() const { return m_clipRate; }
    QLineEdit *deckRateField() const { return m_deckRate; }
    QLabel *statusIcon() const { return m_icon; }
    QLabel *leftText() const { return m_leftText; }
    QLabel *rightText() const { return m_rightText; }
    QLabel *middleText() const { return m_middleText; }

signals:
    void updateSplitterSize(QList<int> sizes);
    void requestStop(QString reason);

public slots:
    bool settingsVisible() const { return m_settingsVisible; }
    void setSettingsVisible(bool value);
    void disclosureClicked();
    void bumpTakeCount();
    void setClipRateText(QString text);
    void setDeckRateText(QString text);
    void updateVUMeters(AudioMeterData data);
    void videoOptionsMenuChanged(int state);
    void ettOperationTypeChanged(int index);
    void ettVideoArmChanged(int state);
    void ettPreviewChanged(int state);
    void passOnRequestStop(QString reason);
    void audioMetersChanges();

private:
    QWidget *buildCapturePage();
    QWidget *buildPlaybackPage();
    QWidget *buildEditToTapePage();
    // Wires the capture and edit-to-tape pages' controls and loads the
    // capture setup's stored choices.
    void connectHiddenPages();
    void keepTabOrder();
    QWidget *buildMeters();
    // The shown pane's minimum height: kShownHeight, or more when its
    // contents need it.
    int shownMinimumHeight();
    QWidget *buildStatusStrip();

    UvoViewerState *m_viewerState;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_metersWidget = nullptr;
    QWidget *m_capturePage = nullptr;
    QWidget *m_playbackPage = nullptr;
    QWidget *m_editToTapePage = nullptr;
    bool m_settingsVisible = true;
    int32_t m_currentMode = -1;
    UvoAudioChannelGroup *m_channelGroup = nullptr;
    UvoCaptureSetup *m_captureSetup = nullptr;
    ZavComboBox *m_videoOptions = nullptr;
    UvoEditInfo m_lastEditInfo;
    ZavComboBox *m_operationType = nullptr;
    ZavCheckBox *m_videoArm = nullptr;
    ZavCheckBox *m_preview = nullptr;
    QLineEdit *m_clipRate = nullptr;
    QLineEdit *m_deckRate = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_leftText = nullptr;
    QLabel *m_rightText = nullptr;
    QLabel *m_middleText = nullptr;
    // What reached the pages before they were built (ShownFirst): the last
    // edit info that sets the capture setup's timer, the two rates' texts.
    UvoEditInfo m_lastTransportInfo;
    bool m_hasTransportInfo = false;
    QString m_clipRateText;
    QString m_deckRateText;
    int32_t m_deviceIndex = -1;
    int32_t m_channelCount = 0;
    bool m_captureRunning = false;
};
