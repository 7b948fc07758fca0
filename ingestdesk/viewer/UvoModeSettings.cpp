// The mode-settings pane: its three pages, the audio meters with their
// per-mode choices kept in the settings, the playback video options and the
// edit-to-tape choices, and the status strip.
#include "ingestdesk/viewer/UvoModeSettings.h"

#include "ingestdesk/bin/capture/UvoCaptureSetup.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/ChangedSetting.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoAudioChannelGroup.h"
#include "media/core/data/RynDataFramework.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The pictures that can also be shown at a chosen frame rate.
const char *const kRateCapableFourccs[] = {"24BG", "BGRA", "C10h", "C10s", "R10g", "R10k", "r10g", "r10k"};

// One entry of the video options menu. The entry is offered when bit categoryBit is set in the
// number from videoCategory(): category 1 admits only bit 0, category 3 admits bits 0 and 1.
struct VideoOption {
    const char *text;   // nullptr: a separator
    int kind;
    int value;
    int categoryBit;
};

// Option kind 1 picks the picture (auto or none), kind 2 a frame rate.
const VideoOption kVideoOptions[] = {
    {"Auto", 1, 0, 0},         {"No Video", 1, 1, 0},     {nullptr, 0, 0, 1},
    {"23.98 fps", 2, 7, 1},    {"24.00 fps", 2, 8, 1},    {"25.00 fps", 2, 9, 1},
    {"29.97 fps", 2, 10, 1},   {"30.00 fps", 2, 11, 1},   {"50.00 fps", 2, 14, 1},
    {"59.94 fps", 2, 15, 1},   {"60.00 fps", 2, 16, 1},
};

// Framework keys of the video options.
constexpr int kKeyVideoOn = 7;
constexpr int kKeyAudioOn = 8;
constexpr int kKeyDesktopDisplay = 9;
constexpr int kKeyOptionKind = 24;
constexpr int kKeyOptionValue = 25;

// Mode 0 and channel 3 give "mode_0_audio_meter_on_3" in the viewer group. Channels count from 0.
// Changing the pattern loses the choices users have stored.
QString onKey(int mode, int channel)
{
    return UvoModeSettings::viewerSettingsKey(QStringLiteral("mode_%1_audio_meter_on_%2").arg(mode).arg(channel));
}

QString pairedKey(int mode, int channel)
{
    return UvoModeSettings::viewerSettingsKey(QStringLiteral("mode_%1_audio_meter_paired_%2").arg(mode).arg(channel));
}

// The option keys always name mode 1: only playback has video options.
QString optionKindKey(int category)
{
    return UvoModeSettings::viewerSettingsKey(QStringLiteral("mode_%1_cat_%2_options_op").arg(1).arg(category));
}

// Kind and value lie under two keys but mean something only as a pair, so they are written and
// read together.
QString optionValueKey(int category)
{
    return UvoModeSettings::viewerSettingsKey(QStringLiteral("mode_%1_cat_%2_options_val").arg(1).arg(category));
}

// The order is fixed: findOption() compares whole lists, and videoOptionsMenuChanged() reads the
// kind at 0 and the value at 1.
QVariantList optionData(int kind, int value)
{
    return QVariantList{kind, value};
}

// Searches by the stored pair and not by position, because the menu's length depends on the
// picture. An entry without a pair, such as a separator, never matches; -1 means not found.
int findOption(ZavComboBox *box, int kind, int value)
{
    const QVariantList wanted = optionData(kind, value);
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i).toList() == wanted)
            return i;
    }
    return -1;
}

// A stored meter switch: a number (0 off, anything else on) as the program
// writes it; text that is not a number (a damaged settings file) reads as the
// default instead of silently switching a meter off.
bool storedSwitch(const QSettings &settings, const QString &key, bool fallback)
{
    // Going through text lets the parse fail visibly: "0" is off, "7" is on, while "abc" or a
    // missing key leaves ok false and gives the fallback.
    bool ok = false;
    const int value = settings.value(key).toString().toInt(&ok);
    return ok ? value != 0 : fallback;
}

