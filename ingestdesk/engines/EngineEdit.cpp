// The edit engine's module operations, its work thread and the line loop.
// The run steps of each kind of deck work are in EngineEditSteps.cpp.
#include "ingestdesk/engines/EngineEdit.h"

#include "base/system/ZAVDebug.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynMessageBox.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFile.h"

#include <chrono>
#include <memory>

namespace {

// Runs the lines of an edit list against a deck and an engine on one work thread. Open starts the
// thread, which waits until Write brings a start command, then copies the list and settings and
// lets the registered callback choose each line. For a line it opens a clip, attaches it to the
// engine and repeats RunStep until the run record is done. m_stateLock guards state changes and
// stop requests, m_waitLock guards prompts and closing, and m_dataLock guards the records shared
// with callers. StopThread sets the stop and closing flags before it joins the thread.
const char* const kTypeNames[] = {"Undefined", "Print To Tape", "Insert Edit", "Extract From Tape",
                                  "Capture From Tape"};

// Longest time-code or text read from an edit-list line.
constexpr size_t kMaxLineText = 4096;

// Entries are only appended, so a key once given out stays valid for the life of the process.
std::mutex g_callbackLock;
std::vector<EngineEdit::Callback> g_callbacks;

// Keys are the index plus one: key 1 is entry 0, while 0, negative keys and keys past the end give
// null. The lock is released on return, before Notify makes the call, so a callback may itself
// register another.
EngineEdit::Callback CallbackForKey(int64_t key)
{
    std::lock_guard<std::mutex> hold(g_callbackLock);
    if (key <= 0 || uint64_t(key) > g_callbacks.size())
        return nullptr;
    return g_callbacks[size_t(key - 1)];
}

std::string LineText(RynDataEdl& edl, int key, int line)
{
    RynPath text;
    if (edl.QueryTypePathN(key, &text, unsigned(line)) != 0)
        return std::string();
    std::string utf8 = text.GetUtf8();
    if (utf8.size() > kMaxLineText)
        utf8.resize(kMaxLineText);
    return utf8;
}

// A name from an edit list, made safe to use as one file name: separators
// and control characters become '_', and ".." cannot remain.
std::u16string SafeName(const std::u16string& name)
{
    std::u16string out;
    for (char16_t c : name)
        out += (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) ? u'_' : c;
    // Each replacement shortens the string by one, so the loop ends. For example "../a" is ".._a"
    // after the first loop and "__a" after this one.
    for (size_t at = out.find(u".."); at != std::u16string::npos; at = out.find(u".."))
        out.replace(at, 2, u"_");
    // An emptied name lets BuildClipPath fall back to the line number.
    if (out == u".")
        out.clear();
    return out;
}

}  // namespace

// Gives the caller a number to send in the start command in place of a function pointer.
// Registering the same function again returns its first key, and a null function gets 0, which
// CallbackForKey never resolves.
uint32_t EngineEdit::RegisterCallback(Callback callback)
{
    if (!callback)
        return 0;
    std::lock_guard<std::mutex> hold(g_callbackLock);
    for (size_t i = 0; i < g_callbacks.size(); ++i)
        if (g_callbacks[i] == callback)
            return uint32_t(i + 1);
    g_callbacks.push_back(callback);
    return uint32_t(g_callbacks.size());
}

EngineEdit::EngineEdit() : m_timeLog("Edit Loop")
{
    SetName("EngineEdit");
}

EngineEdit::~EngineEdit()
{
    // The thread has to be joined here, since destroying a joinable std::thread terminates the
    // program.
    EngineEdit::Close();
}

int EngineEdit::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    std::lock_guard<std::mutex> hold(m_dataLock);
    if (data->IsName("RynDataEdit"))
        return m_edit.Query(data);
    if (data->IsName("RynDataEdl"))
        return m_edl.Query(data);
    if (data->IsName("RynDataEditStatus"))
        return m_status.Query(data);
    if (data->IsName("RynDataMedia"))
        return m_media.Query(data);
    if (data->IsName("RynDataClip"))
        return m_clipSettings.Query(data);
    return RynLib::Query(data);
}

