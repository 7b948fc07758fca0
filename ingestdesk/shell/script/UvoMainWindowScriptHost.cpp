// The main window's answers to the scripting commands (see the header).
#include "ingestdesk/shell/script/UvoMainWindowScriptHost.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/EngineCapture.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/shell/UvoMainWindow.h"
#include "ingestdesk/shell/script/ScriptingServerControl.h"
#include "media/devices/RynDeviceFactory.h"
#include "widgets/ZavSegmentControl.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QPointer>

#include <type_traits>

#include "ingestdesk/capture/preferences/UvoPreferencesUi.h"
#include "ingestdesk/bin/capture/UvoCaptureSetup.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "ingestdesk/viewer/UvoViewer.h"
#include "media/core/data/RynDataFrameworkStatus.h"

#include <QLineEdit>

namespace {

// The preferences dialog where this build has one (it is made on first use,
// without a parent, as the commands expect).
template <typename P, typename = void>
struct HasDialog : std::false_type {};
// Chosen only when P::instance(nullptr) compiles and converts to a QWidget pointer; otherwise the
// substitution fails quietly and the false primary above stands. The expression sits inside
// decltype, so the test itself never runs it and makes no dialog.
template <typename P>
struct HasDialog<P, std::void_t<decltype(static_cast<QWidget *>(P::instance(nullptr)))>> : std::true_type {};

template <typename P>
QWidget *preferencesDialog()
{
    // The branch not taken is dropped at compile time because the condition depends on P. A plain
    // if would still have to compile P::instance in a build whose P has none.
    if constexpr (HasDialog<P>::value)
        return P::instance(nullptr);
    else
        return nullptr;
}

template <typename P, typename = void>
struct HasScriptingPage : std::false_type {};
// The whole chain must compile: instance, ui() and a scriptingPage member that is a widget. A
// preferences class that has a dialog but no such page therefore falls back to false, and
// scriptingPage() returns null.
template <typename P>
struct HasScriptingPage<P, std::void_t<decltype(static_cast<QWidget *>(P::instance(nullptr)->ui()->scriptingPage))>>
    : std::true_type {};

template <typename P>
QWidget *scriptingPage()
{
    if constexpr (HasScriptingPage<P>::value)
        return P::instance(nullptr)->ui()->scriptingPage;
    else
        return nullptr;
}

} // namespace

// Gives each window one host. The constructor makes the host a child of the window, so a later
// call finds it there, and the window deletes it along with its other children.
UvoMainWindowScriptHost *UvoMainWindowScriptHost::of(UvoMainWindow *window)
{
    // The empty name matches a child of any name, so the type alone decides. Only direct children
    // are searched, which keeps a host deeper in the widget tree from being taken for this
    // window's own.
    auto *host = window->findChild<UvoMainWindowScriptHost *>(QString(), Qt::FindDirectChildrenOnly);
    return host ? host : new UvoMainWindowScriptHost(window);
}

UvoMainWindowScriptHost::UvoMainWindowScriptHost(UvoMainWindow *window) : QObject(window), m_window(window) {}

QWidget *UvoMainWindowScriptHost::scriptMainWindow()
{
    return m_window;
}

// Null in a build whose preferences class offers no dialog, so the caller has to test the result.
QWidget *UvoMainWindowScriptHost::scriptPreferencesDialog()
{
    return preferencesDialog<UvoPreferences>();
}

int UvoMainWindowScriptHost::deviceIndex()
{
    return m_window->deviceIndex();
}

int UvoMainWindowScriptHost::deviceCount()
{
    return int(RynDeviceFactory::GetDeviceCount());
}

void UvoMainWindowScriptHost::selectDevice(int index)
{
    // As if the user had picked that device from the Device menu.
    QAction action(UvoMainWindow::deviceDisplayName(index), nullptr);
    // The index travels as the action's data, and the text is only its label. The action lives on
    // the stack and is gone when this method returns, so the call below must not leave anything
    // holding on to it.
    action.setData(index);
    m_window->selectDeviceAction(&action);
}

void UvoMainWindowScriptHost::quit()
{
    // Goes through the window's close event, as a close by the user does, so whatever the window
    // does on closing also happens for a script.
    m_window->close();
}

bool UvoMainWindowScriptHost::isCapturing()
{
    return UvoDataSingleton::isCapturing();
}

bool UvoMainWindowScriptHost::hasBin()
{
    return m_window->bin() != nullptr;
}

// An empty list stands both for a bin without items and for no bin at all; hasBin() tells the two
// apart.
QStringList UvoMainWindowScriptHost::binItems()
{
    return m_window->bin() ? m_window->bin()->binItems() : QStringList();
}

// Without a bin the paths are dropped and the caller gets no sign of it, so hasBin() is the test
// to make beforehand.
void UvoMainWindowScriptHost::addBinFiles(const QStringList &paths)
{
    if (m_window->bin())
        m_window->bin()->addItemsWithPaths(&paths);
}

bool UvoMainWindowScriptHost::isBinVisible()
{
    return m_window->isBinVisible();
}

void UvoMainWindowScriptHost::setBinVisible(bool visible)
{
    m_window->setBinVisible(visible);
}