// A stored menu choice, or the first entry when the stored index is not one
// the menu has (a blank menu would hide the choice in force).
int storedIndex(const QSettings &settings, const QString &key, const QComboBox *box)
{
    bool ok = false;
    const int index = settings.value(key).toString().toInt(&ok);
    // The text test turns down separators, which have an index but no text: in the full video menu
    // index 2 is the separator, so a stored 2 becomes 0.
    return ok && index >= 0 && index < box->count() && !box->itemText(index).isEmpty() ? index : 0;
}

QLabel *rightAligned(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Works without a viewer state, then with no device channels. The channel count must be known
// before buildMeters(), which sizes the group by it, and the signals are connected last, so
// filling the menus calls no slot of the pane.
UvoModeSettings::UvoModeSettings(QWidget *parent, UvoViewerState *viewerState, Pages pages)
    : QGroupBox(parent), m_viewerState(viewerState)
{
    if (m_viewerState) {
        m_deviceIndex = m_viewerState->deviceIndex;
        // The upper limit matters because updateVUMeters() uses this count to index the levels of
        // a meter record.
        m_channelCount = qBound(0, int(m_viewerState->deviceAudioFormat().GetChannels()),
                                int(AudioMeterData::kMaxChannels));
    }

    m_pages = new QStackedWidget(this);
    m_metersWidget = buildMeters();
    // Hidden pages still cost their building and styling before the first
    // paint: at the program's start they stand in as empty pages until
    // buildHiddenPages(). Neither is taller than the meters beside them, so
    // the pane keeps its height.
    const bool all = pages == Pages::All;
    m_capturePage = all ? buildCapturePage() : new QWidget(m_pages);
    m_playbackPage = buildPlaybackPage();
    m_editToTapePage = all ? buildEditToTapePage() : new QWidget(m_pages);
    // setPage() uses the mode number as the page index, so the pages must be added in the order of
    // the mode constants.
    m_pages->addWidget(m_capturePage);
    m_pages->addWidget(m_playbackPage);
    m_pages->addWidget(m_editToTapePage);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_pages);
    row->addWidget(m_metersWidget, 0, Qt::AlignLeft);
    outer->addLayout(row);
    outer->addWidget(buildStatusStrip());
    setMinimumHeight(shownMinimumHeight());

    // activated comes only from a choice by the user. Refilling the menu or setting its index from
    // code stores nothing, which is why restoreVideoOption() calls the slot itself.
    connect(m_videoOptions, QOverload<int>::of(&QComboBox::activated), this,
            &UvoModeSettings::videoOptionsMenuChanged);
    connect(m_channelGroup, &UvoAudioChannelGroup::channelsChanged, this, &UvoModeSettings::audioMetersChanges);
    if (all)
        connectHiddenPages();
}

// Needs both late pages to exist and may run only once per pane, as a second run would connect
// each signal twice. It is reached either from the constructor or from buildHiddenPages(), not
// from both.
void UvoModeSettings::connectHiddenPages()
{
    connect(m_operationType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UvoModeSettings::ettOperationTypeChanged);
    connect(m_videoArm, &QCheckBox::stateChanged, this, &UvoModeSettings::ettVideoArmChanged);
    connect(m_preview, &QCheckBox::stateChanged, this, &UvoModeSettings::ettPreviewChanged);
    connect(m_captureSetup, &UvoCaptureSetup::requestStop, this, &UvoModeSettings::passOnRequestStop);
    // Loaded after connecting, so a stop request sent during loading is already passed on.
    m_captureSetup->loadPersistantGUISettings();
}

