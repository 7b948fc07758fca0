// The capture setup panel: controls and layout, loading and saving the
// stored state, clip-name refresh, counters, the 2 s timer with the
// free-space watch, and the scripted file name. The file-type and codec
// menus are in UvoCaptureSetupCodecs.cpp.
#include "ingestdesk/bin/capture/UvoCaptureSetup.h"

#include "base/system/ZAVFileIO.h"
#include "ingestdesk/bin/capture/CaptureSetupServices.h"
#include "ingestdesk/bin/capture/UvoMenuLabel.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/ChangedSetting.h"
#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/UvoEditInfo.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/devices/RynDevice.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavMenu.h"
#include "widgets/ZavPushButton.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

namespace {

// Keeps a capture clip name in step with four text fields, their check boxes and the chosen file
// type, and stores each change in the settings. Edits, box changes and a repeating timer all end
// in updateClipName(), which rebuilds the name, saves it, tests whether the target exists and, on
// a visible panel, checks the disk. Every write passes through saveWidgetValue(), which
// m_savingEnabled can block while stored values are being loaded. The timer also follows the
// device's video format and leaves the name alone during a capture.
constexpr int kUpdateIntervalMs = 2000;
constexpr int kInputMode = 2;

}  // namespace

// The order matters: the widgets come first because all later steps use them, the file-type list
// is filled before loading because loading ends by restoring a file type, and the timer starts
// last, when everything it touches exists.
UvoCaptureSetup::UvoCaptureSetup(QWidget *parent, UvoViewerState *viewerState, DeviceProvider provider)
    : QWidget(parent), m_viewerState(viewerState), m_deviceProvider(std::move(provider))
{
    setObjectName(appString(QStringLiteral("capture")));
    buildControls();
    m_codecFeatures.reset(new RynDataCodecFeatures);
    CaptureSetupServices::queryCodecCollection(m_codecFeatures.get());

    populateFileTypeList();
    loadPersistantGUISettings();
    // Loading sets the widgets, and their change signals run the save slots. Saving opens only
    // now, so half-loaded values are not written back over the stored ones.
    m_savingEnabled = true;

    // Same rule as in updateTimer(): a device outside input mode blocks the refresh, while having
    // no device at all does not.
    if (RynDevice *dev = device()) {
        if (deviceInInput(dev)) {
            followDeviceVideoFormat(dev);
            if (!CaptureSetupServices::isCapturing())
                updateClipName();
        }
    } else if (!CaptureSetupServices::isCapturing()) {
        updateClipName();
    }

    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(kUpdateIntervalMs);
    connect(m_updateTimer, &QTimer::timeout, this, &UvoCaptureSetup::updateTimer);
    m_updateTimer->start();
}

// Defaulted in this file because the smart pointers need the complete types of what they delete.
UvoCaptureSetup::~UvoCaptureSetup() = default;

// Forwards to the free function of the same name; without the leading colons the call would find
// this method again and recurse.
void UvoCaptureSetup::readCaptureSettings(UvoCaptureSettings *settings)
{
    ::readCaptureSettings(settings);
}

