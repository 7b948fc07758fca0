// The transport bar itself: its widgets and wiring, the 200 ms tick (record
// blink, play state, deck rate cache, enabling), the per-mode enabling of the
// controls from the viewer state's flag bytes, looping and its stored
// setting, and the framework options pushed after a device change.
#include "ingestdesk/viewer/UvoTransport.h"

#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoFrameSlider.h"
#include "ingestdesk/viewer/UvoShuttleControl.h"
#include "media/core/data/RynDataFramework.h"
#include "widgets/ZavPushButton.h"

#include <QHBoxLayout>
#include <QSettings>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

// The flag bytes of a mode slot in the viewer state record what the controls may do:
// updateTransportBasedOnDeckMode writes them from the deck, device and clip state, and
// applyFlagsToButtons copies them to the widgets. The tick repeats this for the current mode, so a
// change in the deck shows within about 200 ms without a signal. applyModeControls does the wider
// switch, with looping and the timeline or shuttle page, and needs the viewer state to be in that
// mode already. A loop choice goes to the flag, then the button, then the framework.
int32_t UvoTransport::s_blinkCounter = 0;

namespace {

constexpr int kTickMs = 200;
const char kLoopGroup[] = "viewer";
const char kLoopKey[] = "loop_playback";

// Flag bytes of a mode slot.
enum FlagByte {
    // The values are positions in a slot's transportFlags array, so renumbering one makes this
    // code read and write another control's byte.
    kLoopAllowed = 1, kSetIn = 2, kSetOut = 3, kGotoIn = 4, kBackward = 5, kStepBackward = 6, kPlayPause = 7,
    kStepForward = 8, kForward = 9, kGotoOut = 10, kTapeRecord = 12, kRecord = 13, kLogClip = 15,
    kNavA = 16, kNavB = 17, kShuttle = 20, kHandle = 21, kMarks = 22, kHasTimeline = 23, kLoopOn = 25,
};

} // namespace

// viewerState must not be null, as loadLoopSetting writes to it at once. The widgets are built
// before the timer starts because the tick uses them without checks. The loaded loop flag does not
// reach the loop button here; that happens when applyModeControls runs.
UvoTransport::UvoTransport(QWidget *parent, UvoViewerState *viewerState)
    : QFrame(parent), m_viewerState(viewerState)
{
    buildUi();
    loadLoopSetting();
    registerLive(true);
    m_tickTimer = new QTimer(this);
    connect(m_tickTimer, &QTimer::timeout, this, &UvoTransport::timerTick);
    m_tickTimer->start(kTickMs);
}

UvoTransport::~UvoTransport()
{
    registerLive(false);
}

ZavPushButton *UvoTransport::makeButton(const char *objectName, const char *tipKey, const char *tipText)
{
    auto *button = new ZavPushButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setFocusPolicy(Qt::NoFocus);
    button->setMaximumWidth(40);
    // A null tipKey leaves the button without a tool tip, and tipText is then ignored. Otherwise
    // tipText stands in when the string lookup comes back empty.
    if (tipKey) {
        QString tip = appString(QLatin1String(tipKey));
        if (tip.isEmpty())
            tip = QLatin1String(tipText);
        button->setToolTip(tip);
    }
    return button;
}

