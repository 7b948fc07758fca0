// The dashboard's construction, its deck tick, the edit-info rules that set
// the time-code fields, and the rules that turn typed entries into edit-info
// changes and "go to" commands.
#include "ingestdesk/viewer/UvoDashboard.h"

#include "base/common/ZAVTimeCode.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/FrameworkRecordFill.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "widgets/UvoTimeCodeEdit.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataProtocolStatus.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPixmap>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

// timerTick pairs the disabled icon with OFFLINE, the plain one with LOCAL and the pressed one
// with REMOTE. The disabled icon is also the starting picture, before a tick has run.
const char kIconDisabled[] = ":/zavapp/media/slate/remote-disabled.png";
const char kIconLocal[] = ":/zavapp/media/slate/remote.png";
const char kIconRemote[] = ":/zavapp/media/slate/remote-pressed.png";

// The string table's text, or the built-in one when the shell's table lacks
// the entry (a missing key would otherwise show an empty field or tip).
QString tableText(const char *key, const char *fallback)
{
    const QString text = appString(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

QString emptyTimeCode(bool dropFrame)
{
    // The drop-frame form has a semicolon before the frames, the other a colon. Both built-in
    // texts are 11 characters long, which is the length copyTimeCodeText keeps.
    return dropFrame ? tableText("empty_dropframe", "00:00:00;00") : tableText("empty_nondropframe", "00:00:00:00");
}

// The viewer state keeps the texts in fixed 15-byte fields; at most 11
// characters fit a time code.
void copyTimeCodeText(char *target, const QString &text)
{
    const QByteArray bytes = text.toLatin1().left(11);
    // The zero fill comes first so that a short text leaves no tail of a longer one behind. With
    // at most 11 bytes copied into 15, at least four zeros remain and the field always ends in a
    // null.
    std::memset(target, 0, 15);
    std::memcpy(target, bytes.constData(), size_t(bytes.size()));
}

QString rateText(const ZAVTimeBase &timeBase, bool dropFrame)
{
    const float duration = float(timeBase.GetFrameDuration());
    // The rate is time scale over frame duration: 30000 over 1001 gives "29.97", followed by DF or
    // NDF. A zero duration, as an unset time base may have, gives 0.00 instead of a division by
    // zero.
    const float rate = duration != 0.0f ? float(timeBase.GetFrameTimeScale()) / duration : 0.0f;
    return QStringLiteral("%1 %2").arg(QString::number(double(rate), 'f', 2),
                                       dropFrame ? QStringLiteral("DF") : QStringLiteral("NDF"));
}

QVBoxLayout *column(int spacerHeight)
{
    // The box is made without a parent; the grid's addLayout takes it over, and the box in turn
    // owns its spacer. A column that is never added to a layout would leak.
    auto *box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addItem(new QSpacerItem(2, spacerHeight, QSizePolicy::Fixed, QSizePolicy::Fixed));
    return box;
}

} // namespace

UvoDashboard::UvoDashboard(QWidget *parent, UvoViewerState *viewerState)
    : QFrame(parent),
      m_viewerState(viewerState),
      m_durationLabel(new QLabel(QStringLiteral("DURATION"), this)),
      m_inLabel(new QLabel(QStringLiteral("IN"), this)),
      m_outLabel(new QLabel(QStringLiteral("OUT"), this)),
      m_deckLabel(new QLabel(QStringLiteral("REMOTE"), this)),
      m_durationField(new UvoTimeCodeEdit(this)),
      m_inField(new UvoTimeCodeEdit(this)),
      m_outField(new UvoTimeCodeEdit(this)),
      m_currentField(new UvoTimeCodeEdit(this)),
      m_deckIcon(new QLabel(this)),
      m_tickTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("timecode"));
    for (QLabel *label : {m_durationLabel, m_inLabel, m_outLabel})
        label->setObjectName(QStringLiteral("timecodeHeader"));
    m_deckLabel->setObjectName(QStringLiteral("timecodeHeaderRemote"));
    m_deckLabel->setAlignment(Qt::AlignCenter);
    for (UvoTimeCodeEdit *field : {m_durationField, m_inField, m_outField}) {
        field->setFixedWidth(100);
        field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // This is only the starting state. updateDashboardBasedOnDeckMode unlocks the duration in
    // capture, and updateEditInfo sets it again when a full edit info of kind 1 or 2 arrives.
    m_durationField->setReadOnly(true);
    m_currentField->setStyleSheet(QStringLiteral("color: grey;font: 22px;"));
    m_currentField->setMaximumWidth(155);
    m_deckIcon->setObjectName(QStringLiteral("remoteCheckbox"));
    m_deckIcon->setMinimumWidth(50);
    m_deckIcon->setMaximumWidth(50);
    m_deckIcon->setAlignment(Qt::AlignCenter);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    const Qt::Alignment labelAt = Qt::AlignTop | Qt::AlignHCenter;
    const Qt::Alignment fieldAt = Qt::AlignBottom | Qt::AlignHCenter;

    QVBoxLayout *c0 = column(2);
    c0->addWidget(m_durationLabel, 0, labelAt);
    c0->addWidget(m_durationField, 0, fieldAt);
    grid->addLayout(c0, 0, 0, Qt::AlignLeft);

    QVBoxLayout *c1 = column(2);
    c1->addWidget(m_inLabel, 0, labelAt);
    c1->addWidget(m_inField, 0, fieldAt);
    grid->addLayout(c1, 0, 1, Qt::AlignRight);

    QVBoxLayout *c2 = column(8);
    // This replaces the zero margins column() has set. With the taller spacer above, it places the
    // current position, which has no label over it, against the labelled fields beside it.
    c2->setContentsMargins(0, 0, 0, 4);
    c2->addWidget(m_currentField, 0, fieldAt);
    grid->addLayout(c2, 0, 2);

    QVBoxLayout *c3 = column(2);
    c3->addWidget(m_outLabel, 0, labelAt);
    c3->addWidget(m_outField, 0, fieldAt);
    grid->addLayout(c3, 0, 3, Qt::AlignLeft);

    QVBoxLayout *c4 = column(2);
    c4->addWidget(m_deckLabel, 0, labelAt);
    c4->addWidget(m_deckIcon, 0, fieldAt);
    grid->addLayout(c4, 0, 4, Qt::AlignRight);

    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(4, 1);

    // The starting texts are set before the connections below are made, so they do not run
    // updateTimecodeEdit and send out edit infos while the object is still being built.
    for (UvoTimeCodeEdit *field : {m_durationField, m_inField, m_outField, m_currentField})
        field->setText(emptyTimeCode(false));
    m_durationField->setToolTip(tableText("duration_lineedit_tip", "Calculated duration"));
    m_inField->setToolTip(tableText("inpoint_lineedit_tip", "Set in point"));
    m_outField->setToolTip(tableText("outpoint_lineedit_tip", "Set out point"));
    setDeckLabel(QStringLiteral("REMOTE"), QString::fromLatin1(kIconDisabled));

    // The current position field is left out on purpose of this loop's effect: its text changes
    // with playback and must not turn into a mark change. It acts on Return, through
    // timeCodeEditGiveUpFocus.
    for (UvoTimeCodeEdit *field : {m_durationField, m_inField, m_outField})
        connect(field, &QLineEdit::textChanged, this, &UvoDashboard::updateTimecodeEdit);
    for (UvoTimeCodeEdit *field : {m_inField, m_outField, m_currentField})
        connect(field, &QLineEdit::returnPressed, this, &UvoDashboard::timeCodeEditGiveUpFocus);
    connect(m_currentField, &UvoTimeCodeEdit::editingStarted, this, &UvoDashboard::timeCodeEditGotFocus);
    // The dashboard listens to its own signal, so setMode updates the fields here and informs
    // outside listeners with one emit. timerTick calls the slot directly and therefore does not
    // emit.
    connect(this, &UvoDashboard::updateControlsBasedOnDeckMode, this, &UvoDashboard::updateDashboardBasedOnDeckMode);
    connect(m_tickTimer, &QTimer::timeout, this, &UvoDashboard::timerTick);
    m_tickTimer->start(200);
}