// Creates the widgets first and connects them at the end, so no slot runs while some of the
// members it reads are still unset.
void UvoCaptureSetup::buildControls()
{
    auto rightLabel = [this](const QString &text) {
        QLabel *l = new QLabel(text, this);
        l->setMinimumWidth(70);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    QLabel *typeLabel = rightLabel(QStringLiteral("File Type"));
    typeLabel->setMinimumHeight(23);
    m_fileTypeLabel = new UvoMenuLabel(QStringLiteral("MOV"), this);
    m_fileTypeLabel->setObjectName(QStringLiteral("activeLabel"));
    m_fileTypeLabel->setMinimumHeight(23);
    QLabel *separator = new QLabel(QStringLiteral("|"), this);
    separator->setObjectName(QStringLiteral("realBrightText"));
    m_codecLabel = new UvoMenuLabel(QStringLiteral("ProRes 422"), this);
    m_codecLabel->setObjectName(QStringLiteral("activeLabel"));
    m_codecLabel->setMinimumHeight(23);

    QLabel *clipLabel = rightLabel(appString(QStringLiteral("capture_full_clip_name_label")));
    m_clipNameEdit = new QLineEdit(this);
    m_clipNameEdit->setReadOnly(true);

    // Holds the addresses of the member pointers, so the loop below can store each new widget
    // straight into its member.
    struct Row {
        QString label;
        QLineEdit **edit;
        ZavPushButton **bump;
        ZavCheckBox **use;
    };
    const Row rows[] = {
        {appString(QStringLiteral("capture_file_name_label")), &m_fileNameEdit, &m_fileNameBump, &m_useFileName},
        {tr("Tape"), &m_reelEdit, &m_reelBump, &m_useReel},
        {tr("Scene"), &m_sceneEdit, &m_sceneBump, &m_useScene},
        {tr("Take"), &m_takeEdit, &m_takeBump, &m_useTake},
    };

    QHBoxLayout *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QGridLayout *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(4);
    outer->addLayout(grid);

    QHBoxLayout *row0 = new QHBoxLayout;
    row0->setSpacing(0);
    row0->addWidget(typeLabel);
    row0->addSpacing(12);
    row0->addWidget(m_fileTypeLabel);
    row0->addSpacing(5);
    row0->addWidget(separator);
    row0->addSpacing(5);
    row0->addWidget(m_codecLabel);
    row0->addStretch();
    grid->addLayout(row0, 0, 0);

    QHBoxLayout *row1 = new QHBoxLayout;
    row1->setSpacing(0);
    row1->addWidget(clipLabel);
    row1->addSpacing(5);
    row1->addWidget(m_clipNameEdit, 1);
    grid->addLayout(row1, 1, 0);

    // Rows 0 and 1 hold the file type and the full name, so the four fields land in rows 2 to 5.
    int gridRow = 2;
    for (const Row &r : rows) {
        QLabel *label = rightLabel(r.label);
        *r.edit = new QLineEdit(this);
        *r.bump = new ZavPushButton(QString(), this);
        (*r.bump)->setObjectName(QStringLiteral("plusButton"));
        *r.use = new ZavCheckBox(this);
        (*r.use)->setMaximumSize(19, 19);
        QHBoxLayout *line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(label);
        line->addSpacing(5);
        line->addWidget(*r.edit, 1);
        line->addSpacing(5);
        line->addWidget(*r.bump, 0, Qt::AlignVCenter);
        line->addSpacing(5);
        line->addWidget(*r.use, 0, Qt::AlignVCenter);
        grid->addLayout(line, gridRow++, 0);
    }

    // Kept up to date but placed in no layout: the system never shows them.
    m_freeSpaceLabel = new QLabel(this);
    m_freeSpaceLabel->setObjectName(QStringLiteral("realBrightText"));
    m_freeSpaceLabel->setContentsMargins(0, 0, 0, 0);
    m_freeSpaceLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_freeSpaceLabel->hide();
    // Created without a parent, so only the smart pointer owns it; the label and buttons around it
    // are deleted with the panel.
    m_captionBox.reset(new ZavCheckBox(QStringLiteral("Capture ANC")));
    m_aboutButton = new ZavPushButton(QStringLiteral("About"), this);
    m_aboutButton->setObjectName(QStringLiteral("aboutButton"));
    m_aboutButton->setToolTip(appString(QStringLiteral("capture_format_about_button_tooltip")));
    m_aboutButton->hide();
    m_configureButton = new ZavPushButton(QStringLiteral("Configure"), this);
    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    m_configureButton->setToolTip(appString(QStringLiteral("capture_format_config_button_tooltip")));
    m_configureButton->hide();

    m_fileTypeMenu = new ZavMenu(this);
    m_codecMenu = new ZavMenu(this);

    // Both labels share postMenu(), which picks the menu by comparing the widget it is given.
    connect(m_fileTypeLabel, &UvoMenuLabel::menuClicked, this, &UvoCaptureSetup::postMenu);
    connect(m_codecLabel, &UvoMenuLabel::menuClicked, this, &UvoCaptureSetup::postMenu);
    // Only the file name and scene fields react to Return, which sets the take back to 01; typing
    // in any of the four saves that field and refreshes the name.
    connect(m_fileNameEdit, &QLineEdit::textChanged, this, &UvoCaptureSetup::fileNameChanged);
    connect(m_fileNameEdit, &QLineEdit::returnPressed, this, &UvoCaptureSetup::fileNameReturnPressed);
    connect(m_reelEdit, &QLineEdit::textChanged, this, &UvoCaptureSetup::reelChanged);
    connect(m_sceneEdit, &QLineEdit::textChanged, this, &UvoCaptureSetup::sceneChanged);
    connect(m_sceneEdit, &QLineEdit::returnPressed, this, &UvoCaptureSetup::sceneReturnPressed);
    connect(m_takeEdit, &QLineEdit::textChanged, this, &UvoCaptureSetup::takeChanged);
    connect(m_fileNameBump, &QAbstractButton::clicked, this, &UvoCaptureSetup::bumpFileNameCount);
    connect(m_reelBump, &QAbstractButton::clicked, this, &UvoCaptureSetup::bumpReelCount);
    connect(m_sceneBump, &QAbstractButton::clicked, this, &UvoCaptureSetup::bumpSceneCount);
    connect(m_takeBump, &QAbstractButton::clicked, this, &UvoCaptureSetup::bumpTakeCount);
    // One slot serves all four boxes; updateClipName() finds out through sender() which of them to
    // save. The overload must be named because a version without arguments exists as well.
    for (ZavCheckBox *box : {m_useFileName, m_useReel, m_useScene, m_useTake})
        connect(box, &QCheckBox::stateChanged, this, qOverload<int>(&UvoCaptureSetup::updateClipName));
    connect(m_captionBox.get(), &QCheckBox::stateChanged, this, &UvoCaptureSetup::captureAncCheckboxChanged);
    connect(m_fileTypeMenu, &ZavMenu::currentIndexChanged, this, &UvoCaptureSetup::fileTypeChanged);
    connect(m_codecMenu, &ZavMenu::currentIndexChanged, this, &UvoCaptureSetup::videoCodecChanged);
    connect(m_aboutButton, &QAbstractButton::clicked, this, &UvoCaptureSetup::codecAboutButtonClicked);
    connect(m_configureButton, &QAbstractButton::clicked, this, &UvoCaptureSetup::codecConfigureButtonClicked);
}

// A provider passed to the constructor takes precedence over the viewer state. Callers have to
// expect null and test for it.
RynDevice *UvoCaptureSetup::device(bool readyOnly) const
{
    if (m_deviceProvider)
        return m_deviceProvider(readyOnly);
    return CaptureSetupServices::viewerStateDevice(m_viewerState, readyOnly);
}

bool UvoCaptureSetup::deviceInInput(RynDevice *dev) const
{
    // Accepts null and answers false, so callers need no test of their own before asking.
    return dev && dev->GetMode() == kInputMode;
}

// Needs a non-null device. The timer comes through here every two seconds, so the codec menus are
// rebuilt only when the format differs from the one last seen.
void UvoCaptureSetup::followDeviceVideoFormat(RynDevice *dev)
{
    const int format = dev->GetVideoFormat();
    if (format != m_deviceVideoFormat) {
        m_deviceVideoFormat = format;
        repopulateCodecMenus();
    }
}

// Name refreshes by timer stay off until reloadPersistantGUISettings() or a transport change to
// mode 0 starts it again. Edits in the fields still refresh the name.
void UvoCaptureSetup::stopUpdateTimer()
{
    m_updateTimer->stop();
}

// Restarts the timer and loads with saving blocked, since filling the widgets triggers the same
// slots as typing does.
void UvoCaptureSetup::reloadPersistantGUISettings()
{
    m_updateTimer->start(kUpdateIntervalMs);
    m_savingEnabled = false;
    loadPersistantGUISettings();
    m_savingEnabled = true;
}

void UvoCaptureSetup::transportStateChanged(const UvoEditInfo &info)
{
    // Other kinds of change leave the timer as it is, whether running or stopped.
    if (info.changeKind() != 1 && info.changeKind() != 2)
        return;
    // The periodic refresh runs only in mode 0; any other mode stops it.
    if (info.mode() == 0)
        m_updateTimer->start(kUpdateIntervalMs);
    else
        m_updateTimer->stop();
}

// Puts the stored values into the widgets, whose signals then rebuild the clip name several times
// on the way. Callers keep m_savingEnabled false meanwhile.
void UvoCaptureSetup::loadPersistantGUISettings()
{
    UvoCaptureSettings r;
    ::readCaptureSettings(&r);
    // Only the file name gets a default when empty; empty tape, scene and take names are shown as
    // they are.
    if (r.fileName.isEmpty())
        r.fileName = appString(QStringLiteral("capture_default_file_name"));
    // The stored number is a Qt::CheckState: 0 unticked, 1 partly ticked, 2 ticked.
    // buildClipName() counts only 2 as in use.
    m_useFileName->setCheckState(static_cast<Qt::CheckState>(r.useFileName));
    m_fileNameEdit->setText(r.fileName);
    m_reelEdit->setText(r.reelName);
    m_useReel->setCheckState(static_cast<Qt::CheckState>(r.useReelInClipName));
    m_sceneEdit->setText(r.sceneName);
    m_useScene->setCheckState(static_cast<Qt::CheckState>(r.useSceneInClipName));
    m_takeEdit->setText(r.takeName);
    m_useTake->setCheckState(static_cast<Qt::CheckState>(r.useTakeInClipName));
    m_fileExtension = r.fileExtension;
    m_fileType = r.fileType;
    restoreFileTypeSelection(r);
}

// Writes the whole panel at once, whereas the change slots save just their own field.
void UvoCaptureSetup::savePersistantGUISettings()
{
    if (!m_savingEnabled)
        return;
    saveClipNameSetting();
    saveFileNameSetting();
    saveUseFileNameSetting();
    saveReelNameSetting();
    saveUseReelInClipNameSetting();
    saveSceneNameSetting();
    saveUseSceneInClipNameSetting();
    saveTakeNameSetting();
    saveUseTakeInClipNameSetting();
    saveCapturePathSetting();
    saveFileTypeSetting();
    saveCaptureAncSetting();
    if (m_codecMenu)
        saveVideoCodecSetting();
}

// Opens the menu belonging to the clicked label and waits for a choice. Setting the menu's current
// index then drives fileTypeChanged() or videoCodecChanged() through the menu's signal.
void UvoCaptureSetup::postMenu(QMouseEvent *e, QWidget *w)
{
    ZavMenu *menu = nullptr;
    if (w == m_fileTypeLabel)
        menu = m_fileTypeMenu;
    else if (w == m_codecLabel)
        menu = m_codecMenu;
    if (!menu || !e)
        return;
    // The menu opens 10 pixels left of and above the click, which puts the pointer inside it.
    QAction *chosen = menu->exec(e->globalPos() - QPoint(10, 10));
    if (!chosen)
        return;   // dismissed without a choice
    const int index = menu->indexOfAction(chosen);
    // An action that is not among the menu's own items leaves the current selection unchanged.
    if (index < 0 || index >= menu->itemCount()) {
        qDebug() << "postMenu - bad index=" << index;
        return;
    }
    menu->setCurrentIndex(index);
}

namespace {

bool controlHeld()
{
    // On macOS Qt reports the Command key as ControlModifier, so that is the key to hold there.
    return QApplication::keyboardModifiers() & Qt::ControlModifier;
}

}  // namespace

// Counts the file name up, or restores the default name with Control held. No save call is needed,
// because setText() emits textChanged when the text differs and that slot saves and refreshes.
void UvoCaptureSetup::bumpFileNameCount()
{
    if (controlHeld())
        m_fileNameEdit->setText(appString(QStringLiteral("capture_default_file_name")));
    else
        m_fileNameEdit->setText(bumpCounterText(m_fileNameEdit->text()));
    // Takes are numbered within a name, so a new name starts at 01 again.
    m_takeEdit->setText(QStringLiteral("01"));
}

void UvoCaptureSetup::bumpReelCount()
{
    if (controlHeld()) {
        m_reelEdit->setText(QStringLiteral("001"));
        m_takeEdit->setText(QStringLiteral("01"));
        return;
    }
    // Each changed field refreshes the name by itself. With take 03 the first refresh shows the
    // old tape with take 01, and the second the new tape with take 01.
    m_takeEdit->setText(QStringLiteral("01"));
    m_reelEdit->setText(bumpCounterText(m_reelEdit->text()));
}

void UvoCaptureSetup::bumpSceneCount()
{
    if (controlHeld()) {
        // Control empties the scene here, unlike the tape, which goes back to 001.
        m_sceneEdit->clear();
        m_takeEdit->setText(QStringLiteral("01"));
        return;
    }
    m_takeEdit->setText(QStringLiteral("01"));
    m_sceneEdit->setText(bumpCounterText(m_sceneEdit->text()));
}

// The take is the innermost counter, so no other field is reset with it.
void UvoCaptureSetup::bumpTakeCount()
{
    if (controlHeld())
        m_takeEdit->clear();
    else
        m_takeEdit->setText(bumpCounterText(m_takeEdit->text()));
}

// Stores one setting, either read from a widget or, when the widget is null, taken from extra. The
// type and method strings select the branch and must match exactly; an unknown pair stores nothing
// and gives no message.
void UvoCaptureSetup::saveWidgetValue(QWidget *widget, QString settingName, QString type, QString method,
                                      QVariant extra)
{
    // This one test keeps all the save methods quiet during a load, including those reached
    // through change signals.
    if (!m_savingEnabled)
        return;
    const QString key = captureSettingKey(settingName);
    QSettings settings;
    if (widget) {
        if (type == QLatin1String("QLineEdit") && method == QLatin1String("text")) {
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                storeChangedSetting(settings, key, edit->text());
        } else if ((type == QLatin1String("QCheckBox") || type == QLatin1String("ZavCheckBox")) &&
                   method == QLatin1String("checkState")) {
            if (auto *box = qobject_cast<QCheckBox *>(widget))
                storeChangedSetting(settings, key, static_cast<int>(box->checkState()));
        } else if (type == QLatin1String("ZavComboBox") && method == QLatin1String("currentIndex")) {
            if (auto *combo = qobject_cast<ZavComboBox *>(widget))
                storeChangedSetting(settings, key, combo->currentIndex());
        } else if (type == QLatin1String("ZavMenu") && method == QLatin1String("currentIndex")) {
            if (auto *menu = qobject_cast<ZavMenu *>(widget))
                storeChangedSetting(settings, key, menu->currentIndex());
        }
    } else if (extra.isValid()) {
        // An empty QString is still a valid QVariant, so an empty text gets past the check above
        // and is stored.
        if (type == QLatin1String("quint32") && extra.canConvert<qulonglong>()) {
            bool ok = false;
            const qulonglong v = extra.toULongLong(&ok);
            if (ok)
                storeChangedSetting(settings, key, v);
        } else if (type == QLatin1String("int") && extra.canConvert<int>()) {
            // canConvert() looks at the type only: a text such as "abc" passes it, and ok is what
            // keeps a failed conversion from being stored as 0.
            bool ok = false;
            const int v = extra.toInt(&ok);
            if (ok)
                storeChangedSetting(settings, key, v);
        } else if (type == QLatin1String("QString") && extra.canConvert<QString>()) {
            storeChangedSetting(settings, key, extra.toString());
        }
    }
    // Writes pending changes out now instead of waiting for Qt to do so later.
    settings.sync();
}

void UvoCaptureSetup::saveClipNameSetting()
{
    saveWidgetValue(m_clipNameEdit, QStringLiteral("full_clip_name"), QStringLiteral("QLineEdit"), QStringLiteral("text"));
}
void UvoCaptureSetup::saveFileNameSetting()
{
    saveWidgetValue(m_fileNameEdit, QStringLiteral("file_name"), QStringLiteral("QLineEdit"), QStringLiteral("text"));
}
void UvoCaptureSetup::saveUseFileNameSetting()
{
    saveWidgetValue(m_useFileName, QStringLiteral("use_file_name"), QStringLiteral("ZavCheckBox"),
                    QStringLiteral("checkState"));
}
void UvoCaptureSetup::saveReelNameSetting()
{
    saveWidgetValue(m_reelEdit, QStringLiteral("reel_name"), QStringLiteral("QLineEdit"), QStringLiteral("text"));
}
void UvoCaptureSetup::saveUseReelInClipNameSetting()
{
    saveWidgetValue(m_useReel, QStringLiteral("use_reel_in_clip_name"), QStringLiteral("ZavCheckBox"),
                    QStringLiteral("checkState"));
}
void UvoCaptureSetup::saveSceneNameSetting()
{
    saveWidgetValue(m_sceneEdit, QStringLiteral("scene_name"), QStringLiteral("QLineEdit"), QStringLiteral("text"));
}
void UvoCaptureSetup::saveUseSceneInClipNameSetting()
{
    saveWidgetValue(m_useScene, QStringLiteral("use_scene_in_clip_name"), QStringLiteral("ZavCheckBox"),
                    QStringLiteral("checkState"));
}
void UvoCaptureSetup::saveTakeNameSetting()
{
    saveWidgetValue(m_takeEdit, QStringLiteral("take_name"), QStringLiteral("QLineEdit"), QStringLiteral("text"));
}
void UvoCaptureSetup::saveUseTakeInClipNameSetting()
{
    saveWidgetValue(m_useTake, QStringLiteral("use_take_in_clip_name"), QStringLiteral("ZavCheckBox"),
                    QStringLiteral("checkState"));
}
// No widget shows this value, so it goes in as extra. It is empty for a file type that is not a
// sequence, which replaces a folder stored earlier.
void UvoCaptureSetup::saveCapturePathSetting()
{
    saveWidgetValue(nullptr, QStringLiteral("capture_path_seq"), QStringLiteral("QString"), QString(),
                    m_sequenceFolder);
}
void UvoCaptureSetup::saveFileTypeSetting()
{
    saveWidgetValue(m_fileTypeMenu, QStringLiteral("type_index"), QStringLiteral("ZavMenu"),
                    QStringLiteral("currentIndex"));
    // The index depends on the order of the menu, so extension and type are stored as text beside
    // it.
    saveWidgetValue(nullptr, QStringLiteral("file_ext"), QStringLiteral("QString"), QString(), m_fileExtension);
    saveWidgetValue(nullptr, QStringLiteral("file_type"), QStringLiteral("QString"), QString(), m_fileType);
}
void UvoCaptureSetup::saveCaptureAncSetting()
{
    saveWidgetValue(m_captionBox.get(), QStringLiteral("capture_anc"), QStringLiteral("ZavCheckBox"),
                    QStringLiteral("checkState"));
}

void UvoCaptureSetup::captureAncCheckboxChanged(int)
{
    saveCaptureAncSetting();
}

// With a device, the refresh needs input mode, and its format is followed even during a capture.
// Without one, the name is still refreshed. A running capture keeps the name it has.
void UvoCaptureSetup::updateTimer()
{
    RynDevice *dev = device();
    if (dev) {
        if (!deviceInInput(dev))
            return;
        followDeviceVideoFormat(dev);
    }
    if (!CaptureSetupServices::isCapturing())
        updateClipName();
}

// Collects the parts from the widgets and lets the free function of the same name join them. The
// override lets a caller try another file name without touching the field.
QString UvoCaptureSetup::buildClipName(bool withExtension, bool withCapturePath, const QString *nameOverride) const
{
    ClipNameParts p;
    p.fileName = m_fileNameEdit->text();
    p.useFileName = m_useFileName->checkState() == Qt::Checked;
    p.reelName = m_reelEdit->text();
    p.useReel = m_useReel->checkState() == Qt::Checked;
    p.sceneName = m_sceneEdit->text();
    p.useScene = m_useScene->checkState() == Qt::Checked;
    p.takeName = m_takeEdit->text();
    p.useTake = m_useTake->checkState() == Qt::Checked;
    // An entry without this key gives an invalid QVariant, which reads as false, so it counts as a
    // single file.
    p.isSequence = currentFileTypeItem().value(QStringLiteral("is_seq")).toBool();
    p.fileExtension = m_fileExtension;
    p.capturePath = toNativeSeparators(UvoPreferences::capturePath(), true);
    return ::buildClipName(p, withExtension, withCapturePath, nameOverride);
}

// Exists for stateChanged, whose argument is not needed; sender() still names the box during the
// inner call.
bool UvoCaptureSetup::updateClipName(int)
{
    return updateClipName();
}

// Returns whether the capture target already exists. For the name Day1, extension mov and path
// /clips/ it shows Day1.mov; for a sequence type it also keeps /clips/Day1 as the sequence folder.
bool UvoCaptureSetup::updateClipName()
{
    // The slots connected to the fields lead here, so the widgets are tested before use.
    if (!m_clipNameEdit || !m_takeEdit || !m_useTake || !m_fileTypeMenu)
        return false;
    const QString clipName = buildClipName(false, false);
    // The preference normally ends in a separator; one is added if it does not.
    const QString capturePath = toNativeSeparators(UvoPreferences::capturePath(), true);
    const QString seq = currentFileTypeItem().value(QStringLiteral("is_seq")).toBool() ? capturePath + clipName
                                                                                        : QString();
    // The timer repeats this call, so the folder is saved only when it has changed.
    if (seq != m_sequenceFolder) {
        m_sequenceFolder = seq;
        saveCapturePathSetting();
    }
    const QString fullName = clipName + QLatin1Char('.') + m_fileExtension;
    m_clipNameEdit->setText(fullName);
    saveClipNameSetting();

    // Under a timer tick or a text edit the sender is none of the boxes, and in a direct call from
    // the constructor it is null; then no box state is saved.
    QObject *from = sender();
    if (from == m_useFileName)
        saveUseFileNameSetting();
    else if (from == m_useReel)
        saveUseReelInClipNameSetting();
    else if (from == m_useScene)
        saveUseSceneInClipNameSetting();
    else if (from == m_useTake)
        saveUseTakeInClipNameSetting();

    const bool exists = captureTargetExists(capturePath, m_sequenceFolder, fullName);
    // The check can ask for a stop, so a hidden panel must not run it from here.
    if (isVisible())
        checkFreeSpace();
    return exists;
}

void UvoCaptureSetup::checkFreeSpace()
{
    const QString capturePath = UvoPreferences::capturePath();
    // With no capture path there is nothing to measure, so the label is cleared and no stop is
    // requested.
    if (capturePath.isEmpty()) {
        m_freeSpaceLabel->clear();
        return;
    }
    double freeGiB = 0.0, totalGiB = 0.0;
    const QByteArray folder = QFile::encodeName(capturePath);
    const bool known = ZAVFileIO::QueryDiskSpace(folder.constData(), &freeGiB, &totalGiB, 3);
    // An unreadable path counts as zero free space, so it falls below the limit and asks for a
    // stop as well.
    if (!known)
        freeGiB = 0.0;
    m_freeSpaceLabel->setText(QStringLiteral("%1 GB free at capture path").arg(freeGiB, 0, 'f', 1));
    // The unrounded value decides: 0.97 is displayed as 1.0 and still asks for a stop. The signal
    // is repeated at each refresh while space stays low, so receivers must cope with repeats.
    if (freeGiB < 1.0) {
        // The reason names the folder and what was found, so the operator
        // can tell a full disk from a capture path that cannot be read.
        const QString why = known ? QStringLiteral("%1 GB free at %2, at least 1.0 GB needed")
                                        .arg(freeGiB, 0, 'f', 1)
                                        .arg(capturePath)
                                  : QStringLiteral("the free space at %1 cannot be read").arg(capturePath);
        emit requestStop(QStringLiteral("error:ran out of disk space (%1)").arg(why));
    }
}

// Ignores the argument, since both calls read the text from the field itself.
void UvoCaptureSetup::fileNameChanged(QString)
{
    saveFileNameSetting();
    updateClipName();
}

void UvoCaptureSetup::reelChanged(QString)
{
    saveReelNameSetting();
    updateClipName();
}

void UvoCaptureSetup::sceneChanged(QString)
{
    saveSceneNameSetting();
    updateClipName();
}

void UvoCaptureSetup::takeChanged(QString)
{
    saveTakeNameSetting();
    updateClipName();
}

// The save and refresh are called outright because setText() sends no textChanged when the take
// already reads 01.
void UvoCaptureSetup::fileNameReturnPressed()
{
    m_takeEdit->setText(QStringLiteral("01"));
    saveTakeNameSetting();
    updateClipName();
}

// A new scene restarts the takes just as a new file name does.
void UvoCaptureSetup::sceneReturnPressed()
{
    fileNameReturnPressed();
}

// Returns an empty string on success and otherwise the reason for the refusal, so callers must
// treat any text as a failure. Only file_name can be set.
QString UvoCaptureSetup::scriptSetUserParam(const QString &name, const QVariant &value)
{
    if (name != QLatin1String("file_name"))
        return QStringLiteral("the capture setup has no setting \"%1\"").arg(name);
    const QString requested = value.toString();
    // A script names a file, never a place: anything that could leave the
    // capture folder (separators, "..", control characters, overlong names)
    // is refused.
    if (!isConfinedFileName(requested)) {
        QApplication::beep();
        qDebug() << "UvoCaptureSetup::scriptSetUserParam - refused file name" << requested;
        return QStringLiteral("the capture setup refuses the file name \"%1\"").arg(requested);
    }
    QString candidate = requested;
    bool found = false;
    // Tries five names at most: for "shot" these are shot, shot_, shot__, shot___ and shot____.
    // The first one without an existing file is taken.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Built with folder and extension, so the test looks at a full path rather than at the
        // bare name.
        const QString path = buildClipName(true, true, &candidate);
        if (!QFileInfo::exists(path)) {
            found = true;
            break;
        }
        candidate += QLatin1Char('_');
    }
    if (!found) {
        QApplication::beep();
        qDebug() << "UvoCaptureSetup::scriptSetUserParam - Unable to find unique file name";
        return QStringLiteral("files named after \"%1\" exist, also with \"_\" appended four times").arg(requested);
    }
    // If the field already shows the name found, nothing is touched and the take keeps its number;
    // otherwise the new name restarts it at 01.
    if (m_fileNameEdit->text() != candidate) {
        m_fileNameEdit->setText(candidate);
        fileNameReturnPressed();
    }
    return QString();
}
