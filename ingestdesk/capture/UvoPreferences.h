// The application's one preferences dialog (General, Viewer, Serial and
// Scripting panes) and the static getters through which the engines, bin,
// viewer and capture setup read the preferences. Each widget stores its
// value the moment it changes; six kinds of change are announced through
// signalPreferenceChanged. The getters need no dialog.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class RynBase;
class ZAVTimeBase;
struct UvoPreferencesUi;

class UvoPreferences : public QDialog {
    Q_OBJECT

public:
    // The process's dialog: made on the first call with this parent (the
    // main window, whose preferenceChanged(int,int) slot it connects to);
    // later calls return it whatever they pass.
    static UvoPreferences* instance(QWidget* parent = nullptr);
    // Runs the dialog's capture-folder chooser when the dialog exists.
    static void chooseCapturePath();
    // Moves one widget to the stored value: 1 "Enable Viewer", 2 the
    // desktop captions box, 3 the preview rate. Nothing without a dialog.
    static void updateGuiFromPreference(int which);
    // The scripting tutorial shipped inside the program, written to the
    // user's data folder ("" when it cannot be written), and opening it in
    // the system's browser (the Scripting page's "Click Here").
    static QString scriptingTutorialPath();
    static bool openScriptingTutorial();

    ~UvoPreferences() override;

    // The widget record (tests and the scripting server's "prefs" target).
    UvoPreferencesUi* ui() const { return m_ui; }

    // "group/key" with the group's spaces removed, or the key alone when
    // nothing of the group is left.
    static QString groupedKey(const QString& group, const QString& key);

    static bool holdDeviceInBackground();
    static bool enableClosedCaptioning();
    static bool loadClipIntoBinAfterCapture();
    static bool loadClipIntoViewerAfterCapture();
    static bool stopOnCaptureDroppedFrame();    // cached for 333 ms
    static bool stopOnPlaybackDroppedFrame();   // cached for 333 ms
    static bool viewerDrawDesktop();
    static bool viewerDrawDesktopCC();
    static int viewerTimecodeSource();          // cached for 333 ms
    static int viewerCanvasRate();
    static bool scriptingEnabled();
    static int scriptingPort();

    // Folder texts as stored.
    static QString capturePath();
    static QString importPath();

    static int deckPrerollSeconds();
    static double deckCaptureOffset();
    static double deckOutputOffset();
    // Sets the time base from the stored row (untouched outside the table)
    // and returns the row's rate id (0: match the deck).
    static int deckTimebase(ZAVTimeBase* timeBase);
    static int deckRateCode();
    static bool deckTimebaseIsDropFrame();
    static int deckTimecodeType();
    static int deckTimecodeSource();

    // Each answers false when the override is not set and then leaves the
    // out-values alone. Bottom to top gives 1 (bottom first) or 0.
    static bool playbackOverrideBottomToTop(int* value);
    static bool playbackOverrideInterlace(int* value);
    static bool playbackOverrideTimebase(int64_t* scale, int64_t* duration);
    static bool playbackOverrideAspect(int* x, int* y);

    // The codec stored for a four-character code; "" for none.
    static QString preferredCodecFor(uint32_t fourcc);
    // Hands the stored codec choices, as rows of codec index and fourcc, to
    // the codec collection's pack node (see setCodecPackNode).
    static void applyPreferredCodecs();
    // The process-wide pack node the codec choices go to; the data
    // singleton's owner sets it before the first applyPreferredCodecs.
    static void setCodecPackNode(RynBase* packNode);

    // The routines behind the cached getters: the value under the string
    // table's key is read again when more than maxAge ms passed since
    // lastRead (the base library's millisecond clock).
    static bool readCachedBool(bool& cached, const char* stringKey, uint64_t& lastRead, bool fallback,
                               uint64_t maxAge);
    static int readCachedInt(int& cached, const char* stringKey, uint64_t& lastRead, int fallback, uint64_t maxAge);
    // Forgets the cached values so the next call reads the settings.
    static void dropCaches();

signals:
    void signalPreferenceChanged(int type, int value);

public slots:
    // Hides the dialog; it lives until its parent goes.
    bool close();
    void preferencePaneChanged(int row);
    void holdDeviceChecked(int state);
    void enableClosedCaptioningChecked(int state);
    void loadClipIntoBinAfterCaptureChecked(int state);
    void loadClipIntoViewerAfterCaptureChecked(int state);
    void stopOnCaptureDroppedFrameChecked(int state);
    void stopOnPlaybackDroppedFrameChecked(int state);
    void chooseCapturePathClicked();
    void chooseImportPathClicked();
    // Codec, toolkit and playback-override choices: no pane of this dialog
    // offers them; a combo box whose rows carry the values may drive them.
    void preferredToolkitChanged(int index);
    void preferredCodecChanged(int index);
    void playbackBottomToTopChanged(int index);
    void playbackTimebaseChanged(int index);
    void playbackInterlaceChanged(int index);
    void playbackAspectChanged(int index);
    void displayToDesktopChecked(int state);
    void displayCCToDesktopChecked(int state);
    void previewRateChanged(int index);
    void timecodeSourceChanged(int index);
    void deckTimecodeSourceChanged(int index);
    void deckTimecodeTypeChanged(int index);
    void deckTimebaseChanged(int index);
    void deckPreRollChanged(int seconds);
    void deckCaptureOffsetChanged(double offset);
    void deckOutputOffsetChanged(double offset);
    void scriptingSetEnable(int state);
    void scriptingSetPort();

private:
    explicit UvoPreferences(QWidget* parent);
    void buildGeneralPane();
    void buildViewerPane();
    void buildSerialPane();
    void buildScriptingPane();
    // The folder chooser shared by the two "Choose" buttons.
    void chooseFolder(int which);

    UvoPreferencesUi* m_ui;
};