void UvoModeSettings::buildHiddenPages()
{
    // The capture setup stands for both late pages, as they are built together. This makes the
    // call cheap to repeat, so any method that needs one of the pages can simply call it first.
    if (m_captureSetup)
        return;
    // Each stand-in's place is taken by its page; the shown page stays.
    QWidget *shown = m_pages->currentWidget();
    // The member is taken by reference so that it points to the real page afterwards. Putting the
    // page back at the same index keeps page index and mode number equal.
    const auto replace = [this](QWidget *&page, int index, QWidget *built) {
        m_pages->removeWidget(page);
        delete page;
        page = built;
        m_pages->insertWidget(index, page);
    };
    replace(m_capturePage, UvoViewerState::kCapture, buildCapturePage());
    replace(m_editToTapePage, UvoViewerState::kEditToTape, buildEditToTapePage());
    m_pages->setCurrentWidget(shown);
    keepTabOrder();
    connectHiddenPages();
    // From here on, what arrived while the pages were missing is caught up: the last transport
    // info that updateEditInfo() kept, then the two rate texts.
    if (m_hasTransportInfo)
        m_captureSetup->transportStateChanged(m_lastTransportInfo);
    // A null text means that none was ever set; an empty one that was set is not null and is
    // passed on.
    if (!m_clipRateText.isNull())
        m_clipRate->setText(m_clipRateText);
    if (!m_deckRateText.isNull())
        m_deckRate->setText(m_deckRateText);
    if (m_settingsVisible)
        setMinimumHeight(shownMinimumHeight());
}

void UvoModeSettings::keepTabOrder()
{
    // Widgets made late join the end of the window's focus chain: the
    // pages' fields are put back after the last field before the pages
    // (the viewer itself), in their own order, as built at once they are.
    QWidget *anchor = m_pages->previousInFocusChain();
    // Walks backwards to the nearest widget that Tab can reach. The focus chain is a ring, so
    // arriving at m_pages again means there is no such widget and nothing to attach the fields to.
    while (anchor != m_pages && !(anchor->focusPolicy() & Qt::TabFocus))
        anchor = anchor->previousInFocusChain();
    if (anchor == m_pages)
        return;
    // All fields are collected before the first setTabOrder(), because that call relinks the very
    // chain being walked here.
    QList<QWidget *> fields;
    for (QWidget *page : {m_capturePage, m_editToTapePage}) {
        for (QWidget *w = page->nextInFocusChain(); page->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                fields << w;
        }
    }
    // Each field is put after the one before it: with anchor A and fields f1 and f2 the order
    // becomes A, f1, f2.
    for (QWidget *field : fields) {
        QWidget::setTabOrder(anchor, field);
        anchor = field;
    }
}

// Widgets of pages that were never built are still null here, hence the test in the loop.
UvoModeSettings::~UvoModeSettings()
{
    // The children outlive this object's own part of the destruction, and
    // clearing the lists there still signals: no slot of it may run then.
    for (QObject *sender : std::initializer_list<QObject *>{m_videoOptions, m_operationType, m_videoArm, m_preview,
                                                            m_captureSetup, m_channelGroup})
        if (sender)
            disconnect(sender, nullptr, this, nullptr);
}

// ---- construction ------------------------------------------------------------------------------

QWidget *UvoModeSettings::buildMeters()
{
    auto *meters = new QWidget(this);
    meters->setContentsMargins(0, 0, 0, 0);
    auto *box = new QHBoxLayout(meters);
    box->setContentsMargins(14, 13, 14, 0);
    box->setSpacing(1);
    m_channelGroup = new UvoAudioChannelGroup(meters, m_channelCount);
    // The group's scale takes a meter's width besides the meters; without
    // channels the area is empty.
    m_channelGroup->setFixedWidth(m_channelCount > 0 ? 16 * m_channelCount + 15 : 0);
    m_channelGroup->setMinimumHeight(174);
    box->addWidget(m_channelGroup, 0, Qt::AlignTop);
    // The channel numbers and the scale's "60" sit at the foot of the group:
    // the pane keeps room for all of it instead of cutting it off.
    meters->setMinimumHeight(13 + 174);
    box->addStretch();
    return meters;
}

QWidget *UvoModeSettings::buildCapturePage()
{
    auto *page = new QWidget(m_pages);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(7, 12, 14, 7);
    // Setting this member also marks the late pages as built for the tests in buildHiddenPages(),
    // updateEditInfo(), releaseDevice() and saveOnClose().
    m_captureSetup = new UvoCaptureSetup(page, m_viewerState);
    box->addWidget(m_captureSetup);
    box->addStretch();
    return page;
}