UvoDashboard::~UvoDashboard()
{
    // Closing the widget takes the focus from a field, whose edit then
    // finishes and changes its text: no slot of this half-destroyed object
    // may run then.
    for (UvoTimeCodeEdit *field : {m_durationField, m_inField, m_outField, m_currentField})
        disconnect(field, nullptr, this, nullptr);
}

// ---- operations the viewer calls ---------------------------------------------------------------

void UvoDashboard::setMode(int mode)
{
    // Without a viewer state both bytes read as off, so edit to tape then locks its in field.
    const bool deckOn = m_viewerState && m_viewerState->deckOn.load() != 0;
    const bool online = m_viewerState && m_viewerState->vtrOnline.load() != 0;
    emit updateControlsBasedOnDeckMode(mode, deckOn, online);
}

void UvoDashboard::resetTimecodeFields(bool dropFrame)
{
    const QString empty = emptyTimeCode(dropFrame);
    // The values go too: a later change of rate redraws the fields from
    // them, and would bring back the last take's length at the new rate.
    for (UvoTimeCodeEdit *field : {m_inField, m_outField, m_durationField}) {
        // The value is set before the text, and setText fires textChanged, so updateTimecodeEdit
        // runs while the fields are being cleared one after another. The current position field is
        // not touched.
        field->setFrameValue(0);
        field->setText(empty);
    }
}