int EngineEdit::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    std::lock_guard<std::mutex> hold(m_dataLock);
    if (data->IsName("RynDataEdit"))
        return m_edit.Set(data);
    if (data->IsName("RynDataEdl"))
        return m_edl.Set(data);
    // Callers can read the status record but not set it; its text comes from SetStatus, and Close
    // resets it.
    if (data->IsName("RynDataEditStatus"))
        return kRynNotSupported;
    if (data->IsName("RynDataMedia"))
        return m_media.Set(data);
    if (data->IsName("RynDataClip"))
        return m_clipSettings.Set(data);
    return RynLib::Set(data);
}

int EngineEdit::Read(RynData*)
{
    return kRynNotSupported;
}

int EngineEdit::Do(RynData*, RynData*)
{
    return kRynNotSupported;
}

// Succeeds without a new thread while the present one still waits for its start command. It
// refuses while an edit runs, and also when called from the work thread, which would otherwise
// join itself below.
int EngineEdit::Open()
{
    const int r = RynLib::Open();
    if (r != 0)
        return r;
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        return kRynAlreadyOpen;   // from the callback on the work thread: that edit is still returning
    if (m_busy.load()) {
        // A thread that still waits for its start command serves this open;
        // one in the middle of an edit is not replaced.
        return m_started.load() ? kRynAlreadyOpen : kRynOk;
    }
    if (m_thread.joinable())
        m_thread.join();   // the previous edit has ended: its thread only returns
    Message("Start work thread\n");
    {
        std::lock_guard<std::mutex> hold(m_stateLock);
        m_state = kStateUndefined;
        m_stopRequested = false;
    }
    m_callback = 0;
    m_context = 0;
    m_started = false;
    m_closing = false;
    // Set before the thread exists, because workLoop clears it and may do so at once.
    m_busy = true;
    m_thread = std::thread([this] { workLoop(); });
    return kRynOk;
}

// Ends the work thread from outside and returns when it is gone. The stop request makes SetState
// refuse everything but the finished state, and m_closing then releases whatever waits in Ask,
// Pause or the start loop.
void EngineEdit::StopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(m_stateLock);
        m_state = kStateFinished;
        m_stopRequested = true;
    }
    {
        // The flag changes under the lock the waiters use, so none can test it, miss the
        // notification and then sleep. An open prompt is answered with cancel.
        std::lock_guard<std::mutex> hold(m_waitLock);
        m_closing = true;
        m_promptPending = false;
        m_promptAnswer = RynMessageBox::kAnswerCancel;
    }
    m_wake.notify_all();
    m_thread.join();
    Message("End work thread\n");
    std::lock_guard<std::mutex> hold(m_waitLock);
    m_closing = false;
}

int EngineEdit::Close()
{
    // The join comes first, so no step of the edit is running when the base class closes.
    StopThread();
    const int r = RynLib::Close();
    std::lock_guard<std::mutex> hold(m_dataLock);
    m_status.Init();
    return r;
}

int EngineEdit::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return kRynNotSupported;
    const int64_t command = data->Get64(RynDataControl::kCommand);
    switch (command) {
    case RynDataControl::kPlay:
    case RynDataControl::kStartEdit:
        // Callback and context must be stored before m_started is set, because the work thread may
        // call Notify as soon as it sees that flag.
        m_callback = data->Get64(RynDataControl::kArgumentU32);
        m_context = data->Get64(RynDataControl::kArgument12);
        {
            std::lock_guard<std::mutex> hold(m_stateLock);
            m_state = kStateBeginEdit;
            m_stopRequested = false;
        }
        m_started = true;
        {
            // The empty locked block closes a gap: the work thread tests m_started under this
            // lock, so after it the thread has either seen the flag or is already waiting and gets
            // the notification.
            std::lock_guard<std::mutex> hold(m_waitLock);
        }
        m_wake.notify_all();
        return kRynOk;
    case RynDataControl::kStop:
    case RynDataControl::kStopEdit: {
        std::lock_guard<std::mutex> hold(m_stateLock);
        m_state = kStateFinished;
        m_stopRequested = true;
        return kRynOk;
    }
    case RynDataControl::kCancelEdit: {
        std::lock_guard<std::mutex> hold(m_stateLock);
        // Cancel stays in force, since SetState refuses to replace it; workLoop turns it into an
        // outcome and resets the state.
        m_state = kStateCancel;
        return kRynOk;
    }
    case RynDataControl::kClearLineText: {
        const int64_t line = data->Get64(RynDataControl::kArgument);
        if (line >= 0 && line < int64_t(RynDataEditStatus::kMaxRows))
            SetStatus(1, RynPath(""), line);
        SetStatus(0, RynPath(""), 0);
        return kRynNotSupported;
    }
    default: return kRynNotSupported;
    }
}

