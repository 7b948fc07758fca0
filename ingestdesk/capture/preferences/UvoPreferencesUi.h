// The preferences dialog's record of its widgets: plain pointers, the
// widgets themselves belong to their Qt parents. The dialog owns the record.
#pragma once

// Forward declarations are enough for a record of pointers. Code that calls into a widget includes
// that widget's header itself.
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;
class QWidget;
class ZavCheckBox;
class ZavComboBox;
class ZavDoubleSpinBox;
class ZavPushButton;
class ZavSpinBox;

// Every pointer starts as null and is filled while the dialog is being built, so a slot may use a
// widget only after its pane's build method has created it.
struct UvoPreferencesUi {
    QListWidget* paneList = nullptr;
    // Must be set before the panes are built, since each build method ends by adding its page to
    // this stack.
    QStackedLayout* pageStack = nullptr;
    QLabel* paneHeader = nullptr;
    ZavPushButton* closeButton = nullptr;

    QWidget* generalPage = nullptr;
    QWidget* viewerPage = nullptr;
    QWidget* scriptingPage = nullptr;
    QWidget* serialPage = nullptr;

    // General
    ZavCheckBox* holdDevice = nullptr;
    ZavCheckBox* closedCaptioning = nullptr;
    ZavCheckBox* loadIntoBin = nullptr;
    ZavCheckBox* loadIntoViewer = nullptr;
    ZavCheckBox* stopCaptureOnDrop = nullptr;
    ZavCheckBox* stopPlaybackOnDrop = nullptr;
    // The folder fields are read-only; their text changes through chooseFolder(), which stores the
    // same folder.
    QLineEdit* capturePath = nullptr;
    QLineEdit* importPath = nullptr;
    ZavPushButton* chooseCapturePath = nullptr;
    ZavPushButton* chooseImportPath = nullptr;

    // Viewer
    ZavCheckBox* drawDesktop = nullptr;
    ZavCheckBox* drawDesktopCC = nullptr;
    ZavComboBox* previewRate = nullptr;
    ZavComboBox* timecodeDisplay = nullptr;

    // Scripting
    ZavCheckBox* scriptingEnable = nullptr;
    QLineEdit* scriptingPort = nullptr;
    ZavPushButton* scriptingSetPort = nullptr;

    // Serial
    ZavComboBox* deckTimecodeSource = nullptr;
    ZavComboBox* deckTimecodeType = nullptr;
    ZavComboBox* deckTimebase = nullptr;
    ZavSpinBox* deckPreroll = nullptr;
    ZavDoubleSpinBox* deckCaptureOffset = nullptr;
    ZavDoubleSpinBox* deckOutputOffset = nullptr;
};