void UvoDashboard::showCapturedLength(int timecodeSource, int64_t frames)
{
    // The field holds an int, so the 64-bit count is limited first: 3000000000 frames become
    // 2147483647 and do not wrap to a negative length.
    const int64_t bounded = qBound<int64_t>(INT32_MIN, frames, INT32_MAX);
    m_durationField->setFrameValue(int(bounded));
    // A clip's duration may have a lower bound of 1, left by updateEditInfo. A capture that has
    // just begun has length 0, so the bound is lowered before the text is redrawn.
    m_durationField->setMinimumFrame(0);
    m_durationField->setDisplayMode(timecodeSource == 1 ? 1 : 0, true);
    m_durationField->refreshText(true);
}

void UvoDashboard::setTimecodeDisplay(int timecodeSource)
{
    for (UvoTimeCodeEdit *field : {m_durationField, m_inField, m_outField, m_currentField})
        field->setDisplayMode(timecodeSource == 1 ? 1 : 0, true);
}

ZAVTimeBase UvoDashboard::currentTimecodeTimeBase() const
{
    return m_currentField->timeBase();
}

void UvoDashboard::queryDeckTimeBase(UvoViewerState *viewerState, ZAVTimeBase *timeBase, bool *dropFrame,
                                     bool *rateNotKnown)
{
    if (!viewerState)
        return;
    bool unknown = false;
    RynDataDevice device;
    // Query returns 0 on success here and throughout the dashboard. Without a device the settings
    // are filled from the preferences alone, and the null pointer tells the helper so.
    const bool haveDevice = viewerState->Query(&device) == 0;
    RynDataProtocolSetting settings;
    fillDeckSettingsFromPreferences(&settings, haveDevice ? &device : nullptr, &unknown);
    // Asking for the deck's rate also writes: the settings are set on the viewer state first and
    // then read back, so that the answer is what the protocol holds after taking them. Callers
    // must expect this side effect, publishRates and timeCodeEditGiveUpFocus among them.
    viewerState->Set(&settings);
    RynDataProtocolSetting back;
    // Without a deck protocol there is nothing to read back: the
    // preferences' own answer stands.
    RynDataProtocolSetting *answer = viewerState->Query(&back) == 0 ? &back : &settings;
    ZAVTimeBase rate;
    answer->QueryTypeTimeBase(RynDataProtocolSetting::kDeckRate, &rate);
    // Each output pointer may be null when the caller has no use for that value.
    if (timeBase)
        *timeBase = rate;
    if (dropFrame)
        *dropFrame = answer->Get64(RynDataProtocolSetting::kDeckFlag) != 0;
    if (rateNotKnown)
        *rateNotKnown = unknown;
}

// ---- deck state --------------------------------------------------------------------------------

void UvoDashboard::setDeckStatus(QString text, int status)
{
    // Text and status are stored under one lock because timerTick judges them together; a new
    // status read with an old text could show the wrong deck state.
    QMutexLocker hold(&m_deckLock);
    m_deckText = text;
    m_deckStatus = status;
}