void EngineEdit::SetPromptHandler(PromptHandler handler)
{
    std::lock_guard<std::mutex> hold(m_waitLock);
    m_prompt = std::move(handler);
}

// Only the ticket of the open question is accepted. If question 5 is open, a late answer to
// question 4 is dropped, and so is a second answer to 5.
void EngineEdit::AnswerPrompt(uint64_t ticket, int answer)
{
    {
        std::lock_guard<std::mutex> hold(m_waitLock);
        if (!m_promptPending || ticket != m_promptTicket)
            return;
        m_promptAnswer = answer;
        m_promptPending = false;
    }
    m_wake.notify_all();
}

// Blocks the work thread until the operator answers, and returns true only for OK. With no handler
// set it shows a message box itself. Closing gives false even if OK arrived just before.
bool EngineEdit::Ask(const char* caption, const std::string& text)
{
    std::unique_lock<std::mutex> hold(m_waitLock);
    if (m_closing)
        return false;
    if (!m_prompt) {
        hold.unlock();
        RynMessageBox box;
        return box.Show(RynMessageBox::kOkCancel, caption, text.c_str(), 0) == RynMessageBox::kAnswerOk;
    }
    const uint64_t ticket = ++m_promptTicket;
    // Marked pending before the handler runs, so an answer given from inside the handler counts
    // and the wait below ends at once.
    m_promptPending = true;
    m_promptAnswer = RynMessageBox::kNoAnswer;
    PromptHandler handler = m_prompt;
    // The handler runs without the lock because AnswerPrompt takes the same one. It is called
    // through a copy, so SetPromptHandler may replace the member meanwhile.
    hold.unlock();
    handler(ticket, caption, text);
    hold.lock();
    m_wake.wait(hold, [this] { return !m_promptPending || m_closing; });
    if (m_closing)
        return false;
    return m_promptAnswer == RynMessageBox::kAnswerOk;
}

// Waits the full time unless closing starts; other notifications do not shorten it. False means
// closing, and the caller should wind up.
bool EngineEdit::Pause(int ms)
{
    std::unique_lock<std::mutex> hold(m_waitLock);
    m_wake.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_closing.load(); });
    return !m_closing;
}

int64_t EngineEdit::Notify(int64_t code)
{
    Callback callback = CallbackForKey(m_callback.load());
    // Without a callback the answer is -1, which workLoop takes as no further line.
    if (!callback)
        return -1;
    return callback(code, m_context.load());
}

// Returns 1 and leaves the state alone when a change is refused. After a cancel nothing is
// accepted, and after a stop request only the finished state is.
int EngineEdit::SetState(uint32_t state)
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    if (m_state.load() == kStateCancel)
        return 1;
    if (m_stopRequested && state != kStateFinished)
        return 1;
    m_state = state;
    return 0;
}

// Kind 0 sets the general message, 1 the text of row value, and 2 the current line. It takes
// m_dataLock, which is not recursive, so callers must not hold it.
void EngineEdit::SetStatus(int kind, const RynPath& text, int64_t value)
{
    std::lock_guard<std::mutex> hold(m_dataLock);
    switch (kind) {
    case 0: m_status.SetMessage(RynDataEditStatus::kMessage, text); break;
    case 1:
        if (value >= 0 && value < int64_t(RynDataEditStatus::kMaxRows))
            m_status.SetTypePathN(RynDataEditStatus::kRowMessage, &text, unsigned(value));
        break;
    case 2: m_status.SetType64(RynDataEditStatus::kCurrentLine, value); break;
    default: break;
    }
}

void EngineEdit::ReportStatus(int kind, const char* text, int64_t value)
{
    SetStatus(kind, RynPath(text ? text : ""), value);
}

