// The four panes of the preferences dialog. Each pane sets its widgets from
// the stored values first and connects them afterwards, so building the
// dialog announces nothing, with one deliberate exception: the scripting
// check box is set after its connection, which is how a stored "enabled"
// flag starts the scripting server at application start.
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/DeckPreferenceTables.h"
#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"
#include "ingestdesk/capture/preferences/UvoPreferencesUi.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"
#include "widgets/ZavDoubleSpinBox.h"
#include "widgets/ZavPushButton.h"
#include "widgets/ZavSpinBox.h"
#include "widgets/ZavStyle.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The scripting tutorial behind "Click Here" travels inside the program.
const char kScriptingTutorialResource[] = ":/resources/help/scripting-tutorial.html";

} // namespace

// Returns the full path of a readable copy of the tutorial on disk. An empty string means that the
// resource could not be opened or the copy could not be written; openScriptingTutorial() tests for
// exactly that.
QString UvoPreferences::scriptingTutorialPath()
{
    // Written out where the user's browser can read it; refreshed whenever
    // this program carries a different text.
    ZavStyle::initResources();
    // A path starting with ":/" exists only inside Qt's resource system, so another program such
    // as a browser cannot open it. That is why the text is copied to a real file below.
    QFile shipped(QString::fromLatin1(kScriptingTutorialResource));
    if (!shipped.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = shipped.readAll();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("scripting-tutorial.html"));
    QFile current(path);
    // On a first run the file does not exist, open() fails and the comparison is skipped, so
    // control falls through to writing. Only a byte-for-byte equal copy takes the early return and
    // leaves the disk untouched.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return path;
    // The reading handle is released before the file is replaced, because on Windows a file that
    // is still open cannot be renamed over.
    current.close();
    // QSaveFile does not create folders. The result of mkpath() is not looked at here, since a
    // folder that is still absent makes the open() below fail.
    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and puts it in place only in commit(). After a short
    // write or a failed commit the previous copy stays whole, and the function still answers with
    // an empty path.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return QString();
    return path;
}