void UvoDashboard::setDeckLabel(const QString &text, const QString &iconPath)
{
    m_deckLabel->setText(text);
    // A pixmap does not remember where it came from, so the path is kept beside it for
    // deckIconPath().
    m_deckIconPath = iconPath;
    m_deckIcon->setPixmap(QPixmap(iconPath));
}

void UvoDashboard::timerTick()
{
    // A running capture owns the deck; its state is not to flicker meanwhile.
    if (UvoDataSingleton::isCapturing() || UvoDataSingleton::isDeckCaptureActive())
        return;
    QString text;
    int status = 0;
    {
        // The pair is copied and the lock dropped at once, so the poller's thread does not wait
        // while labels and pixmaps are changed. Widgets are touched only after this, on the tick's
        // side.
        QMutexLocker hold(&m_deckLock);
        text = m_deckText;
        status = m_deckStatus;
    }
    const int mode = m_viewerState ? m_viewerState->mode() : 0;
    // The text's presence decides between LOCAL and REMOTE as much as the
    // status does: a tick before the poller's first report (status 0, no
    // text) must not keep a deck in remote shown as LOCAL.
    const bool hasText = !text.isEmpty();
    // Labels, icon and deck bytes are rewritten only when status, mode or the presence of text has
    // changed. The shown status and mode start at -1 while the stored status starts at 0, so the
    // first tick that gets this far fills them in.
    if (status != m_shownStatus || mode != m_shownMode || hasText != m_shownHasText) {
        uint8_t online = 1, deckOn = 0;
        // Status 3 wins over the rest. Another non-zero status, or a missing text, means LOCAL
        // with deckOn 0; status 0 with a text means REMOTE. For example, status 0 with a text
        // gives deckOn 1 in capture but 0 in playback, though the label reads REMOTE in both.
        if (status == 3) {
            setDeckLabel(QStringLiteral("OFFLINE"), QString::fromLatin1(kIconDisabled));
            online = 0;
        } else if (status != 0 || !hasText) {
            setDeckLabel(QStringLiteral("LOCAL"), QString::fromLatin1(kIconLocal));
        } else {
            setDeckLabel(QStringLiteral("REMOTE"), QString::fromLatin1(kIconRemote));
            // Playback never drives the deck.
            deckOn = mode == UvoViewerState::kPlayback ? 0 : 1;
        }
        if (m_viewerState) {
            m_viewerState->vtrOnline = online;
            m_viewerState->deckOn = deckOn;
        }
        m_shownStatus = status;
        m_shownMode = mode;
        m_shownHasText = hasText;
    }
    const bool deckOn = m_viewerState && m_viewerState->deckOn.load() != 0;
    const bool online = m_viewerState && m_viewerState->vtrOnline.load() != 0;
    // This runs on each tick that is not held back by a capture, even when nothing changed. It
    // puts back read-only states that updateEditInfo has set meanwhile: an in field unlocked there
    // is locked again within 200 ms if edit to tape has no deck online.
    updateDashboardBasedOnDeckMode(mode, deckOn, online);
}

void UvoDashboard::updateDashboardBasedOnDeckMode(int viewerMode, bool deckOn, bool vtrOnline)
{
    Q_UNUSED(deckOn);
    // Only capture and edit to tape are handled; in playback the fields and flags stay as they
    // were. Capture unlocks its three fields whether or not a deck is online, while edit to tape
    // ties the in field and two flags to the deck.
    if (viewerMode == UvoViewerState::kCapture) {
        if (m_viewerState) {
            uint8_t *flags = m_viewerState->modeSlot(UvoViewerState::kCapture).transportFlags;
            flags[16] = flags[17] = flags[18] = 1;
        }
        for (UvoTimeCodeEdit *field : {m_inField, m_outField, m_durationField})
            field->setReadOnly(false);
    } else if (viewerMode == UvoViewerState::kEditToTape) {
        if (m_viewerState) {
            uint8_t *flags = m_viewerState->modeSlot(UvoViewerState::kEditToTape).transportFlags;
            flags[16] = flags[17] = vtrOnline ? 1 : 0;
        }
        m_inField->setReadOnly(!vtrOnline);
    }
}