QWidget *UvoModeSettings::buildPlaybackPage()
{
    auto *page = new QWidget(m_pages);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(20, 16, 14, 7);
    auto *row = new QHBoxLayout;
    m_videoOptions = new ZavComboBox(page);
    m_videoOptions->setFixedWidth(138);
    row->addWidget(new QLabel(QStringLiteral("Video Options:"), page), 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_videoOptions, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch();
    row->addSpacing(13);
    box->addLayout(row);
    box->addStretch();
    // No clip is known yet, so only the entries with bit 0 go in, "Auto" and "No Video".
    // fillVideoOptions() rebuilds the menu for the clip.
    for (const VideoOption &o : kVideoOptions) {
        if (o.text && o.categoryBit == 0)
            m_videoOptions->addItem(QString::fromLatin1(o.text), optionData(o.kind, o.value));
    }
    return page;
}

QWidget *UvoModeSettings::buildEditToTapePage()
{
    auto *page = new QWidget(m_pages);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 16, 14, 7);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);

    m_operationType = new ZavComboBox(page);
    // The positions carry meaning: ettOperationTypeChanged() takes index 1 as assemble, and the
    // index itself is what the settings store. A new entry belongs at the end.
    m_operationType->addItem(QStringLiteral("Insert"), 0);
    m_operationType->addItem(QStringLiteral("Assemble"), 1);
    grid->addWidget(rightAligned(QStringLiteral("Operation Type"), page), 0, 0);
    grid->addWidget(m_operationType, 0, 1);

    m_videoArm = new ZavCheckBox(QStringLiteral("Video"), page);
    m_videoArm->setChecked(true);
    m_preview = new ZavCheckBox(QStringLiteral("Preview"), page);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(m_videoArm);
    boxes->addSpacing(20);
    boxes->addWidget(m_preview);
    boxes->addStretch();
    grid->addLayout(boxes, 1, 1);

    grid->addItem(new QSpacerItem(10, 53, QSizePolicy::Fixed, QSizePolicy::Fixed), 2, 0);

    QLabel *clipRateLabel = rightAligned(QStringLiteral("Clip Rate"), page);
    clipRateLabel->setMinimumWidth(110);
    m_clipRate = new QLineEdit(page);
    // Only shown, never typed: the text comes through setClipRateText(), and the deck rate
    // likewise through setDeckRateText().
    m_clipRate->setReadOnly(true);
    grid->addWidget(clipRateLabel, 3, 0);
    grid->addWidget(m_clipRate, 3, 1);

    m_deckRate = new QLineEdit(page);
    m_deckRate->setReadOnly(true);
    grid->addWidget(rightAligned(QStringLiteral("Deck Rate"), page), 4, 0);
    grid->addWidget(m_deckRate, 4, 1);

    box->addLayout(grid);
    box->addStretch();
    return page;
}

QWidget *UvoModeSettings::buildStatusStrip()
{
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("iconStripFrame"));
    auto *box = new QHBoxLayout(strip);
    box->setContentsMargins(0, 0, 0, 0);
    m_icon = new QLabel(strip);
    m_leftText = new QLabel(strip);
    m_leftText->setObjectName(QStringLiteral("yellowText"));
    m_middleText = new QLabel(strip);
    m_rightText = new QLabel(strip);
    m_rightText->setObjectName(QStringLiteral("yellowText"));
    box->addSpacing(10);
    box->addWidget(m_icon);
    box->addSpacing(10);
    box->addWidget(m_leftText);
    box->addStretch();
    box->addWidget(m_middleText);
    box->addStretch();
    box->addWidget(m_rightText);
    box->addSpacing(10);
    return strip;
}

// ---- showing and hiding ------------------------------------------------------------------------

int UvoModeSettings::shownMinimumHeight()
{
    // 236 pixels, or what the pages, meters and status strip need in the
    // style in force (with the program's sheet more): a fixed minimum below
    // that would let the splitter squeeze the meters under the strip.
    ensurePolished();
    // The size hint counts the style sheet only after polishing, so the call above must come
    // first. The result is never below kShownHeight.
    return std::max(kShownHeight, QGroupBox::minimumSizeHint().height());
}