void EngineEdit::ReportConnectionFailure(int line, RunRecord* run)
{
    ReportStatus(0, "Connection failure", 0);
    ReportStatus(1, "Connection failure", line);
    ReportStatus(2, nullptr, -1);
    // This flag makes workLoop run the same line again once the operator has confirmed the deck.
    if (run)
        run->connectionFailed = true;
}

// Both name tables are indexed by the numeric value, so they must follow the order of the enums. A
// value out of range leaves its name blank.
void EngineEdit::LogState(int type, uint32_t state, const char* text)
{
    static const char* const kStateNames[] = {
        "undefined", "idle", "begin edit", "begin recording", "recording", "wait for preroll", "cancel",
        "go to preroll", "searching for preroll", "prerolling", "recording...", "begin capture", "capturing",
        "finished", "capturing...", "error", "dropped frame"};
    std::string line;
    if (type >= 0 && type <= 4)
        line += kTypeNames[type];
    line += ' ';
    if (state <= kStateDroppedFrame)
        line += kStateNames[state];
    line += ' ';
    if (text) {
        line += text;
        line += ' ';
    }
    Message("%s\n", line.c_str());
}

// Builds the clip's full path for one line; an empty result means the line has no usable file
// name. As an example, a capture into "/cap" with list name "reel/a.mxf" and extension "mov"
// flattens the name to "reel_a.mxf", keeps the differing old extension in the base, and yields
// "/cap/reel_a.mxf.mov".
RynPath EngineEdit::BuildClipPath(RynDataEdl* edl, int line, RynDataEdit* edit)
{
    RynPath name, folder, captureFolder, ext;
    edl->QueryTypePathN(RynDataEdl::kClipName, &name, unsigned(line));
    edl->QueryTypePathN(RynDataEdl::kText17, &folder, unsigned(line));
    edit->QueryTypePath(RynDataEdit::kName1, &captureFolder);
    edit->QueryTypePath(RynDataEdit::kName2, &ext);
    const int64_t type = edit->Get64(RynDataEdit::kEditType);
    const bool writing = type == kCaptureFromTape || type == kCaptureFromDeck;

    RynPath dirPath, basePath, oldExtPath;
    std::u16string newExt = ext.GetUtf16();
    if (writing) {
        // A file to be written lands in the capture folder and nowhere else,
        // whatever folder, separators or ".." the list's line names.
        RynPath flat;
        flat.SetUtf16(SafeName(name.GetUtf16()).c_str());
        flat.Split(nullptr, &basePath, &oldExtPath);
        dirPath = captureFolder;
        if (dirPath.IsEmpty())
            return RynPath();
        newExt = SafeName(newExt);
    } else {
        RynPath joined(name);
        joined.PrependDirectory(folder);
        joined.Split(&dirPath, &basePath, &oldExtPath);
        // When reading, the list's own folder wins and the capture folder is only the fallback.
        if (dirPath.IsEmpty())
            dirPath = captureFolder;
    }
    std::u16string dir = dirPath.GetUtf16(), base = basePath.GetUtf16(), oldExt = oldExtPath.GetUtf16();
    if (!newExt.empty() && newExt[0] != u'.')
        newExt.insert(newExt.begin(), u'.');
    if (!oldExt.empty())
        oldExt.insert(oldExt.begin(), u'.');
    std::u16string finalExt = oldExt;
    // The size test ignores an extension that is just a dot, so the old one stays.
    if (newExt.size() > 1 && newExt != oldExt) {
        base += oldExt;   // the old extension stays inside the base name
        finalExt = newExt;
    }
    if (base.empty())
        base = RynPath(std::to_string(line).c_str()).GetUtf16();
    std::u16string full = dir;
    if (!full.empty() && full.back() != u'/' && full.back() != u'\\')
        full += u'/';
    full += base + finalExt;
    RynPath out;
    out.SetUtf16(full.c_str());
    return out;
}

// Asks the deck for its status and returns 0 only when it is ready. Any other code comes with a
// text for the operator, "Device offline" if the deck gave none.
int EngineEdit::DeckStatus(RynLib* deck, std::string* text)
{
    RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
    const int r = deck->Read(&status);
    int64_t code = status.Get64(RynDataControl::kMode);
    *text = status.GetPath(RynDataControl::kPath).GetUtf8();
    if (text->size() > 1024)
        text->resize(1024);   // the operator's question shows at most this much of the deck's text
    if (r != 0 && code == 0)
        code = 3;   // an unanswered question is no ready deck
    if (code != 0 && text->empty())
        *text = "Device offline";
    return int(code);
}