// ---- edit-info changes from the viewer ---------------------------------------------------------

void UvoDashboard::refresh(UvoTimeCodeEdit *field, Refresh when)
{
    // A field being typed in keeps its text, since a redraw would overwrite the half-typed entry.
    // Its frame value has already been set by the caller, so only the display lags behind.
    if (when == kUnlessFocused && field->hasFocus())
        return;
    field->refreshText(true);
}

void UvoDashboard::takeRate(UvoTimeCodeEdit *field, const UvoEditInfo &info, bool onlyWhenDifferent)
{
    // The redraw below ignores focus, unlike refresh(). Kind 7 therefore asks for it only when
    // rate or drop-frame flag differ, or each position change would wipe out an entry being typed.
    const bool differs = field->timeBase() != info.timeBase() || field->isDropFrame() != info.isDropFrame();
    if (onlyWhenDifferent && !differs)
        return;
    field->setTimeBase(info.timeBase());
    field->setDropFrame(info.isDropFrame());
    field->updatePlaceholder();
    field->refreshText(true);
}

void UvoDashboard::updateEditInfo(UvoEditInfo info)
{
    RynDataFramework framework;
    const bool haveFramework = m_viewerState && m_viewerState->Query(&framework) == 0;
    bool setBack = false;
    // The duration's upper bound follows the out field's; an unbounded out
    // field leaves the duration unbounded too.
    auto durationMaximum = [this](int64_t markIn) {
        const int outMax = m_outField->maximumFrame();
        return outMax == -1 ? -1 : int(outMax - markIn);
    };

    // The kind says which part of the info counts: 3 the in mark, 4 the out mark, 5 an in mark
    // that carries the range along, 6 both marks, 7 the position, 8 the rate, and 1 or 2 the whole
    // clip. Other kinds, such as the 0 updateTimecodeEdit can send, change no field.
    switch (info.changeKind()) {
    case 3: {
        const int m = int(info.markIn());
        // The in mark becomes the out field's lower bound, so that the out point cannot be set
        // before it. Kind 4 does the reverse with the in field's upper bound.
        m_outField->setMinimumFrame(m);
        m_durationField->setMaximumFrame(durationMaximum(m));
        // Both marks belong to the range, hence the 1: in 100 and out 149 make a duration of 50.
        m_durationField->setFrameValue(m_outField->frameValue() - m + 1);
        refresh(m_durationField, kUnlessFocused);
        m_inField->setFrameValue(m);
        refresh(m_inField, kUnlessFocused);
        framework.SetType64(RynDataFramework::kMarkIn, m);
        setBack = true;
        break;
    }
    case 4: {
        const int m = int(info.markOut());
        m_inField->setMaximumFrame(m);
        m_outField->setFrameValue(m);
        refresh(m_outField, kUnlessFocused);
        m_durationField->setFrameValue(m - m_inField->frameValue() + 1);
        refresh(m_durationField, kUnlessFocused);
        framework.SetType64(RynDataFramework::kMarkOut, m);
        setBack = true;
        break;
    }
    case 5: {
        const int m = int(info.markIn());
        int d = m_durationField->frameValue();
        // A range of no length has no last frame; with d at 0 the out point would land one frame
        // before the in point. It is raised to 1, and the field redrawn at once even if it has the
        // focus.
        if (d == 0) {
            d = 1;
            m_durationField->setFrameValue(d);
            m_durationField->refreshText(true);
        }
        // The length is kept and the out point follows: in 200 with duration 50 gives out 249.
        // Both bounds move along with the marks, as the old ones belong to the range's former
        // place.
        const int o = m + d - 1;
        m_outField->setMinimumFrame(m);
        m_outField->setFrameValue(o);
        m_inField->setMaximumFrame(o);
        m_inField->setFrameValue(m);
        m_durationField->setMaximumFrame(durationMaximum(m));
        refresh(m_outField, kUnlessFocused);
        refresh(m_inField, kUnlessFocused);
        framework.SetType64(RynDataFramework::kMarkIn, m);
        framework.SetType64(RynDataFramework::kMarkOut, o);
        setBack = true;
        break;
    }
    case 6: {
        const int m = int(info.markIn());
        const int o = int(info.markOut());
        // Both marks change here, so both fields' bounds are renewed from the info itself and not
        // from what the other field last held.
        m_inField->setMaximumFrame(o);
        m_inField->setFrameValue(m);
        m_outField->setMinimumFrame(m);
        m_outField->setFrameValue(o);
        m_durationField->setMaximumFrame(durationMaximum(m));
        m_durationField->setFrameValue(o - m + 1);
        refresh(m_inField, kUnlessFocused);
        refresh(m_outField, kUnlessFocused);
        refresh(m_durationField, kUnlessFocused);
        framework.SetType64(RynDataFramework::kMarkIn, m);
        framework.SetType64(RynDataFramework::kMarkOut, o);
        setBack = true;
        break;
    }
    case 7:
        for (UvoTimeCodeEdit *field : {m_inField, m_outField, m_durationField})
            takeRate(field, info, true);
        // The position only follows what the viewer reports, so this kind leaves setBack false and
        // writes nothing to the framework record.
        m_currentField->setFrameValue(int(info.currentFrame()));
        m_currentField->setTimeBase(info.timeBase());
        m_currentField->setDropFrame(info.isDropFrame());
        refresh(m_currentField, kUnlessFocused);
        break;
    case 8:
        // The rate is applied without comparing, which also redraws a field that has the focus.
        for (UvoTimeCodeEdit *field : {m_inField, m_outField, m_durationField})
            takeRate(field, info, false);
        break;
    case 1:
    case 2: {
        // The bounds nest: the in field runs from the clip's start to the out mark, the out field
        // from the in mark to the clip's end. The current position may go anywhere in the clip,
        // outside the marks too.
        m_inField->setMinimumFrame(int(info.mediaIn()));
        m_inField->setMaximumFrame(int(info.markOut()));
        m_inField->setFrameValue(int(info.markIn()));
        m_outField->setMinimumFrame(int(info.markIn()));
        m_outField->setMaximumFrame(int(info.mediaOut()));
        m_outField->setFrameValue(int(info.markOut()));
        // Without a clip nothing lasts: playback and edit to tape before a
        // clip is loaded, and capture before anything is recorded (its
        // marks are cleared to 0 and 0, one frame apart by the marks' count).
        const bool noClip = info.path().empty();
        m_durationField->setMinimumFrame(info.path().empty() ? 0 : 1);
        m_durationField->setMaximumFrame(int(info.mediaDuration()));
        m_durationField->setFrameValue(noClip ? 0 : int(info.markDuration()));
        m_currentField->setMinimumFrame(int(info.mediaIn()));
        m_currentField->setMaximumFrame(int(info.mediaOut()));
        m_currentField->setFrameValue(int(info.currentFrame()));
        // Rates come after values and bounds, and the forced redraw in takeRate shows them all at
        // the new rate, focused field included.
        for (UvoTimeCodeEdit *field : {m_inField, m_outField, m_durationField, m_currentField})
            takeRate(field, info, false);
        // Edit to tape records the whole clip from a typed tape in point.
        const bool editToTape = info.mode() == UvoViewerState::kEditToTape;
        for (UvoTimeCodeEdit *field : {m_outField, m_durationField, m_currentField}) {
            field->setReadOnly(editToTape);
            field->setJogEnabled(!editToTape);
        }
        // The in field stays open in each mode, as it is the one entry edit to tape takes. In that
        // mode the next tick may lock it again if the deck is offline.
        m_inField->setReadOnly(false);
        m_inField->setJogEnabled(true);
        const bool playback = info.mode() == UvoViewerState::kPlayback;
        m_inLabel->setText(playback ? QStringLiteral("IN") : QStringLiteral("VTR IN"));
        m_outLabel->setText(playback ? QStringLiteral("OUT") : QStringLiteral("VTR OUT"));
        framework.SetType64(RynDataFramework::kPreviewRate, UvoPreferences::viewerCanvasRate());
        framework.SetType64(RynDataFramework::kCaptionDisplay, UvoPreferences::enableClosedCaptioning() ? 1 : 0);
        framework.SetType64(RynDataFramework::kDesktopCaptions, UvoPreferences::viewerDrawDesktopCC() ? 1 : 0);
        framework.SetType64(RynDataFramework::kMarkIn, info.markIn());
        framework.SetType64(RynDataFramework::kMarkOut, info.markOut());
        framework.SetType64(RynDataFramework::kMediaIn, info.mediaIn());
        framework.SetType64(RynDataFramework::kMediaOut, info.mediaOut());
        setBack = true;
        break;
    }
    default:
        break;
    }
    // A failed Query left defaults in the record; setting those back would
    // undo the engine's real options.
    if (setBack && haveFramework)
        m_viewerState->Set(&framework);
    // The texts are copied for every kind, after the fields have settled, so the viewer state
    // holds what the strip shows, including an entry still being typed.
    copyTextsToViewerState();
}