void UvoTransport::buildUi()
{
    setObjectName(QStringLiteral("transport"));
    setMaximumHeight(78);

    // Built from the transport down: its layouts first, then each part made
    // inside its final parent, in the order the layouts hold them (the order
    // the parts always joined the transport in). Under the application's
    // style sheet a part moved into another parent is restyled, and the two
    // sliders, which carry sheets of their own, are polished again with all
    // they hold; the time line, added to a page stack that had no parent
    // yet, was even shown as a window of its own for a moment.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 5, 5, 10);
    outer->setSpacing(0);
    m_pages = new QStackedLayout;
    outer->addLayout(m_pages);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    outer->addLayout(buttons);

    m_timeline = new UvoFrameSlider(this);
    m_timeline->setSingleStep(1);
    m_timeline->setPageStep(10);
    m_timeline->setOrientation(Qt::Horizontal);
    m_timeline->setContentsMargins(0, 0, 0, 0);
    m_timeline->setRange(0, 0);
    m_timeline->setValue(0);
    // Added first, so the timeline is page 0 and the shuttle page below is page 1.
    // applyModeControls selects them by these numbers, so the order of the two addWidget calls
    // matters.
    m_pages->addWidget(m_timeline);

    auto *shuttlePage = new QWidget(this);
    shuttlePage->setStyleSheet(QStringLiteral("QWidget {background: transparent;}"));
    shuttlePage->setContentsMargins(0, 0, 0, 0);
    auto *shuttleRow = new QHBoxLayout(shuttlePage);
    shuttleRow->setContentsMargins(0, 0, 0, 0);
    m_shuttle = new UvoShuttleControl(shuttlePage);
    shuttleRow->addWidget(m_shuttle, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    m_pages->addWidget(shuttlePage);

    m_loopButton = makeButton("loopButton", nullptr, nullptr);
    m_setInButton = makeButton("setInpointButton", nullptr, nullptr);
    m_setOutButton = makeButton("setOutpointButton", nullptr, nullptr);
    m_gotoInButton = makeButton("inpointButton", nullptr, nullptr);
    m_backwardButton = makeButton("backwardButton", nullptr, nullptr);
    m_stepBackwardButton = makeButton("stepBackwardButton", nullptr, nullptr);
    m_playPauseButton = makeButton("playPauseButton", nullptr, nullptr);
    m_stepForwardButton = makeButton("stepForwardButton", nullptr, nullptr);
    m_forwardButton = makeButton("forwardButton", nullptr, nullptr);
    m_gotoOutButton = makeButton("outpointButton", nullptr, nullptr);
    m_logClipButton = makeButton("logclipButton", "log_clip_button_tip", "Log clip");
    m_tapeRecordButton = makeButton("tapeRecordButton", "tape_record_button_tip", "Start tape capture");
    m_recordButton = makeButton("recordButton", "record_button_tip", "Start capture");
    m_loopButton->setCheckable(true);
    m_playPauseButton->setCheckable(true);

    // Keeps the button's normal icon before the blink ever replaces it, so that the tick can put
    // it back between blinks and after a capture.
    m_recordIcon = m_recordButton->icon();
    m_recordBlinkIcon = QIcon(QStringLiteral(":/zavapp/media/slate/record2-hover.png"));

    buttons->addWidget(m_loopButton);
    buttons->addWidget(m_setInButton);
    buttons->addWidget(m_setOutButton);
    // This stretch and the one after the go-to and play buttons share the spare width, keeping
    // that group between the mark buttons and the record buttons.
    buttons->addStretch();
    for (ZavPushButton *b : {m_gotoInButton, m_backwardButton, m_stepBackwardButton, m_playPauseButton,
                             m_stepForwardButton, m_forwardButton, m_gotoOutButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_logClipButton);
    buttons->addWidget(m_tapeRecordButton);
    buttons->addWidget(m_recordButton);

    connect(m_timeline, &UvoFrameSlider::jumpedToFrame, this, &UvoTransport::gotoFrame);
    connect(m_timeline, &QSlider::sliderPressed, this, &UvoTransport::startScrub);
    connect(m_timeline, &QSlider::sliderReleased, this, &UvoTransport::endScrub);
    connect(m_timeline, &UvoFrameSlider::inPointChanged, this, &UvoTransport::frameShuttleChangedInPoint);
    connect(m_timeline, &UvoFrameSlider::outPointChanged, this, &UvoTransport::frameShuttleChangedOutPoint);
    // Queued, so the speed command is handled from the event loop after the slider's mouse
    // handling has returned. The speeds of a quick drag still arrive in the order they were
    // emitted, with the stop from the release last.
    connect(m_shuttle, &UvoShuttleControl::speedChanged, this, &UvoTransport::deckShuttleChangedSpeed,
            Qt::QueuedConnection);

    // The lambda calls loop() with its default arguments, so a click flips the stored flag. The
    // checked value that clicked carries is not used; loop() sets the button from the flag itself.
    connect(m_loopButton, &QPushButton::clicked, this, [this] { loop(); });
    connect(m_setInButton, &QPushButton::clicked, this, &UvoTransport::markInPoint);
    connect(m_setOutButton, &QPushButton::clicked, this, &UvoTransport::markOutPoint);
    connect(m_gotoInButton, &QPushButton::clicked, this, &UvoTransport::gotoInPoint);
    connect(m_backwardButton, &QPushButton::clicked, this, &UvoTransport::back);
    connect(m_stepBackwardButton, &QPushButton::clicked, this, &UvoTransport::stepBack);
    connect(m_playPauseButton, &QPushButton::clicked, this, &UvoTransport::playPause);
    connect(m_stepForwardButton, &QPushButton::clicked, this, &UvoTransport::stepForward);
    connect(m_forwardButton, &QPushButton::clicked, this, &UvoTransport::forward);
    connect(m_gotoOutButton, &QPushButton::clicked, this, &UvoTransport::gotoOutPoint);
    connect(m_tapeRecordButton, &QPushButton::clicked, this, &UvoTransport::controlRecord);
    connect(m_recordButton, &QPushButton::clicked, this, &UvoTransport::crashRecord);
    connect(m_logClipButton, &QPushButton::clicked, this, &UvoTransport::logClip);
}

// ---- plain operations ---------------------------------------------------------------------------

int UvoTransport::currentFrame() const
{
    return m_timeline->value();
}

int UvoTransport::outPoint() const
{
    return m_timeline->outPoint();
}

bool UvoTransport::isLoopActive() const
{
    // Looping counts only if the current mode allows it and the button is checked. The button is
    // shared by the modes and can still be checked from an earlier one, so its state alone would
    // not be enough.
    const int mode = m_viewerState->mode();
    return m_viewerState->modeSlot(mode).transportFlags[kLoopAllowed] != 0 && m_loopButton->isChecked();
}

void UvoTransport::showFrame(int frame, bool exact)
{
    if (exact)
        m_timeline->setValue(frame);
    else
        m_timeline->setValueSparingly(frame);
}

void UvoTransport::saveFramePosition()
{
    m_viewerState->sliderValue = m_timeline->value();
}

int64_t UvoTransport::deckOffsetIfOnline() const
{
    // Returns -1 while the VTR is offline, whatever offset was stored last. The stored offset also
    // starts at -1, so a caller can get -1 from an online VTR until setDeckOffset has been called.
    return m_viewerState->vtrOnline.load() ? m_deckOffset.load() : -1;
}

void UvoTransport::setDeckOffset(int64_t offset)
{
    m_deckOffset.store(offset);
}

void UvoTransport::loadLoopSetting()
{
    const QString key = UvoPreferences::groupedKey(QLatin1String(kLoopGroup), QLatin1String(kLoopKey));
    // A missing key reads as off. The value goes to the playback slot whatever the current mode
    // is, so the loop flags of the other modes are neither loaded nor saved.
    const bool on = QSettings().value(key, false).toBool();
    m_viewerState->modeSlot(UvoViewerState::kPlayback).transportFlags[kLoopOn] = on ? 1 : 0;
}

void UvoTransport::saveLoopSetting()
{
    const QString key = UvoPreferences::groupedKey(QLatin1String(kLoopGroup), QLatin1String(kLoopKey));
    QSettings settings;
    settings.setValue(key, m_viewerState->modeSlot(UvoViewerState::kPlayback).transportFlags[kLoopOn] ? 1 : 0);
    // Writes the choice out at once instead of leaving it to a later automatic sync.
    settings.sync();
}

// ---- looping and mode controls ------------------------------------------------------------------

void UvoTransport::loop(bool forceValue, bool value)
{
    // Works on the viewer state's current mode. If that mode does not allow looping, nothing
    // changes, not even when forceValue is set, and the button keeps its checked state.
    UvoViewerState::ModeSlot &slot = m_viewerState->modeSlot(m_viewerState->mode());
    if (!slot.transportFlags[kLoopAllowed])
        return;
    RynDataFramework framework;
    m_viewerState->Query(&framework);
    // Without forceValue the flag is flipped: a stored 1 becomes 0, the button is unchecked and
    // kLoop is sent as 0. loop(true, true) stores 1 and sends -1 whatever the flag was before.
    const bool on = forceValue ? value : !slot.transportFlags[kLoopOn];
    slot.transportFlags[kLoopOn] = on ? 1 : 0;
    // setChecked does not emit clicked, so this cannot call loop() again.
    m_loopButton->setChecked(on);
    framework.SetType64(RynDataFramework::kLoop, on ? -1 : 0);
    m_viewerState->Set(&framework);
}

void UvoTransport::applyFlagsToButtons(int mode)
{
    const uint8_t *f = m_viewerState->modeSlot(mode).transportFlags;
    const struct {
        ZavPushButton *button;
        int flag;
    } rows[] = {
        {m_setInButton, kSetIn}, {m_setOutButton, kSetOut}, {m_gotoInButton, kGotoIn},
        {m_backwardButton, kBackward}, {m_stepBackwardButton, kStepBackward}, {m_playPauseButton, kPlayPause},
        {m_stepForwardButton, kStepForward}, {m_forwardButton, kForward}, {m_gotoOutButton, kGotoOut},
        {m_tapeRecordButton, kTapeRecord}, {m_recordButton, kRecord}, {m_logClipButton, kLogClip},
    };
    // The loop button has no row here because its enabling is handled by the callers. A button
    // added to the transport needs a row to follow its flag.
    for (const auto &row : rows)
        row.button->setEnabled(f[row.flag] != 0);
    m_shuttle->setEnabled(f[kShuttle] != 0);
}

void UvoTransport::applyModeControls(int mode)
{
    const uint8_t *f = m_viewerState->modeSlot(mode).transportFlags;
    m_loopButton->setEnabled(f[kLoopAllowed]);
    // loop() looks up the current mode itself and does not see the mode argument. If the viewer
    // state were still in another mode, this would write that mode's loop flag and send its
    // looping to the framework.
    loop(true, f[kLoopOn] != 0);
    applyFlagsToButtons(mode);
    m_timeline->setHandleVisible(f[kHandle] != 0);
    m_timeline->setMarksVisible(f[kMarks] != 0);
    if (f[kHasTimeline]) {
        m_pages->setCurrentIndex(0);
    } else {
        // Emptying the range before the shuttle page is shown makes currentFrame() return 0 in
        // modes without a timeline, instead of a frame left from the previous clip.
        m_timeline->setRange(0, 0);
        m_timeline->setValue(0);
        m_pages->setCurrentIndex(1);
    }
    resetDroppedFrames();
}

void UvoTransport::pushFrameworkSettings()
{
    RynDataFramework framework;
    m_viewerState->Query(&framework);
    framework.SetType64(RynDataFramework::kPreviewRate, UvoPreferences::viewerCanvasRate());
    framework.SetType64(RynDataFramework::kCaptionDisplay, UvoPreferences::enableClosedCaptioning() ? 1 : 0);
    framework.SetType64(RynDataFramework::kDesktopCaptions, UvoPreferences::viewerDrawDesktopCC() ? 1 : 0);
    // Marks and media limits come from the current mode's slot, so the mode has to be set before
    // this is called. Looping is taken from isLoopActive() and so depends on the button, not on
    // the kLoopOn byte.
    const UvoViewerState::ModeSlot &slot = m_viewerState->modeSlot(m_viewerState->mode());
    framework.SetType64(RynDataFramework::kMarkIn, slot.markIn);
    framework.SetType64(RynDataFramework::kMarkOut, slot.markOut);
    framework.SetType64(RynDataFramework::kMediaIn, slot.mediaIn);
    framework.SetType64(RynDataFramework::kMediaOut, slot.mediaOut);
    framework.SetType64(RynDataFramework::kLoop, isLoopActive() ? -1 : 0);
    m_viewerState->Set(&framework);
}

void UvoTransport::updateTransportBasedOnDeckMode(int viewerMode, bool deckOn, bool vtrOnline)
{
    // Rejects modes such as -1 before they are used to index a slot.
    if (viewerMode < 0 || viewerMode >= UvoViewerState::kModeCount)
        return;
    uint8_t *f = m_viewerState->modeSlot(viewerMode).transportFlags;
    auto setAll = [f](std::initializer_list<int> bytes, bool on) {
        for (int b : bytes)
            f[b] = on ? 1 : 0;
    };
    switch (viewerMode) {
    case UvoViewerState::kCapture:
        // The movement controls and tape record follow deckOn, while the marks follow vtrOnline.
        // The byte for logging a clip is not written in any mode here, so it keeps the value it
        // was given elsewhere.
        setAll({kBackward, kPlayPause, kStepBackward, kForward, kStepForward, kNavA, kNavB, kGotoIn, kGotoOut,
                kTapeRecord, kShuttle},
               deckOn);
        // Plain recording needs a capture device but no deck: with deckIndex-independent input
        // such as device 0 and deckOn false, record is enabled while tape record is not.
        f[kRecord] = m_viewerState->deviceIndex >= 0 ? 1 : 0;
        setAll({kSetIn, kSetOut}, vtrOnline);
        break;
    case UvoViewerState::kPlayback: {
        // Playback ignores both deck arguments; an empty clip path turns the movement and mark
        // controls off.
        const bool clip = !m_viewerState->modeSlot(viewerMode).path.isEmpty();
        setAll({kBackward, kPlayPause, kStepBackward, kForward, kStepForward, kGotoIn, kGotoOut, kNavA, kNavB,
                kShuttle, kSetIn, kSetOut},
               clip);
        setAll({kTapeRecord, kRecord}, false);
        // Looping stays available without a clip, so the choice can be made before one is opened.
        f[kLoopAllowed] = 1;
        break;
    }
    case UvoViewerState::kEditToTape:
        setAll({kBackward, kPlayPause, kStepBackward, kForward, kStepForward, kGotoIn, kGotoOut, kTapeRecord, kNavA,
                kNavB, kShuttle},
               deckOn);
        f[kRecord] = 0;
        // In edit to tape only the in point can be marked, and only while the VTR is online; the
        // out point button stays off.
        f[kSetIn] = vtrOnline ? 1 : 0;
        f[kSetOut] = 0;
        break;
    default: return;
    }
    applyFlagsToButtons(viewerMode);
    // applyFlagsToButtons leaves the loop button alone, so playback enables it here. In the other
    // modes it stays as applyModeControls left it.
    if (viewerMode == UvoViewerState::kPlayback)
        m_loopButton->setEnabled(true);
}

// ---- tick ----------------------------------------------------------------------------------------

void UvoTransport::timerTick()
{
    if (UvoDataSingleton::isCapturing()) {
        ++s_blinkCounter;
        // The counter is raised before the test, so ticks 1 and 2 show the blink icon, 3 to 5 the
        // normal one and 6 to 8 the blink icon again: about 600 ms each after the first. As the
        // counter is static, the tick of a second transport would also advance it and speed up the
        // blinking.
        m_recordButton->setIcon(s_blinkCounter % 6 < 3 ? m_recordBlinkIcon : m_recordIcon);
    } else {
        s_blinkCounter = 0;
        m_recordButton->setIcon(m_recordIcon);
    }
    // A click toggles this checkable button by itself, whether or not playback follows. The tick
    // brings it back to the real play state.
    m_playPauseButton->setChecked(isPlaying());
    const int rateCode = UvoPreferences::deckRateCode();
    const uint8_t drop = UvoPreferences::deckTimebaseIsDropFrame() ? 1 : 0;
    // A change in either preference stores both, so the cached rate code and drop-frame flag stay
    // a matching pair.
    if (rateCode != m_viewerState->deckRateCode || drop != m_viewerState->deckDropFrame) {
        m_viewerState->deckRateCode = rateCode;
        m_viewerState->deckDropFrame = drop;
    }
    // Runs on each tick even if nothing changed, so enabling one of these buttons directly lasts
    // only until the next tick; change the flag's source instead.
    updateTransportBasedOnDeckMode(m_viewerState->mode(), m_viewerState->deckOn.load() != 0,
                                   m_viewerState->vtrOnline.load() != 0);
}