void EngineEdit::MarkEngineEditDriven(RynLib* engine)
{
    // Once per edit the engine's request gets flag 22: an edit drives it.
    // The request is read first so the options the user interface set
    // (preview, captions, rate) stay as they are.
    RynDataFramework request;
    // If the engine has no request to give, the flag is set on default values.
    if (engine->Query(&request) != 0) {
        RynDataFramework defaults;
        request.Set(&defaults);
    }
    request.SetType64(RynDataFramework::kFlag22, 1);
    engine->Set(&request);
}

// Body of the work thread. Each way out clears m_busy, and once a start command has come, the last
// act is a Notify with the outcome. A close before any start command returns without calling the
// callback.
void EngineEdit::workLoop()
{
    m_timeLog.Reset();
    ReportStatus(0, "Begin edit", 0);
    {
        std::unique_lock<std::mutex> hold(m_waitLock);
        while (!m_started && !m_closing)
            m_wake.wait_for(hold, std::chrono::milliseconds(50));
        if (!m_started) {
            m_busy = false;
            return;
        }
    }
    RynDataEdl edl;
    RynDataEdit lineTemplate;
    {
        // The edit works on these copies, so setting a new list or new edit settings during the
        // run affects only the next start.
        std::lock_guard<std::mutex> hold(m_dataLock);
        edl.Set(&m_edl);
        lineTemplate.Set(&m_edit);
    }
    const int64_t type = lineTemplate.Get64(RynDataEdit::kEditType);
    if (type >= 0 && type <= 4)
        Message("Enter work thread ...%s\n", kTypeNames[type]);
    RynLib* deck = GetLib(1);
    RynLib* engine = GetLib(2);
    if (!deck)
        Message("Error: No VTR connected\n");
    if (!engine)
        Message("Error: No Framework connected\n");
    if (type == kUndefined)
        Message("Error: Undefined control type\n");
    if (!deck || !engine || type < kPrintToTape || type > kCaptureFromDeck) {
        ReportStatus(0, "Error: no deck, engine or edit type", 0);
        m_busy = false;
        Notify(kNoticeFailed);
        return;
    }
    MarkEngineEditDriven(engine);
    const int64_t lines = edl.Get64(RynDataEdl::kEvents);
    // The callback picks the line. With 3 events it may return 0, 1 or 2; anything else ends the
    // loop, and with no earlier failure that counts as finished.
    int64_t line = Notify(kNoticeFirstLine);
    int result = 0;
    bool cancelled = false;
    bool failed = false;
    bool deckLost = false;
    while (line >= 0 && line < lines) {
        const int n = int(line);
        // Is the deck ready? Ask the operator until it is or they give up.
        if (!Pause(300)) {
            cancelled = true;
            break;
        }
        std::string text;
        for (;;) {
            const int status = DeckStatus(deck, &text);
            // After a lost connection one question is asked even if the deck already reports
            // ready. deckLost is then cleared, so the next ready status leaves the loop.
            if (status == 0 && !deckLost)
                break;
            if (status == 0)
                text = "Connection failure";
            deckLost = false;
            if (!Ask("Device Notification", text)) {
                // Ask returns false both for closing and for a refusal by the operator: the first
                // is a cancel, the second a failure.
                if (m_closing) {
                    cancelled = true;
                } else {
                    ReportStatus(0, "Error Device offline", 0);
                    failed = true;
                }
                break;
            }
            if (!Pause(300)) {
                cancelled = true;
                break;
            }
        }
        if (cancelled || failed)
            break;

        Message("Begin edit line %d\n", n);
        // A line rejected by the checks below only clears this flag. The loop then asks the
        // callback for another line, whereas failed ends the whole edit.
        bool runLine = true;
        int64_t tracks = 0;
        if (lineTemplate.Get64(RynDataEdit::kFlag12) &&
            (lineTemplate.QueryType64N(RynDataEdit::kTrackBit, &tracks, unsigned(n)) != 0 || tracks == 0)) {
            Message("skipping\n");
            ReportStatus(1, "skipping to next line", n);
            ReportStatus(0, "Error skipping to next line", 0);
            runLine = false;
        }
        RynPath path;
        if (runLine) {
            path = BuildClipPath(&edl, n, &lineTemplate);
            if (path.IsEmpty()) {
                Message("Error: bad file name\n");
                ReportStatus(1, "Bad file name", n);
                ReportStatus(0, "Error bad file name", 0);
                runLine = false;
            }
        }
        const ZAVTimeBase rate = lineTemplate.GetTimeBase(RynDataEdit::kRate);
        RunRecord record;
        // Each run gets its own copy, so the track bits set on it later do not carry over to other
        // lines.
        record.edit.Set(&lineTemplate);
        if (runLine) {
            record.inText = LineText(edl, RynDataEdl::kSourceIn, n);
            record.outText = LineText(edl, RynDataEdl::kSourceOut, n);
            record.durationText = LineText(edl, RynDataEdl::kDuration, n);
            // A semicolon in the in point marks drop-frame time code: "01:00:00;00" gives 1,
            // "01:00:00:00" gives 0.
            record.dropFrame = record.inText.find(';') != std::string::npos ? 1 : 0;
            SetLineTimes(&record, rate);
            ZAVTimeCode twoSeconds;
            twoSeconds.SetHmsf(0, 0, 2, 0, rate, record.dropFrame != 0);
            const bool seeks = type == kInsertEdit || type == kExtractFromTape || type == kCaptureFromTape;
            // At 25 frames per second the limit is frame 50, so an in point of 00:00:01:20, frame
            // 45, is rejected and 00:00:02:00 passes. Print to tape and capture from deck are not
            // tested.
            if (seeks && record.in.GetFrame() < twoSeconds.GetFrame()) {
                // The deck cannot preroll to a point before the start of the day.
                Message("Error: in point before 00:00:02:00\n");
                ReportStatus(1, "In point before 00:00:02:00", n);
                ReportStatus(0, "Error in point before 00:00:02:00", 0);
                runLine = false;
            }
        }
        std::unique_ptr<RynClip> clip;
        const bool writing = type == kCaptureFromTape || type == kCaptureFromDeck;
        if (runLine) {
            Message("Clip name: %s\n", path.GetUtf8().c_str());
            RynDataFile file;
            file.SetTypePath(RynDataFile::kPath, &path);
            file.SetType64(writing ? 2 : 3, 1);
            clip.reset(new RynClip);
            clip->Set(&file);
            {
                // Unlike the list, the media and clip settings are read afresh for each line, so
                // they need the lock here.
                std::lock_guard<std::mutex> hold(m_dataLock);
                if (writing)
                    clip->Set(&m_media);
                clip->Set(&m_clipSettings);
            }
            if (clip->Open() != 0) {
                ReportStatus(0, "Could not open clip", 0);
                ReportStatus(1, "Could not open clip", n);
                failed = true;
                break;
            }
            // A capture from tape writes its pictures through the gate,
            // which keeps pictures taken after the tape left out of the file.
            RynLib* target = clip.get();
            if (type == kCaptureFromTape) {
                record.gate = std::make_shared<TapeGate>(clip.get(), std::this_thread::get_id());
                target = record.gate.get();
            }
            // The engine is handed a plain pointer, so it has to be detached before the clip or
            // the gate goes away.
            if (engine->AttachLib(target, 2) != 0) {
                clip->Close();
                ReportStatus(0, "Could not connect framework", 0);
                failed = true;
                break;
            }
            Message("timebase: %d %d\n", int(rate.GetFrameTimeScale()), int(rate.GetFrameDuration()));
            int64_t bits = 0;
            edl.QueryType64N(RynDataEdl::kTracks, &bits, unsigned(n));
            record.edit.SetType64(RynDataEdit::kTracks, bits);
            const bool drop = record.dropFrame != 0;
            Message("tape in: %s\n", TimecodeText(record.in.GetFrame(), rate, drop).c_str());
            Message("tape out: %s\n", TimecodeText(record.out.GetFrame(), rate, drop).c_str());
            Message("tape dur: %s\n", TimecodeText(record.duration.GetFrame(), rate, drop).c_str());
            {
                // A stop request left from the line before would make SetState refuse the begin
                // state. It is kept once closing has begun, and a cancel is untouched because
                // SetState does not replace it.
                std::lock_guard<std::mutex> hold(m_stateLock);
                if (!m_closing)
                    m_stopRequested = false;
            }
            SetState(kStateBeginEdit);
            RynDataControl pause(RynDataControl::kCommand, RynDataControl::kPausePolling);
            deck->Write(&pause);
            int closingSteps = 0;
            // The loop ends when the record is done, when a step returns non-zero, or by the
            // closing limit. The step's return value is not kept: a failed line is known by
            // record.lineFailed.
            while (!record.done) {
                Pause(15);
                // Pause returns at once while closing, so up to 200 more steps follow without the
                // 15 ms wait.
                if (m_closing && ++closingSteps > 200)
                    break;   // a step that never finishes cannot hold Close
                if (RunStep(n, int(type), deck, engine, &record) != 0)
                    break;
            }
            RynDataControl resume(RynDataControl::kCommand, RynDataControl::kResumePolling);
            // Polling resumes however the step loop ended. An error from this command, other than
            // not supported, makes the final outcome a failure if no later line overwrites it.
            result = deck->Write(&resume);
            if (result == kRynNotSupported)
                result = kRynOk;   // a protocol without a background refresh has nothing to resume
            if (record.gate)
                record.gate->Seal();   // the engine has stopped: nothing waits on the deck any more
            engine->DetachLib(2);
            if (record.gate && record.gate->Refused() > 0)
                Message("Pictures taken after the tape left the line: %lld, not written\n",
                        (long long)record.gate->Refused());
            // A line that ended before its first frame leaves no empty file:
            // the line's text says why nothing was captured.
            if (writing && clip->VideoFramesWritten() == 0 && clip->AudioBlocksWritten() == 0) {
                clip->DiscardFilesOnClose();
                Message("Nothing captured: %s removed\n", path.GetUtf8().c_str());
                // The text is replaced only if the run had reported itself finished, so an earlier
                // and more exact error message stays visible.
                if (record.reportedFinished) {
                    ReportStatus(1, "No frames captured", n);
                    ReportStatus(0, "Error no frames captured", 0);
                    record.lineFailed = true;
                }
            }
            clip->Close();
            clip.reset();
            if (record.lineFailed)
                failed = true;
        }
        // Tested before failed, so an edit that was both cancelled and failed is reported as
        // cancelled.
        if (m_state.load() == kStateCancel || m_closing) {
            {
                std::lock_guard<std::mutex> hold(m_stateLock);
                m_state = kStateUndefined;
            }
            cancelled = true;
            break;
        }
        if (failed)
            break;
        // A deck that stopped answering: the line runs again once the
        // operator has it back (the status check above asks them).
        if (record.connectionFailed) {
            // Continuing without Notify keeps the line number, so the same line starts over with a
            // new record and a new clip.
            deckLost = true;
            continue;
        }
        line = Notify(kNoticeLineDone);
    }
    int64_t outcome = kNoticeFinished;
    if (cancelled) {
        ReportStatus(0, "Cancelled", 0);
        outcome = kNoticeCancelled;
    } else if (failed || result != 0) {
        // No text is set here, so the message written where the failure happened remains on
        // display.
        outcome = kNoticeFailed;
    } else {
        ReportStatus(0, "Finished", 0);
    }
    // The edit is over before the caller hears of it, so a caller may start
    // the next one at once; the thread only returns after the callback.
    m_busy = false;
    Notify(outcome);
}

// Does one step of the line's work and returns 0 to be called again. Progress between calls is
// kept in the run record, and insert and extract share one routine. workLoop has already checked
// the type, so the default case is not reached from there.
int EngineEdit::RunStep(int line, int type, RynLib* deck, RynLib* engine, RunRecord* run)
{
    switch (type) {
    case kPrintToTape: return RunPlayEdit(line, type, deck, engine, run);
    case kInsertEdit:
    case kExtractFromTape: return RunEditToTape(line, type, deck, engine, run);
    case kCaptureFromTape: return RunCaptureEdit(line, type, deck, engine, run);
    case kCaptureFromDeck: return CaptureFromDeckStep(line, type, deck, engine, run);
    default: return kRynWrongKind;
    }
}