void UvoDashboard::copyTextsToViewerState()
{
    if (!m_viewerState)
        return;
    // Slots 0 to 2 hold in, out and duration. Slot 3, the current position, is written by
    // currentTimecodeEdit instead.
    copyTimeCodeText(m_viewerState->timecodeTexts[0], m_inField->text());
    copyTimeCodeText(m_viewerState->timecodeTexts[1], m_outField->text());
    copyTimeCodeText(m_viewerState->timecodeTexts[2], m_durationField->text());
}

// ---- typed entries -----------------------------------------------------------------------------

QWidget *UvoDashboard::focusedChild() const
{
    return focusWidget();
}

void UvoDashboard::publishRates()
{
    // Without a clip there is no clip rate to show (not a made-up one).
    QString clipText;
    RynDataMedia media;
    if (m_viewerState && m_viewerState->hasCurrentClip() && m_viewerState->Query(&media) == 0)
        clipText = rateText(media.GetTimeBase(RynDataMedia::kFrameRate), media.Get64(RynDataMedia::kDropFrame) != 0);
    ZAVTimeBase deckRate;
    bool deckDropFrame = false, unknown = false;
    // Without a viewer state this call writes nothing, and the rate and flag set up above are what
    // gets sent.
    queryDeckTimeBase(m_viewerState, &deckRate, &deckDropFrame, &unknown);
    emit newClipRateText(clipText);
    emit newDeckRateText(rateText(deckRate, deckDropFrame));
}