void UvoMainWindowScriptHost::setViewerMode(int mode)
{
    // The window's own reaction to a mode chosen on its segment control.
    QMetaObject::invokeMethod(m_window, "viewerModeSegmentChanged", Qt::DirectConnection, Q_ARG(int, mode));
}

// Moves the segment control when the window has one, so that the control shows the choice. Without
// one the segment number is passed on as the mode, which works only as long as segments and modes
// are numbered alike.
void UvoMainWindowScriptHost::setModeSegment(int segment)
{
    if (ZavSegmentControl *control = m_window->modeControl())
        control->setCurrentSegment(segment);
    else
        setViewerMode(segment);
}

void UvoMainWindowScriptHost::setViewerSettingsVisible(bool visible)
{
    emit m_window->setViewerSettingsVisible(visible);
}

QString UvoMainWindowScriptHost::captureFolder()
{
    return UvoPreferences::capturePath();
}

// On false neither output has been written, so the caller must not read them. That is the answer
// without a viewer, without a viewer state, or when the current engine is not a capture engine.
bool UvoMainWindowScriptHost::captureDrops(qint64 *dropped, QString *firstLostTimeCode)
{
    UvoViewer *viewer = m_window->viewer();
    // dynamic_cast gives null for a null engine as well as for one of another kind, so the single
    // test below covers both.
    auto *engine = viewer && viewer->viewerState() ? dynamic_cast<EngineCapture *>(viewer->viewerState()->engine())
                                                   : nullptr;
    if (!engine)
        return false;
    const EngineCapture::Losses losses = engine->losses();
    *dropped = losses.dropped;
    *firstLostTimeCode = QString::fromStdString(losses.firstLostText);
    return true;
}

bool UvoMainWindowScriptHost::hasViewer() { return m_window->viewer() != nullptr; }
// Without a viewer the mode the window itself holds is the answer.
int UvoMainWindowScriptHost::viewerMode() { return hasViewer() ? m_window->viewer()->mode() : m_window->viewerMode(); }
bool UvoMainWindowScriptHost::viewerSettingsVisible() { return hasViewer() && m_window->viewer()->viewerSettingsVisible(); }
// The answer is a text for the caller; with no viewer it is the reason nothing was loaded.
QString UvoMainWindowScriptHost::loadFile(const QString &path)
{
    return hasViewer() ? m_window->viewer()->loadFile(path) : QStringLiteral("there is no viewer");
}
QString UvoMainWindowScriptHost::loadedFile() { return hasViewer() ? m_window->viewer()->loadedFile() : QString(); }
int UvoMainWindowScriptHost::mediaFrameCount() { return hasViewer() ? int(m_window->viewer()->mediaFrameCount()) : 0; }
// This and the transport commands below do nothing when there is no viewer, and they return
// nothing that would say so.
void UvoMainWindowScriptHost::play() { if (hasViewer()) m_window->viewer()->play(); }
void UvoMainWindowScriptHost::pause() { if (hasViewer()) m_window->viewer()->pause(); }
void UvoMainWindowScriptHost::stop() { if (hasViewer()) m_window->viewer()->stop(QString()); }
void UvoMainWindowScriptHost::gotoFrame(int frame) { if (hasViewer()) m_window->viewer()->gotoFrame(frame); }
void UvoMainWindowScriptHost::gotoInPoint() { if (hasViewer()) m_window->viewer()->gotoInPoint(); }
void UvoMainWindowScriptHost::gotoOutPoint() { if (hasViewer()) m_window->viewer()->gotoOutPoint(); }
void UvoMainWindowScriptHost::crashRecord() { if (hasViewer()) m_window->viewer()->crashRecord(); }
QString UvoMainWindowScriptHost::scriptSetUserParam(const QString &key, const QVariant &value)
{
    return hasViewer() ? m_window->viewer()->scriptSetUserParam(key, value.toString())
                       : QStringLiteral("there is no viewer");
}

QString UvoMainWindowScriptHost::engineClipPath()
{
    if (!hasViewer())
        return QString();
    // Query fills the object with the engine's data, and the clip path is then picked out of it by
    // key. Its UTF-8 bytes are what fromStdString expects, so names outside ASCII come through
    // whole.
    EngineDataStavel data;
    m_window->viewer()->viewerState()->Query(&data);
    return QString::fromStdString(data.GetPath(EngineDataStavel::kClipPath).GetUtf8());
}

// Describes the loaded clip of the current playback mode. It is false without a viewer, in capture
// mode or with no clip path, and in those cases the range is left untouched.
bool UvoMainWindowScriptHost::clipRange(ClipRange *range)
{
    if (!hasViewer())
        return false;
    UvoViewerState *state = m_window->viewer()->viewerState();
    const int mode = state->mode();
    if (mode == UvoViewerState::kCapture || state->currentClipPath().isEmpty())
        return false;
    const UvoViewerState::ModeSlot &slot = state->modeSlot(mode);
    range->first = slot.mediaIn;
    // Both ends belong to the clip, hence the added one: mediaIn 10 and mediaOut 19 give 10
    // frames.
    range->count = slot.mediaOut - slot.mediaIn + 1;
    range->markIn = slot.markIn;
    range->markOut = slot.markOut;
    // An out point before the in point means there is no clip to speak of: in 0 and out -1 give a
    // count of 0, so false. The fields are already filled by then, so the result must be checked
    // before they are used.
    return range->count > 0;
}