void UvoModeSettings::setSettingsVisible(bool value)
{
    // Acts only on a real change, so repeated calls do not resize the splitter again. The two
    // sizes sent always add up to kViewerHeight, and the flag changes after the signal, so a
    // receiver connected directly still finds the old state.
    if (m_settingsVisible && !value) {
        m_pages->hide();
        m_metersWidget->hide();
        setMinimumHeight(kHiddenHeight);
        emit updateSplitterSize({kViewerHeight - kHiddenHeight, kHiddenHeight});
        m_settingsVisible = false;
    } else if (!m_settingsVisible && value) {
        m_pages->show();
        m_metersWidget->show();
        setMinimumHeight(shownMinimumHeight());
        emit updateSplitterSize({kViewerHeight - kShownHeight, kShownHeight});
        m_settingsVisible = true;
    }
}

void UvoModeSettings::disclosureClicked()
{
    setSettingsVisible(!m_settingsVisible);
}

void UvoModeSettings::setPage(int mode)
{
    // Playback is the one page the constructor always builds in full; the other modes need the
    // real pages before they are shown.
    if (mode != UvoViewerState::kPlayback)
        buildHiddenPages();
    m_pages->setCurrentIndex(mode);
}

// ---- small pass-throughs -----------------------------------------------------------------------

void UvoModeSettings::bumpTakeCount()
{
    // The take count belongs to the capture setup, which may not exist yet if its page was never
    // needed.
    buildHiddenPages();
    m_captureSetup->bumpTakeCount();
}

void UvoModeSettings::setClipRateText(QString text)
{
    // Kept even when the field exists; if it does not, buildHiddenPages() fills it in from here.
    m_clipRateText = text;
    if (m_clipRate)
        m_clipRate->setText(text);
}

void UvoModeSettings::setDeckRateText(QString text)
{
    m_deckRateText = text;
    if (m_deckRate)
        m_deckRate->setText(text);
}

void UvoModeSettings::updateVUMeters(AudioMeterData data)
{
    // The pane's own count decides: the record's count may be larger than
    // the meters built for this device.
    for (int i = 0; i < m_channelCount; ++i)
        m_channelGroup->setChannelLevel(i, data.levels[i]);
}

void UvoModeSettings::passOnRequestStop(QString reason)
{
    emit requestStop(reason);
}

void UvoModeSettings::setStatusStrip(bool iconShown, const QString &rightText, const QString &leftText,
                                     const QString &iconPath)
{
    // A null text or path means "leave as it is", while an empty but non-null text clears its
    // label. The icon's visibility, in contrast, is set by every call.
    if (!rightText.isNull())
        m_rightText->setText(rightText);
    if (!leftText.isNull())
        m_leftText->setText(leftText);
    if (!iconPath.isNull())
        m_icon->setPixmap(QPixmap(iconPath));
    m_icon->setVisible(iconShown);
}

void UvoModeSettings::setStatusMessage(const QString &text)
{
    m_middleText->setText(text);
}

void UvoModeSettings::setCaptureRunning(bool flag)
{
    // The capture setup reads "a capture runs" from the process-wide flag.
    m_captureRunning = flag;
    UvoDataSingleton::setCapturing(flag);
}

void UvoModeSettings::releaseDevice(int index)
{
    Q_UNUSED(index);
    // Does not build the pages: a capture setup that was never made has no timer to stop.
    if (m_captureSetup)
        m_captureSetup->stopUpdateTimer();
}

void UvoModeSettings::deviceChanged(int index)
{
    // The capture setup is used without a test further down, so it must exist from here on.
    buildHiddenPages();
    // The meters follow the opened device's channels: a window shown before
    // its device is opened made them without any.
    if (index != -1 && m_viewerState) {
        const int channels = qBound(0, int(m_viewerState->deviceAudioFormat().GetChannels()),
                                    int(AudioMeterData::kMaxChannels));
        if (channels != m_channelCount) {
            // The new count has to be in place before loadModeSettings(), which loops over it to
            // give the meters their stored switches. With no mode chosen yet (-1) there is nothing
            // to load.
            m_channelCount = channels;
            m_channelGroup->setChannelCount(channels);
            // The same rule as in buildMeters(): two channels take 16 * 2 + 15 = 47 pixels, none
            // take 0.
            m_channelGroup->setFixedWidth(channels > 0 ? 16 * channels + 15 : 0);
            if (m_currentMode != -1)
                loadModeSettings(m_currentMode);
        }
    }
    m_captureSetup->reloadPersistantGUISettings();
    // Index -1 stands for no device: the capture setup is hidden and the meters keep their number.
    m_captureSetup->setVisible(index != -1);
    const int mode = m_viewerState ? m_viewerState->mode() : m_currentMode;
    if (mode == UvoViewerState::kPlayback) {
        // A copy, because fillVideoOptions() assigns its argument to m_lastEditInfo. Restoring the
        // option also sends it to the viewer state again after the change of device.
        const UvoEditInfo last = m_lastEditInfo;
        fillVideoOptions(last);
        restoreVideoOption(last);
    }
}