void UvoDashboard::updateTimecodeEdit(QString text)
{
    Q_UNUSED(text);
    // One slot serves three fields, so the focus tells which of them was typed in. In playback and
    // capture a change made by the program, with none of them focused, leaves the kind at 0, which
    // updateEditInfo treats as no change of marks.
    QWidget *f = focusedChild();
    const int i = m_inField->framesFromText(m_inField->text());
    const int o = m_outField->framesFromText(m_outField->text());
    const int d = m_durationField->framesFromText(m_durationField->text());
    const int mode = m_viewerState ? m_viewerState->mode() : UvoViewerState::kCapture;
    int kind = 0;
    int64_t value = 0;
    if (mode == UvoViewerState::kPlayback) {
        if (f == m_inField) {
            kind = 3;
            value = m_inField->clampFrame(i);
        } else if (f == m_outField) {
            kind = 4;
            value = m_outField->clampFrame(o);
        } else if (f == m_durationField) {
            kind = 4;
            // A typed duration is sent as an out mark, counted from the in point with both ends
            // included: in 100 and duration 50 give 149, from which kind 4 works out 50 again. A
            // duration of 0 stays on the in point and is not moved before it.
            value = int64_t(i) + m_durationField->clampFrame(d);
            if (value > i)
                value -= 1;
        }
    } else if (mode == UvoViewerState::kEditToTape) {
        // Only the tape in point counts here, so whichever field changed, the in field's frame is
        // sent and the range moves with it at its present length.
        publishRates();
        kind = 5;
        value = i;
    } else {
        if (f == m_inField) {
            // An in point past the out point moves the whole range.
            if (o < i) {
                // With out at 149 and duration 50, an in point of 200 is no longer refused or
                // clamped to the old out point; updateEditInfo's kind 5 then puts the out point at
                // 249.
                kind = 5;
                value = i;
            } else {
                kind = 3;
                value = m_inField->clampFrame(i);
            }
        } else if (f == m_outField) {
            kind = 4;
            value = m_outField->clampFrame(o);
        } else if (f == m_durationField) {
            kind = 4;
            value = int64_t(i) + m_durationField->clampFrame(d);
            // The last frame is one less than in plus duration, as in playback, but the check is
            // against 0: in 0 and duration 0 give 0 and not -1.
            if (value > 0)
                value -= 1;
        }
    }
    UvoEditInfo info(1, kind, value, 0);
    // A held mouse button means the value is still being dragged, so the change is marked as
    // passing; a change from the keyboard is sent as final.
    info.setTransient(QApplication::mouseButtons() != Qt::NoButton);
    emit setEditInfo(info);
}