int UvoMainWindowScriptHost::currentFrame()
{
    return hasViewer() ? m_window->viewer()->transport()->currentFrame() : 0;
}

bool UvoMainWindowScriptHost::deckControlled()
{
    return hasViewer() && m_window->viewer()->viewerState()->deckOn.load() != 0;
}

bool UvoMainWindowScriptHost::canCapture()
{
    return hasViewer() && m_window->viewer()->viewerState()->captureAvailable();
}

QString UvoMainWindowScriptHost::captureRefusal()
{
    return hasViewer() ? m_window->viewer()->captureRefusal() : QString();
}

// Without a viewer the caller gets a status as it was constructed. Otherwise the answer is put
// together from the viewer, the engine and the process-wide capturing flag, which can disagree for
// a moment around the end of a take.
ScriptHost::CaptureStatus UvoMainWindowScriptHost::captureStatus()
{
    CaptureStatus status;
    if (!hasViewer())
        return status;
    UvoViewer *viewer = m_window->viewer();
    // Recording: the viewer counts a capture as running and the engine
    // takes frames (started, or writing). The engine reports a start it
    // refused, or a write that failed, as standing still.
    RynDataFrameworkStatus engine;
    viewer->viewerState()->Query(&engine);
    const int64_t state = engine.Get64(RynDataFrameworkStatus::kEngineState);
    // A stopped take whose last frames are still being written is not done:
    // its file is not complete until then. Nor is one the engine has ended
    // on its own (a failed write, a change of input) that the viewer has
    // not stopped yet (at its next tick): its file is not even closed.
    status.finishing = viewer->takeFinishing();
    // A failed write stops the engine at once and the viewer at its next
    // tick: in between the failure is already the reason.
    const QString pending = viewer->pendingCaptureError();
    // Example: a write fails while the flag is still set, nothing is finishing and a pending error
    // exists, so this is true and recording below stays true although the engine stands still.
    // Once the flag is cleared, both are false.
    status.endedOnItsOwn = UvoDataSingleton::isCapturing() && !status.finishing && !pending.isEmpty();
    status.recording = UvoDataSingleton::isCapturing() &&
                       (status.finishing || status.endedOnItsOwn || state == RynDataFrameworkStatus::kStarted ||
                        state == RynDataFrameworkStatus::kRunning);
    status.file = viewer->lastCaptureFile();
    // The pending error wins because the last stored one may not yet tell of this failure.
    status.error = pending.isEmpty() ? viewer->lastCaptureError() : pending;
    return status;
}

// False without a viewer, and then neither function is handed over, so the caller must not wait
// for them.
bool UvoMainWindowScriptHost::whenTakeFinished(std::function<void()> ending, std::function<void()> ended)
{
    return hasViewer() && m_window->viewer()->whenTakeFinished(std::move(ending), std::move(ended));
}

QString UvoMainWindowScriptHost::captureFileName()
{
    if (!hasViewer())
        return QString();
    // The setup or its name field may be absent, which gives an empty name just as an empty field
    // does.
    UvoCaptureSetup *setup = m_window->viewer()->modeSettings()->captureSetup();
    return setup && setup->fileNameField() ? setup->fileNameField()->text() : QString();
}

// Puts a line with the server's state on the scripting page. Calling it again is harmless: the
// label is found by its object name and no second one is added. A build without the page, or a
// page without a layout, is left as it is.
void attachScriptServerStatus()
{
    QWidget *page = scriptingPage<UvoPreferences>();
    if (!page || !page->layout() || page->findChild<QLabel *>(QStringLiteral("scriptServerStatus")))
        return;
    auto *label = new QLabel(page);
    label->setObjectName(QStringLiteral("scriptServerStatus"));
    label->setContentsMargins(26, 5, 0, 0);
    label->setWordWrap(true);
    auto show = [label](const QString &text, bool failed) {
        label->setText(QStringLiteral("Scripting server: %1").arg(text));
        label->setStyleSheet(failed ? QStringLiteral("color: rgb(230,80,60)") : QString());
    };
    // The signal tells only of later changes, so the present state has to be shown once by hand.
    // With the label as the connection's context, the connection ends when the label is destroyed
    // and the lambda never uses a dead pointer.
    show(ScriptServerStatus::instance()->text(), ScriptServerStatus::instance()->failed());
    QObject::connect(ScriptServerStatus::instance(), &ScriptServerStatus::changed, label, show);
    // Places the label just before the layout's last item: with 4 items it goes in at index 3. An
    // empty layout would give -1, so 0 is used instead. Other kinds of layout have no such
    // position and take the label through addWidget.
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout()))
        box->insertWidget(box->count() - 1 >= 0 ? box->count() - 1 : 0, label);
    else
        page->layout()->addWidget(label);
}