QString UvoModeSettings::scriptSetUserParam(const QString &name, const QVariant &value)
{
    buildHiddenPages();
    return m_captureSetup->scriptSetUserParam(name, value);
}

void UvoModeSettings::saveOnClose()
{
    // Pages never built hold nothing to save.
    if (m_captureSetup)
        m_captureSetup->savePersistantGUISettings();
    // Playback and edit-to-tape switches reach the settings only through saveModeSettings(), so
    // the mode in force must be saved here as well as at a mode change.
    if (m_currentMode != -1)
        saveModeSettings(m_currentMode);
    // Writes pending changes out now instead of leaving it to the event loop, which may not run
    // again while closing.
    QSettings().sync();
}

QString UvoModeSettings::viewerSettingsKey(const QString &key)
{
    return UvoPreferences::groupedKey(QStringLiteral("viewer"), key);
}

// ---- edit-info changes and per-mode meter choices ----------------------------------------------

void UvoModeSettings::updateEditInfo(const UvoEditInfo &info)
{
    // An existing capture setup gets every info. Before that only kinds 1 and 2 are remembered,
    // and a later one replaces the earlier.
    if (m_captureSetup) {
        m_captureSetup->transportStateChanged(info);
    } else if (info.changeKind() == 1 || info.changeKind() == 2) {
        m_lastTransportInfo = info;
        m_hasTransportInfo = true;
    }
    // Kind 2 switches the mode. The old mode's switches must be saved before m_currentMode changes
    // and the meters are loaded anew, or they would be lost.
    if (info.changeKind() == 2) {
        if (m_currentMode != -1)
            saveModeSettings(m_currentMode);
        m_currentMode = info.mode();
        loadModeSettings(m_currentMode);
    } else if (info.changeKind() == 1 && info.mode() == UvoViewerState::kPlayback) {
        // The mode is loaded only on entering playback. Doing it for every such info would put the
        // stored switches back over meter changes that are not saved yet.
        if (m_currentMode != UvoViewerState::kPlayback) {
            if (m_currentMode != -1)
                saveModeSettings(m_currentMode);
            m_currentMode = UvoViewerState::kPlayback;
            loadModeSettings(m_currentMode);
        }
        // The menu has to fit the new picture before a stored option can be looked up in it.
        fillVideoOptions(info);
        restoreVideoOption(info);
    }
}

void UvoModeSettings::loadModeSettings(int mode)
{
    // The operation menu used below lives on a late page.
    if (mode == UvoViewerState::kEditToTape)
        buildHiddenPages();
    QSettings settings;
    if (mode == UvoViewerState::kEditToTape) {
        m_channelGroup->setPairingShown(false);
        m_channelGroup->setAllPaired(false);
        m_channelGroup->linkAll = false;
        // The menu signals only when its index changes. If the stored index is already shown, the
        // slot is called by hand, so the boxes, meters and viewer state are set in either case.
        const int index = storedIndex(settings, viewerSettingsKey(QStringLiteral("ett_operation_index")), m_operationType);
        if (index == m_operationType->currentIndex())
            ettOperationTypeChanged(index);
        else
            m_operationType->setCurrentIndex(index);
    } else if (mode == UvoViewerState::kPlayback) {
        m_channelGroup->setPairingShown(false);
        m_channelGroup->setAllPaired(false);
        m_channelGroup->setAllOnline(true);
        m_channelGroup->linkAll = true;
        // Only moves the menu: a change from code does not emit activated, so no option is stored
        // or sent here.
        m_videoOptions->setCurrentIndex(
            storedIndex(settings, viewerSettingsKey(QStringLiteral("play_video_options")), m_videoOptions));
    } else if (mode == UvoViewerState::kCapture) {
        m_channelGroup->setPairingShown(true);
        m_channelGroup->setAllOnline(true);
        m_channelGroup->linkAll = false;
        // Mode 0 in the key is capture, the one mode that reads pairing back. Channels without a
        // stored entry start paired.
        for (int i = 0; i < m_channelCount; ++i)
            m_channelGroup->setChannelPaired(i, storedSwitch(settings, pairedKey(0, i), true));
    }
    // Every mode has its own switches, and a channel without a stored one starts on. The call
    // after the loop then carries the result to where the mode needs it.
    for (int i = 0; i < m_channelCount; ++i)
        m_channelGroup->setChannelOn(i, storedSwitch(settings, onKey(mode, i), true));
    applyAudioMeters(mode);
}