void UvoDashboard::writeGoTo(int64_t frame)
{
    if (!m_viewerState)
        return;
    // The seek counts from the start, so the frame is an absolute position and not a step from the
    // present one.
    RynDataControl goTo(RynDataControl::kCommand, RynDataControl::kSeekFromStart, RynDataControl::kArgument, frame);
    m_viewerState->Write(&goTo);
}

void UvoDashboard::currentTimecodeEdit(QString text)
{
    // The frame is read from the field, while the argument only supplies the text stored in slot 3
    // below.
    int64_t frame = m_currentField->framesFromText(m_currentField->text());
    if (m_viewerState) {
        RynDataProtocolStatus status;
        if (m_viewerState->Query(&status) == 0) {
            ZAVTimeBase deckRate;
            status.QueryTypeTimeBase(RynDataProtocolStatus::kDeckRate, &deckRate);
            // The cast drops the fraction, so 29.97 counts as 29 and passes the test for 30 or
            // less. With a mode rate of 59.94, a typed frame 120 becomes 60, and 121 does too. If
            // the status query fails, the frame goes out unhalved.
            const int deckFps = int(deckRate.GetFramesPerSecond());
            const float modeFps = m_viewerState->modeSlot(m_viewerState->mode()).timeBase.GetFramesPerSecond();
            // A deck at half the clip's rate counts every second frame.
            if (deckFps <= 30 && modeFps > 30.0f)
                frame /= 2;
        }
    }
    writeGoTo(frame);
    if (m_viewerState)
        copyTimeCodeText(m_viewerState->timecodeTexts[3], text);
}

void UvoDashboard::timeCodeEditGotFocus()
{
    // Only playback asks for a stop, so that the position holds still while a new one is typed.
    // The signal leaves the stopping itself to the viewer.
    if (focusedChild() == m_currentField && m_viewerState && m_viewerState->mode() == UvoViewerState::kPlayback)
        emit requestStop(QStringLiteral("In playback and current tc got focus"));
}

void UvoDashboard::timeCodeEditGiveUpFocus()
{
    // The field is remembered before its focus is cleared, because afterwards focusedChild() could
    // no longer tell which one Return was pressed in.
    QWidget *f = focusedChild();
    if (!f)
        return;
    f->clearFocus();
    emit giveUpFocus();
    // In and out points have already been sent by updateTimecodeEdit as they were typed, so Return
    // merely leaves those fields. Only the current position still has a command to send.
    if (f != m_currentField)
        return;
    const QByteArray text = m_currentField->text().toLatin1();
    const int mode = m_viewerState ? m_viewerState->mode() : -1;
    ZAVTimeCode timeCode;
    // The same text means different frames at different rates: "01:00:00:00" is frame 90000 at 25
    // and 108000 at 30 without drop-frame. Capture and edit to tape address the tape and so use
    // the deck's rate; playback uses the rate the field took from the clip.
    if (mode == UvoViewerState::kCapture || mode == UvoViewerState::kEditToTape) {
        ZAVTimeBase deckRate;
        bool dropFrame = false, unknown = false;
        queryDeckTimeBase(m_viewerState, &deckRate, &dropFrame, &unknown);
        timeCode.Set(text.constData(), deckRate, dropFrame);
    } else if (mode == UvoViewerState::kPlayback) {
        timeCode.Set(text.constData(), m_currentField->timeBase(), m_currentField->isDropFrame());
    }
    writeGoTo(timeCode.GetFrame());
}