bool UvoPreferences::openScriptingTutorial()
{
    // The path is tested first, so openUrl() is never asked to open an empty URL. fromLocalFile()
    // builds a proper file URL, also for folders with spaces in their names. The result is true
    // only when the desktop accepted the request.
    const QString path = scriptingTutorialPath();
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

// A right-aligned label of fixed width, 5 pixels, the widget; indented by
// leftMargin and pushed left by a trailing stretch.
QHBoxLayout* labelledRow(QWidget* parent, const QString& text, int labelWidth, int leftMargin, QWidget* widget)
{
    auto* label = new QLabel(text, parent);
    // Equal minimum and maximum widths pin the label, so rows built with the same labelWidth and
    // leftMargin line up their widgets in one column.
    label->setMinimumWidth(labelWidth);
    label->setMaximumWidth(labelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* inner = new QHBoxLayout;
    // The layout's own spacing is switched off so that the gap between label and widget is exactly
    // the 5 pixels added below, whatever the style's default is.
    inner->setSpacing(0);
    inner->addWidget(label);
    inner->addSpacing(5);
    inner->addWidget(widget);
    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(leftMargin, 0, 0, 0);
    outer->addLayout(inner);
    outer->addStretch();
    // The layout has no parent yet; the caller's addLayout() takes ownership of it. A caller that
    // does not add it to a layout has to delete it.
    return outer;
}

// A read-only folder field with its "Choose" button.
QHBoxLayout* folderRow(QWidget* parent, const QString& folder, QLineEdit** field, ZavPushButton** button)
{
    *field = new QLineEdit(parent);
    (*field)->setReadOnly(true);
    (*field)->setMinimumWidth(30);
    (*field)->setAlignment(Qt::AlignLeft);
    (*field)->setText(folder);
    *button = new ZavPushButton(UvoPreferences::tr("Choose"), parent);
    (*button)->setMinimumHeight(24);
    // The new field and button are already stored through the two out pointers, so the caller can
    // connect them once this row has been added to its box.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(*field);
    row->addWidget(*button);
    return row;
}

ZavComboBox* fixedCombo(QWidget* parent, int width)
{
    auto* combo = new ZavComboBox(parent);
    combo->setFixedWidth(width);
    return combo;
}

// Yields two states only, never Qt::PartiallyChecked. As integers they are 0 and 2, which is why a
// ticked box written by its state is stored as 2 rather than 1.
Qt::CheckState checkState(bool on) { return on ? Qt::Checked : Qt::Unchecked; }

}  // namespace

// Creates the six check boxes from a table and the two folder rows from folderRow(). Both routes
// fill the pointers in m_ui, and the connections at the end depend on them, so a box left out of
// the table would be connected as a null pointer.
void UvoPreferences::buildGeneralPane()
{
    QWidget* page = new QWidget(this);
    m_ui->generalPage = page;
    auto* box = new QVBoxLayout(page);

    struct CheckRow {
        const char* textKey;
        PreferenceId id;
        // Address of the record's own pointer, so that the loop can store the new box in m_ui
        // without a separate assignment for every setting.
        ZavCheckBox** box;
    };
    const CheckRow rows[] = {
        {"prefs_hold_device_in_background_text", PreferenceId::HoldDevice, &m_ui->holdDevice},
        {"prefs_enable_closed_captioning_text", PreferenceId::ClosedCaptioning, &m_ui->closedCaptioning},
        {"prefs_load_clip_into_bin_after_capture_text", PreferenceId::LoadIntoBin, &m_ui->loadIntoBin},
        {"prefs_load_clip_into_viewer_after_capture_text", PreferenceId::LoadIntoViewer, &m_ui->loadIntoViewer},
        {"prefs_stop_on_capture_dropped_frame_text", PreferenceId::StopCaptureOnDrop, &m_ui->stopCaptureOnDrop},
        {"prefs_stop_on_playback_dropped_frame_text", PreferenceId::StopPlaybackOnDrop, &m_ui->stopPlaybackOnDrop},
    };
    // The order of the table is also the order of the boxes on the page, from top to bottom.
    for (const CheckRow& row : rows) {
        auto* check = new ZavCheckBox(appString(QString::fromLatin1(row.textKey)), page);
        *row.box = check;
        // Closed captioning is stored as 0 or 1, the other five as the box's state, 0 or 2. Their
        // slots write the same forms, so a change of format here must be made there too.
        if (row.id == PreferenceId::ClosedCaptioning) {
            const bool on = enableClosedCaptioning();
            check->setCheckState(checkState(on));
            PreferenceCatalogue::write(row.id, on ? 1 : 0);
        } else {
            // The box shows checked or unchecked only; what it shows is what
            // is written back, so a stray stored value (1, 7, text) becomes
            // the state the user sees.
            check->setCheckState(checkState(PreferenceCatalogue::readInt(row.id) != 0));
            // A stored 7, for example, is not 0, so the box becomes checked and 2 is written back;
            // a stored 0 stays 0.
            PreferenceCatalogue::write(row.id, int(check->checkState()));
        }
        box->addWidget(check);
    }
    box->addSpacing(14);

    box->addWidget(new QLabel(appString(QStringLiteral("prefs_capture_path_text")), page));
    box->addLayout(folderRow(page, capturePath(), &m_ui->capturePath, &m_ui->chooseCapturePath));
    box->addWidget(new QLabel(appString(QStringLiteral("prefs_import_path_text")), page));
    box->addLayout(folderRow(page, importPath(), &m_ui->importPath, &m_ui->chooseImportPath));
    box->addStretch();

    // stateChanged carries the state as 0 or 2. Five of these slots store that number unchanged,
    // while enableClosedCaptioningChecked reduces it to 0 or 1 and also announces it.
    connect(m_ui->holdDevice, &QCheckBox::stateChanged, this, &UvoPreferences::holdDeviceChecked);
    connect(m_ui->closedCaptioning, &QCheckBox::stateChanged, this, &UvoPreferences::enableClosedCaptioningChecked);
    connect(m_ui->loadIntoBin, &QCheckBox::stateChanged, this, &UvoPreferences::loadClipIntoBinAfterCaptureChecked);
    connect(m_ui->loadIntoViewer, &QCheckBox::stateChanged, this,
            &UvoPreferences::loadClipIntoViewerAfterCaptureChecked);
    connect(m_ui->stopCaptureOnDrop, &QCheckBox::stateChanged, this,
            &UvoPreferences::stopOnCaptureDroppedFrameChecked);
    connect(m_ui->stopPlaybackOnDrop, &QCheckBox::stateChanged, this,
            &UvoPreferences::stopOnPlaybackDroppedFrameChecked);
    connect(m_ui->chooseCapturePath, &QPushButton::clicked, this, &UvoPreferences::chooseCapturePathClicked);
    connect(m_ui->chooseImportPath, &QPushButton::clicked, this, &UvoPreferences::chooseImportPathClicked);

    // addWidget() appends, so a page's index in the stack follows the order in which the build
    // methods are called. The stack itself must exist before any of them runs.
    m_ui->pageStack->addWidget(page);
}

void UvoPreferences::buildViewerPane()
{
    QWidget* page = new QWidget(this);
    m_ui->viewerPage = page;
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);

    m_ui->drawDesktop = new ZavCheckBox(QStringLiteral("Enable Viewer"), page);
    m_ui->drawDesktopCC = new ZavCheckBox(QStringLiteral("Show Closed Captions (When Present)"), page);
    box->addWidget(m_ui->drawDesktop);
    box->addWidget(m_ui->drawDesktopCC);
    box->addSpacing(24);

    // timecodeSourceChanged stores the row index and not the item data, so the order of these two
    // items is the stored format.
    m_ui->timecodeDisplay = fixedCombo(page, 130);
    m_ui->timecodeDisplay->addItem(QStringLiteral("Clip TC"), 0);
    m_ui->timecodeDisplay->addItem(QStringLiteral("Frames"), 1);
    box->addLayout(labelledRow(page, QStringLiteral("Timecode Display"), 160, 10, m_ui->timecodeDisplay));

    // The pane selects a row by the stored rate, but previewRateChanged stores the item's data.
    // The two agree only while each item's data equals its row, so a new rate belongs at the end
    // with the next number.
    m_ui->previewRate = fixedCombo(page, 130);
    m_ui->previewRate->addItem(QStringLiteral("Full frame rate"), 0);
    m_ui->previewRate->addItem(QStringLiteral("2 frames per sec"), 1);
    m_ui->previewRate->addItem(QStringLiteral("1 frame per sec"), 2);
    m_ui->previewRate->addItem(QStringLiteral("0 frames per sec"), 3);
    box->addLayout(labelledRow(page, QStringLiteral("Preview Rate During Capture"), 160, 10, m_ui->previewRate));
    box->addStretch();

    m_ui->drawDesktop->setCheckState(checkState(viewerDrawDesktop()));
    m_ui->drawDesktopCC->setCheckState(checkState(viewerDrawDesktopCC()));
    // The stored number is forced into the two rows: 7 selects "Frames" and -3 selects "Clip TC".
    // The setting itself is not rewritten, because the slot is connected further down.
    m_ui->timecodeDisplay->setCurrentIndex(
        std::clamp(PreferenceCatalogue::readInt(PreferenceId::ViewerTimecodeSource), 0, 1));
    // A rate without a row leaves the combo box with no current item, index -1, which
    // previewRateChanged ignores.
    m_ui->previewRate->setCurrentIndex(viewerCanvasRate());

    connect(m_ui->drawDesktop, &QCheckBox::stateChanged, this, &UvoPreferences::displayToDesktopChecked);
    connect(m_ui->drawDesktopCC, &QCheckBox::stateChanged, this, &UvoPreferences::displayCCToDesktopChecked);
    // QOverload picks the signal that carries the row number; in Qt 5 currentIndexChanged also
    // exists with the item text, and its bare name would be ambiguous.
    connect(m_ui->previewRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UvoPreferences::previewRateChanged);
    connect(m_ui->timecodeDisplay, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UvoPreferences::timecodeSourceChanged);

    m_ui->pageStack->addWidget(page);
}