// Each mode has its own target: edit-to-tape fills the arms in the viewer state, capture writes
// the settings at once, and playback sends a single audio switch.
void UvoModeSettings::applyAudioMeters(int mode)
{
    if (mode == UvoViewerState::kEditToTape) {
        if (!m_viewerState)
            return;
        for (int i = 0; i < m_channelCount; ++i)
            m_viewerState->editToTapeAudioArms[i] = m_channelGroup->isChannelOn(i) ? 1 : 0;
    } else if (mode == UvoViewerState::kCapture) {
        QSettings settings;
        for (int i = 0; i < m_channelCount; ++i) {
            settings.setValue(onKey(0, i), m_channelGroup->isChannelOn(i) ? 1 : 0);
            settings.setValue(pairedKey(0, i), m_channelGroup->isChannelPaired(i) ? 1 : 0);
        }
    } else if (mode == UvoViewerState::kPlayback) {
        if (!m_viewerState)
            return;
        RynDataFramework framework;
        // Query() comes before Set() on the same framework, and any result but 0 leaves the viewer
        // state as it was.
        if (m_viewerState->Query(&framework) != 0)
            return;
        // Playback has one switch for all audio, taken from channel 0; loadModeSettings() turns
        // linkAll on for this mode. Without channels the audio is sent as off.
        framework.SetType64(kKeyAudioOn, m_channelCount > 0 && m_channelGroup->isChannelOn(0) ? 1 : 0);
        m_viewerState->Set(&framework);
    }
}

// Uses the channel count in force, so entries for channels beyond it stay untouched. For capture
// the keys are the ones applyAudioMeters() writes.
void UvoModeSettings::saveModeSettings(int mode)
{
    QSettings settings;
    for (int i = 0; i < m_channelCount; ++i) {
        settings.setValue(onKey(mode, i), m_channelGroup->isChannelOn(i) ? 1 : 0);
        settings.setValue(pairedKey(mode, i), m_channelGroup->isChannelPaired(i) ? 1 : 0);
    }
    // The menu is null until the late pages are built, and then there is no choice to store.
    if (mode == UvoViewerState::kEditToTape && m_operationType)
        settings.setValue(viewerSettingsKey(QStringLiteral("ett_operation_index")), m_operationType->currentIndex());
}

void UvoModeSettings::audioMetersChanges()
{
    // A changed meter takes effect at once in the current mode, without waiting for the mode to be
    // saved.
    applyAudioMeters(m_currentMode);
}

// ---- edit-to-tape choices ----------------------------------------------------------------------

void UvoModeSettings::ettOperationTypeChanged(int index)
{
    // An assemble edit always records video; its preview still makes sense.
    const bool assemble = index == 1;
    // Runs for a user's choice and from loadModeSettings() alike. Assemble (index 1) locks the
    // video box and takes the channels offline; insert (index 0) gives both back.
    m_videoArm->setEnabled(!assemble);
    m_preview->setEnabled(true);
    m_channelGroup->setAllOnline(!assemble);
    if (m_viewerState)
        m_viewerState->editToTapeOperation = index;
}

void UvoModeSettings::ettVideoArmChanged(int state)
{
    if (m_viewerState)
        m_viewerState->editToTapeVideoArm = state != 0 ? 1 : 0;
}