void UvoPreferences::buildSerialPane()
{
    QWidget* page = new QWidget(this);
    m_ui->serialPage = page;
    auto* box = new QVBoxLayout(page);
    constexpr int kLabelWidth = 120;
    constexpr int kWidgetWidth = 170;

    // The three deck lists come from tables, and their slots store the row index. Reordering a
    // table, or inserting a row in the middle, would change the meaning of settings already
    // stored.
    m_ui->deckTimecodeSource = fixedCombo(page, kWidgetWidth);
    for (int r = 0; r < DeckPreferenceTables::kTimecodeSourceRows; ++r)
        m_ui->deckTimecodeSource->addItem(QString::fromLatin1(DeckPreferenceTables::kTimecodeSources[r].label), r);
    m_ui->deckTimecodeType = fixedCombo(page, kWidgetWidth);
    for (int r = 0; r < DeckPreferenceTables::kTimecodeTypeRows; ++r)
        m_ui->deckTimecodeType->addItem(QString::fromLatin1(DeckPreferenceTables::kTimecodeTypes[r].label), r);
    m_ui->deckTimebase = fixedCombo(page, kWidgetWidth);
    for (int r = 0; r < DeckPreferenceTables::kTimebaseRows; ++r)
        m_ui->deckTimebase->addItem(QString::fromLatin1(DeckPreferenceTables::kTimebases[r].label), r);

    // The limits come from the preference's catalogue row rather than from numbers here. They have
    // to be set before setValue(), because a spin box clamps a value to the range it has at that
    // moment, 0 to 99 by default.
    const PreferenceRow& preroll = PreferenceCatalogue::row(PreferenceId::DeckPreroll);
    m_ui->deckPreroll = new ZavSpinBox(page);
    m_ui->deckPreroll->setFixedWidth(kWidgetWidth);
    m_ui->deckPreroll->setRange(int(preroll.minimum), int(preroll.maximum));

    // Makes the box for either offset, with the limits of its own catalogue row. With one decimal,
    // a stored value such as 1.26 is shown as 1.3, and each step moves it by 0.1.
    auto offsetBox = [&](PreferenceId id) {
        const PreferenceRow& row = PreferenceCatalogue::row(id);
        auto* spin = new ZavDoubleSpinBox(page);
        spin->setFixedWidth(kWidgetWidth);
        spin->setRange(row.minimum, row.maximum);
        spin->setDecimals(1);
        spin->setSingleStep(0.1);
        return spin;
    };
    m_ui->deckCaptureOffset = offsetBox(PreferenceId::DeckCaptureOffset);
    m_ui->deckOutputOffset = offsetBox(PreferenceId::DeckOutputOffset);

    box->addLayout(labelledRow(page, QStringLiteral("Timecode Source"), kLabelWidth, 0, m_ui->deckTimecodeSource));
    box->addLayout(labelledRow(page, QStringLiteral("Timecode Type"), kLabelWidth, 0, m_ui->deckTimecodeType));
    box->addLayout(labelledRow(page, QStringLiteral("Timebase"), kLabelWidth, 0, m_ui->deckTimebase));
    box->addLayout(labelledRow(page, QStringLiteral("Preroll Seconds"), kLabelWidth, 0, m_ui->deckPreroll));
    box->addLayout(labelledRow(page, QStringLiteral("Capture Offset"), kLabelWidth, 0, m_ui->deckCaptureOffset));
    box->addLayout(labelledRow(page, QStringLiteral("Output Offset"), kLabelWidth, 0, m_ui->deckOutputOffset));
    box->addStretch();

    // A stored row outside a list leaves that list without a current item.
    m_ui->deckTimecodeSource->setCurrentIndex(PreferenceCatalogue::readInt(PreferenceId::DeckTimecodeSource));
    m_ui->deckTimecodeType->setCurrentIndex(PreferenceCatalogue::readInt(PreferenceId::DeckTimecodeType));
    m_ui->deckTimebase->setCurrentIndex(PreferenceCatalogue::readInt(PreferenceId::DeckTimebase));
    // A number outside the box's range is shown as the nearest limit. Since the connections follow
    // later, that adjusted number is not stored until the user changes the box.
    m_ui->deckPreroll->setValue(deckPrerollSeconds());
    m_ui->deckCaptureOffset->setValue(deckCaptureOffset());
    m_ui->deckOutputOffset->setValue(deckOutputOffset());

    // An index of -1 is ignored by the three list slots, so a list without a current item does not
    // overwrite its setting.
    connect(m_ui->deckTimecodeSource, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UvoPreferences::deckTimecodeSourceChanged);
    connect(m_ui->deckTimecodeType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UvoPreferences::deckTimecodeTypeChanged);
    connect(m_ui->deckTimebase, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UvoPreferences::deckTimebaseChanged);
    connect(m_ui->deckPreroll, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &UvoPreferences::deckPreRollChanged);
    connect(m_ui->deckCaptureOffset, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &UvoPreferences::deckCaptureOffsetChanged);
    connect(m_ui->deckOutputOffset, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &UvoPreferences::deckOutputOffsetChanged);

    m_ui->pageStack->addWidget(page);
}