void UvoModeSettings::ettPreviewChanged(int state)
{
    if (m_viewerState)
        m_viewerState->editToTapePreview = state != 0 ? 1 : 0;
}

// ---- playback video options --------------------------------------------------------------------

int UvoModeSettings::videoCategory(const UvoEditInfo &info)
{
    const uint32_t fourcc = info.videoFourcc();
    for (const char *code : kRateCapableFourccs) {
        // Packs the four letters with the first in the highest byte: "BGRA" becomes 0x42475241.
        // Case counts, so "R10g" and "r10g" are different codes. The casts to uint8_t keep a
        // negative char from filling the upper bits.
        const uint32_t c = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
        if (c == fourcc)
            return 3;
    }
    return 1;
}

void UvoModeSettings::fillVideoOptions(const UvoEditInfo &info)
{
    // videoOptionsMenuChanged() gets only an index and works out the category from this copy, so
    // it must describe the picture the menu was filled for.
    m_lastEditInfo = info;
    const int category = videoCategory(info);
    m_videoOptions->clear();
    for (const VideoOption &o : kVideoOptions) {
        // In category 1 the test for bit 1 is 1 & 2 = 0, which leaves "Auto" and "No Video".
        // Category 3 passes everything: two entries, the separator and eight rates.
        if (!(category & (1 << o.categoryBit)))
            continue;
        if (o.text)
            m_videoOptions->addItem(QString::fromLatin1(o.text), optionData(o.kind, o.value));
        else
            m_videoOptions->addSeparator();
    }
}

// Expects the menu to have been filled for the same info. In category 3 a stored kind 2 with value
// 9 selects "25.00 fps" at index 5.
void UvoModeSettings::restoreVideoOption(const UvoEditInfo &info)
{
    QSettings settings;
    const int category = videoCategory(info);
    int index = findOption(m_videoOptions, settings.value(optionKindKey(category), 1).toInt(),
                           settings.value(optionValueKey(category), 0).toInt());
    // Reached only when the stored pair is not in the menu, since missing keys read as 1 and 0,
    // which is "Auto". The choice for category 1 is tried next, then the first entry.
    if (index < 0)
        index = findOption(m_videoOptions, settings.value(optionKindKey(1), 1).toInt(),
                           settings.value(optionValueKey(1), 0).toInt());
    if (index < 0)
        index = 0;
    m_videoOptions->setCurrentIndex(index);
    // Setting the index does not emit activated, so the slot is called directly. This stores the
    // option under the current category, even one reached by fallback, and sends it to the viewer.
    videoOptionsMenuChanged(index);
}

void UvoModeSettings::videoOptionsMenuChanged(int state)
{
    const QVariantList data = m_videoOptions->itemData(state).toList();
    // A separator or an index outside the menu has no pair and changes nothing.
    if (data.size() < 2)
        return;
    const int kind = data.at(0).toInt();
    const int value = data.at(1).toInt();
    QSettings settings;
    const int category = videoCategory(m_lastEditInfo);
    // Stored before the viewer state is looked at, so the choice is kept even without a viewer or
    // when Query() fails.
    storeChangedSetting(settings, optionKindKey(category), kind);
    storeChangedSetting(settings, optionValueKey(category), value);
    if (!m_viewerState)
        return;
    RynDataFramework framework;
    if (m_viewerState->Query(&framework) != 0)
        return;
    framework.SetType64(kKeyDesktopDisplay, UvoPreferences::viewerDrawDesktop() ? 1 : 0);
    if (kind == 2) {
        // Choosing a frame rate also switches the video on, so it ends an earlier "No Video".
        framework.SetType64(kKeyOptionKind, 2);
        framework.SetType64(kKeyOptionValue, value);
        framework.SetType64(kKeyVideoOn, 1);
    } else {
        framework.SetType64(kKeyOptionKind, 1);
        // The value goes back to 0 so that no earlier frame rate stays behind. "Auto" and "No
        // Video" differ only in the next key: value 0 turns the video on, value 1 turns it off.
        framework.SetType64(kKeyOptionValue, 0);
        framework.SetType64(kKeyVideoOn, value == 1 ? 0 : 1);
    }
    m_viewerState->Set(&framework);
}