// The order of the connections matters here: first the announcement to the parent, then the
// widgets' slots, and only then the check box is set.
void UvoPreferences::buildScriptingPane()
{
    QWidget* page = new QWidget(this);
    m_ui->scriptingPage = page;
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);

    m_ui->scriptingEnable = new ZavCheckBox(QStringLiteral("Enable scripting server"), page);
    box->addWidget(m_ui->scriptingEnable);

    auto* portRow = new QHBoxLayout;
    portRow->setContentsMargins(26, 0, 0, 0);
    portRow->setSpacing(0);
    portRow->addWidget(new QLabel(QStringLiteral("Scripting server port:"), page));
    portRow->addSpacing(8);
    m_ui->scriptingPort = new QLineEdit(page);
    m_ui->scriptingPort->setFixedWidth(60);
    m_ui->scriptingPort->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // returnPressed is emitted only for text the validator accepts, but the "Set" button bypasses
    // that test. scriptingSetPort therefore checks the range again itself.
    m_ui->scriptingPort->setValidator(new QIntValidator(0, 65535, m_ui->scriptingPort));
    m_ui->scriptingPort->setText(QStringLiteral("%1").arg(scriptingPort()));
    portRow->addWidget(m_ui->scriptingPort);
    m_ui->scriptingSetPort = new ZavPushButton(tr("Set"), page);
    m_ui->scriptingSetPort->setMinimumHeight(22);
    portRow->addWidget(m_ui->scriptingSetPort);
    portRow->addStretch();
    box->addLayout(portRow);

    auto* tutorialRow = new QHBoxLayout;
    tutorialRow->setContentsMargins(26, 5, 0, 0);
    tutorialRow->setSpacing(0);
    tutorialRow->addWidget(new QLabel(QStringLiteral("Scripting Tutorial:"), page));
    tutorialRow->addSpacing(8);
    auto* link = new QLabel(page);
    link->setTextFormat(Qt::RichText);
    // The link target "tutorial" is never resolved; it only makes the text a link. The handler
    // below ignores it and works out the real path when clicked.
    link->setText(QStringLiteral("<a href=\"tutorial\" style=\"color: rgb(221,186,7)\">Click Here</a>"));
    link->setObjectName(QStringLiteral("scriptingTutorialLink"));
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With external links switched on, QLabel would try to open the target itself and would not
    // emit linkActivated.
    link->setOpenExternalLinks(false);
    connect(link, &QLabel::linkActivated, this, [] { openScriptingTutorial(); });
    tutorialRow->addWidget(link);
    tutorialRow->addStretch();
    box->addLayout(tutorialRow);
    box->addStretch();

    // The announcements go to the main window; a parent without the slot
    // (a test harness, another tool) simply does not hear them.
    if (QObject* owner = parent()) {
        // indexOfSlot() needs the normalized signature, without spaces, and returns -1 when there
        // is no such slot. The string form of connect() is used because the parent is known only
        // as a QObject.
        if (owner->metaObject()->indexOfSlot("preferenceChanged(int,int)") >= 0)
            connect(this, SIGNAL(signalPreferenceChanged(int,int)), owner, SLOT(preferenceChanged(int,int)));
    }
    connect(m_ui->scriptingEnable, &QCheckBox::stateChanged, this, &UvoPreferences::scriptingSetEnable);
    connect(m_ui->scriptingSetPort, &QPushButton::clicked, this, &UvoPreferences::scriptingSetPort);
    connect(m_ui->scriptingPort, &QLineEdit::returnPressed, this, &UvoPreferences::scriptingSetPort);

    // Ticking the box runs scriptingSetEnable, which stores 1 and emits signalPreferenceChanged(0,
    // 0) to the parent connected above. A disabled server needs no call, as the new box is already
    // unchecked.
    if (scriptingEnabled())
        m_ui->scriptingEnable->setChecked(true);

    m_ui->pageStack->addWidget(page);
}
