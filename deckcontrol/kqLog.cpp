// The deck-control library's message log.
#include "deckcontrol/kqLog.h"

#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqOSFile.h"
#include "deckcontrol/kqOSFolder.h"
#include "deckcontrol/kqOSMemory.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// Formats messages, hands them to an optional debug output function and keeps them as numbered
// entries in a list, also writing them to a file when one can be opened. kqLog and kqLogCode build
// the text and call kqLogAdd, whose answer tells output whether to show the text, put a repeat
// line before it or drop it. kqLogRead finds entries by number and kqLogFormat renders them. List,
// file and read cursor share the list's lock, which has to be re-entrant because kqList functions
// are called while it is held. Switches are loaded before that lock is taken.
const char* const kDebugKey = "HBW\\Advanced\\Debug";
const int32_t kMaxEntries = 999;
const long kWrapBytes = 524288;

kqList gList;
std::once_flag gListOnce;
std::atomic<kqDebugOutputFunction> gDebugOutput{nullptr};

// Everything below is guarded by the list lock, apart from the atomics.
int32_t gNextNumber = 0;
// Set when an entry takes number 0, so after KQ_LOG_CLEAR the next message added becomes the new
// time origin.
std::atomic<uint32_t> gTimeZero{0};
// The entry found by the last successful kqLogRead, from which the next search starts. It points
// into the list, so code that frees entries must also reset it.
kqLogEntry* gCursor = nullptr;
FILE* gFile = nullptr;
char gFileName[KQ_MAX_PATH] = " ";

// These defaults hold until kqLogLoadSwitches stores other values. They are atomic because they
// are tested without the list lock.
struct Switches {
    std::atomic<int32_t> showInformational{0};
    std::atomic<int32_t> showWarnings{0};
    std::atomic<int32_t> showErrors{1};
    std::atomic<int32_t> useErrorBox{0};
    std::atomic<int32_t> useWindow{0};
    std::atomic<int32_t> debugLevel{0};
    std::atomic<int32_t> enableLog{1};
    std::atomic<int32_t> enableList{1};
};
Switches gSwitches;
std::atomic<bool> gSwitchesLoaded{false};
std::mutex gSwitchLoadLock;
// Marks the thread that is loading, so that a message logged by the settings calls does not start
// a second load from inside the first.
thread_local bool tLoadingSwitches = false;

void debugOutput(const char* text)
{
    // Loading the pointer once keeps the test and the call on the same function even if another
    // thread replaces it in between.
    if (kqDebugOutputFunction f = gDebugOutput.load())
        f(text);
}

// Sets the list up on first use. The once flag matters because a second kqListInit would drop the
// entries and set up the lock anew.
kqList* list()
{
    std::call_once(gListOnce, [] { kqListInit(&gList); });
    return &gList;
}

// Cut to 32 bits, so the value starts again at 0 after about 49.7 days. It calls kqMilliseconds
// directly; redirecting kqGetTickMs does not change log times.
uint32_t logClock()
{
    return static_cast<uint32_t>(kqMilliseconds());
}

// The C runtime's date text of now, without its line break.
std::string dateText()
{
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    // asctime_r needs at least 26 bytes.
    char buffer[64];
    asctime_r(&local, buffer);
    size_t n = std::strlen(buffer);
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r'))
        buffer[--n] = 0;
    return buffer;
}

std::string clockText()
{
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char buffer[32];
    // Fields are padded with blanks, not zeros: 9:05:07 is written as " 9: 5: 7".
    std::snprintf(buffer, sizeof buffer, "%2d:%2d:%2d", local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

void readSwitch(const char* name, std::atomic<int32_t>& value)
{
    // The value read replaces the current one; a failed read keeps it.
    int32_t v = value.load() ? 1 : 0;
    kqConfigDword(KQ_CONFIG_PROCESS, kDebugKey, name, &v, 0);
    value.store(v != 0 ? 1 : 0);
}

// A stored log name that names a full path: a drive path of the original
// platform, or an absolute path here.
bool fullPath(const char* name)
{
    size_t n = std::strlen(name);
    if (n >= 1 && name[0] == '/')
        return true;
    return n >= 3 && name[1] == ':' && name[2] == '\\';
}

} // namespace

// Loads the switches once. Runs outside the list lock and never waits for
// another thread's load, so that threads holding the settings store's lock
// can always log.
void kqLogLoadSwitches()
{
    // The thread flag has to be tested before the mutex, because a thread may not try to lock a
    // std::mutex that it already owns.
    if (gSwitchesLoaded.load() || tLoadingSwitches)
        return;
    std::unique_lock<std::mutex> g(gSwitchLoadLock, std::try_to_lock);
    // The flag is read again because another thread may have finished loading between the first
    // test and the lock.
    if (!g.owns_lock() || gSwitchesLoaded.load())
        return;
    tLoadingSwitches = true;
    readSwitch("ShowInformational", gSwitches.showInformational);
    readSwitch("ShowWarnings", gSwitches.showWarnings);
    readSwitch("ShowErrors", gSwitches.showErrors);
    readSwitch("UseErrorBox", gSwitches.useErrorBox);
    readSwitch("UseWindow", gSwitches.useWindow);
    readSwitch("DebugLevel", gSwitches.debugLevel);
    readSwitch("EnableLog", gSwitches.enableLog);
    readSwitch("EnableList", gSwitches.enableList);

    char name[KQ_MAX_PATH] = {0};
    int32_t length = 0;
    std::string fileName;
    bool keepName = false;
    int32_t r = kqConfigString(KQ_CONFIG_PROCESS, kDebugKey, "DefaultLogName", name, &length, 0);
    // With this answer gFileName keeps its initial single space, which openFile treats as no name.
    if (r == 3) {
        char dot[] = ".";
        kqConfigString(KQ_CONFIG_PROCESS, kDebugKey, "DefaultLogName", dot, &length, 1);
        keepName = true;
    } else if (!fullPath(name)) {
        char empty[] = "";
        kqConfigString(KQ_CONFIG_PROCESS, kDebugKey, "DefaultLogName", empty, &length, 1);
    } else {
        fileName = name;
    }
    if (!keepName && fileName.empty()) {
        char web[KQ_MAX_PATH] = {0};
        if (kqConfigString(KQ_CONFIG_PROCESS, "HBW\\NetServer\\HttpDirs", "Path", web, &length, 0) == 0 &&
            web[0]) {
            std::string folder = web;
            // Decided before the trailing separators go, since the folder "/" is stripped to
            // nothing and still has to give "/debugout.log".
            bool local = folder[0] == '/';
            while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
                folder.pop_back();
            fileName = folder + (local ? "/debugout.log" : "\\debugout.log");
            char stored[KQ_MAX_PATH];
            std::snprintf(stored, sizeof stored, "%s", fileName.c_str());
            kqConfigString(KQ_CONFIG_PROCESS, kDebugKey, "DefaultLogName", stored, &length, 1);
            kqConfigFlush(KQ_CONFIG_PROCESS, nullptr);
        }
    }
    {
        // The list lock is taken only now, after the settings calls. Holding it during them could
        // deadlock with a thread that owns the settings lock and wants to log.
        kqOSLockGuard lock(&list()->lock);
        if (!keepName)
            std::snprintf(gFileName, sizeof gFileName, "%s", fileName.c_str());
    }
    tLoadingSwitches = false;
    gSwitchesLoaded.store(true);
}

namespace {

// Opens the log file, keeping the previous one as ".last". Under the list
// lock. False when there is no usable name or the file cannot be created.
bool openFile()
{
    if (gFile)
        return true;
    if (!gFileName[0] || std::strcmp(gFileName, " ") == 0)
        return false;
    if (gFileName[0] != '/')
        return false; // names of the original platform are not paths here
    // kqOSRenameFile does not replace an existing file, so the old ".last" has to go first. The
    // file functions used here do not log, which matters because this runs in the middle of
    // kqLogAdd.
    if (kqOSFileExists(gFileName)) {
        std::string last = std::string(gFileName) + ".last";
        kqOSDeleteFile(last.c_str());
        kqOSRenameFile(gFileName, last.c_str());
    }
    gFile = std::fopen(gFileName, "w+");
    if (!gFile)
        return false;
    std::fprintf(gFile, "LOG STARTED %s %s \n", dateText().c_str(), clockText().c_str());
    std::fflush(gFile);
    return true;
}

// Writes one line by the ring rule: past 512 KiB writing starts again at the
// beginning of the file, with a "Log Wrapped" line.
void writeLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void writeLine(const char* format, ...)
{
    if (!gFile)
        return;
    // The file is open for update; seeking to the current position changes nothing but is a valid
    // step between reading and writing.
    std::fseek(gFile, 0, SEEK_CUR);
    if (std::ftell(gFile) >= kWrapBytes) {
        // The file is not truncated, so after a wrap the newest lines stand before the remains of
        // older ones. The position is small again, and later lines follow on from here.
        std::fseek(gFile, 0, SEEK_SET);
        std::fprintf(gFile, "%d\t%s\tLog Wrapped\n", gNextNumber, dateText().c_str());
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(gFile, format, args);
    va_end(args);
    std::fflush(gFile);
}

void freeEntry(kqLogEntry* e)
{
    if (!e)
        return;
    kqOSFree(e->text);
    kqOSFree(e);
}

// room counts the closing zero and must be at least 1. A replacement is copied whole or not at
// all: "a<b" with room 8 gives "a&lt;b" and answers 6, while with room 5 it stops after "a".
size_t escapeMarkup(const char* text, char* out, size_t room)
{
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        const char* rep = nullptr;
        switch (*p) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = "&quot;"; break;
        case '\'': rep = "&#39;"; break;
        default: break;
        }
        size_t len = rep ? std::strlen(rep) : 1;
        if (n + len >= room)
            break;
        if (rep)
            std::memcpy(out + n, rep, len);
        else
            out[n] = *p;
        n += len;
    }
    out[n] = 0;
    return n;
}

// Takes kqLogAdd's answer: -2 stays silent because the text was already shown, 2 or more first
// reports how often the previous message occurred. With 0 and -1 the text is still shown, even if
// it could not be stored.
void output(int32_t added, const char* text)
{
    if (added == -2)
        return;
    if (added >= 2) {
        char line[64];
        std::snprintf(line, sizeof line, "[repeat x%i]\n", added);
        debugOutput(line);
    }
    debugOutput(text);
}

} // namespace

void kqSetDebugOutput(kqDebugOutputFunction function)
{
    gDebugOutput.store(function);
}

// Goes to the debug output alone and gets no entry or number. Text beyond 1023 characters is cut.
void kqTrace(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debugOutput(text);
}

void kqLog(const char* format, ...)
{
    if (!format)
        return;
    char text[4097];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The message is added before it is shown, since only the answer tells whether it is a repeat.
    output(kqLogAdd(0, text), text);
}

int32_t kqLogCode(uint32_t code, const char* sourceFile, int32_t line, const char* format, ...)
{
    if (!format)
        return -1;
    char text[4097];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string message = text;
    // The source position goes in front in the form "file(line) : text", on a new line. This
    // longer text is what gets stored and compared for repeats.
    if (sourceFile && line != 0) {
        char with[4097 + 300];
        std::snprintf(with, sizeof with, "\n%s(%d) : %s  ", sourceFile, line, text);
        message = with;
    }
    output(kqLogAdd(code, message.c_str()), message.c_str());
    return 0;
}

// Writes the message to the file first and then appends it to the list, with the whole sequence
// under one lock so that both have the same order. The entry is allocated beforehand, and the
// paths that do not append it have to free it.
int32_t kqLogAdd(uint32_t code, const char* text)
{
    if (!gSwitches.enableList.load())
        return 0;
    if (!text)
        text = "";
    kqList* l = list();
    auto* entry = static_cast<kqLogEntry*>(kqOSAlloc(sizeof(kqLogEntry)));
    if (!entry)
        return -1;
    // Zeroing also clears the header's owner; kqListAppend refuses an element whose owner is set.
    std::memset(entry, 0, sizeof *entry);
    entry->timeMs = logClock();
    kqOSGetLocalTime(&entry->localTime);
    // Has to come before the list lock, because loading calls into the settings store. The load
    // may turn the list off, hence the second test of enableList.
    kqLogLoadSwitches();
    if (!gSwitches.enableList.load()) {
        freeEntry(entry);
        return 0;
    }
    kqOSLockGuard lock(&l->lock);
    int32_t answer = 0;
    if (gSwitches.enableLog.load()) {
        // A failed open switches file logging off, so later messages do not try again one by one.
        if (!gFile && !openFile())
            gSwitches.enableLog.store(0);
        if (gFile) {
            auto* newest = reinterpret_cast<kqLogEntry*>(kqListLast(l));
            // Repeats are folded only while a log file is open. The newest entry gets the new time
            // and a higher count, and no number is used up.
            if (newest && newest->text && newest->code == code && std::strcmp(newest->text, text) == 0) {
                kqOSGetLocalTime(&newest->localTime);
                ++newest->repeatCount;
                freeEntry(entry);
                return -2;
            }
            if (newest && newest->repeatCount > 0) {
                // The count leaves out the first occurrence: a message seen three times has
                // repeatCount 2 and is reported as "[repeat x3]".
                answer = newest->repeatCount + 1;
                char repeat[32];
                std::snprintf(repeat, sizeof repeat, "[repeat x%i]", answer);
                writeLine("\t\t\t\t\t\t%s\n", repeat);
            }
            writeLine("%d\t%s\t%s\n", gNextNumber, dateText().c_str(), text);
        }
    }
    // The number is taken before the length test below, so a message too short for the list still
    // uses one up.
    entry->number = gNextNumber++;
    if (entry->number == 0)
        gTimeZero.store(entry->timeMs);
    entry->code = code;
    kqOSGetLocalTime(&entry->localTime);
    size_t n = std::strlen(text);
    // Removes at most two trailing line-break characters: "ok\r\n" shrinks from 4 to 2 and is
    // kept. A text of "\n" has length 1 and gets no list entry, though it may already be in the
    // file.
    for (int i = 0; i < 2 && n > 1 && (text[n - 1] == '\r' || text[n - 1] == '\n'); ++i)
        --n;
    if (n < 2) {
        freeEntry(entry);
        return answer;
    }
    entry->text = static_cast<char*>(kqOSAlloc(n));
    if (!entry->text) {
        freeEntry(entry);
        return -1;
    }
    std::memcpy(entry->text, text, n);
    entry->text[n] = 0;
    // Makes room before appending, so the list never exceeds kMaxEntries. The cursor is dropped if
    // it points to the entry about to be freed.
    while (kqListCount(l) >= kMaxEntries) {
        auto* oldest = reinterpret_cast<kqLogEntry*>(kqListRemoveFirst(l));
        if (oldest == gCursor)
            gCursor = nullptr;
        freeEntry(oldest);
    }
    kqListAppend(l, &entry->header);
    return answer;
}

int32_t kqLogControl(int32_t action, char* path)
{
    if (!gSwitches.enableList.load())
        return 0;
    kqList* l = list();
    switch (action) {
    case KQ_LOG_START: {
        kqOSLockGuard lock(&l->lock);
        // An open file goes on with a new start line; otherwise openFile creates one and moves the
        // previous file to ".last".
        if (gFile)
            writeLine("LOG STARTED %s %s \n", dateText().c_str(), clockText().c_str());
        else if (!openFile())
            gSwitches.enableLog.store(0);
        gCursor = nullptr;
        break;
    }
    case KQ_LOG_STOP: {
        kqOSLockGuard lock(&l->lock);
        // Stopping also deletes the current file, while ".last" stays. As long as enableLog is
        // set, the next message opens a new file.
        if (gFile) {
            std::fclose(gFile);
            gFile = nullptr;
            if (gFileName[0] && std::strcmp(gFileName, " ") != 0)
                kqOSDeleteFile(gFileName);
        }
        gCursor = nullptr;
        break;
    }
    case KQ_LOG_DUMP: {
        char name[KQ_MAX_PATH] = {0};
        if (path)
            std::snprintf(name, sizeof name, "%s", path);
        kqOSTrimRight(name, 0);
        if (!name[0]) {
            char folder[KQ_MAX_PATH];
            kqOSGetDataFolder(folder, false);
            // No separator is added, so this relies on the folder name ending in one. The
            // resulting name is copied back to the caller only when the path passed in was blank.
            std::string full = std::string(folder) + "debugout.log";
            std::snprintf(name, sizeof name, "%s", full.c_str());
            if (path)
                std::snprintf(path, KQ_MAX_PATH, "%s", name);
        }
        FILE* f = std::fopen(name, "w+");
        if (!f)
            break;
        std::fprintf(f, "%-8s  %-22s  %-s\n", "Error", "Time(ms)", "Message");
        {
            // Held for the whole walk, so that no other thread can free the entry the loop stands
            // on.
            kqOSLockGuard lock(&l->lock);
            for (kqListElement* e = kqListFirst(l); e; e = kqListNext(e)) {
                auto* entry = reinterpret_cast<kqLogEntry*>(e);
                std::fprintf(f, "%-8d  %-s\n", entry->number, entry->text ? entry->text : "");
            }
        }
        std::fclose(f);
        break;
    }
    case KQ_LOG_CLEAR: {
        kqOSLockGuard lock(&l->lock);
        while (kqListElement* e = kqListRemoveLast(l))
            freeEntry(reinterpret_cast<kqLogEntry*>(e));
        // The entries are gone, so the cursor must not survive them. Numbering restarts at 0.
        gCursor = nullptr;
        gNextNumber = 0;
        break;
    }
    default:
        break;
    }
    return 0;
}

int32_t kqLogFormat(const kqLogEntry* entry, int32_t form, char* buffer, size_t size)
{
    if (!entry || !buffer || size == 0)
        return 0;
    const char* raw = entry->text ? entry->text : "";
    // The top two bits choose the colour: code 0xC0000000 gives 3, "Red", and a code below
    // 0x40000000 gives 0, no colour. Two bits cannot exceed the table's four places.
    uint32_t severity = entry->code >> 30;
    static const char* const kColours[] = {nullptr, "Lime", "Fuchsia", "Red"};
    const char* colour = kColours[severity];
    std::string escaped;
    if (form == 100 || form == 200 || form == 300) {
        // The longest replacement, "&quot;", has six characters, so six per input character plus
        // the closing zero always suffices.
        std::string room(std::strlen(raw) * 6 + 1, '\0');
        escapeMarkup(raw, &room[0], room.size());
        escaped = room.c_str();
        raw = escaped.c_str();
    }
    int n;
    int number = entry->number;
    int ms = static_cast<int>(entry->timeMs);
    unsigned code = entry->code;
    switch (form) {
    case 0:
    case 50:
        n = std::snprintf(buffer, size, "%d@%dms: 0x%08X  %s\n", number, ms, code, raw);
        break;
    case 100:
        if (!colour)
            n = std::snprintf(buffer, size, "%d@<i>%dms</i>: 0x%08X  %s<BR>\n", number, ms, code, raw);
        else
            n = std::snprintf(buffer, size, "%d@<i>%dms</i>: <FONT color=%s>0x%08X  %s</FONT><BR>\n", number, ms,
                              colour, code, raw);
        break;
    case 200:
        if (!colour)
            n = std::snprintf(buffer, size,
                              "<tr class=kqerrmsg><td class=kqerrmsgnum>%d</td><td class=kqerrmsgms>%d</td><td "
                              "class=kqerrcode>0x%08X</td><td class=kqerrmsg>%s</td></tr>\n",
                              number, ms, code, raw);
        else
            n = std::snprintf(buffer, size,
                              "<tr class=kqerrmsg><td class=kqerrmsgnum>%d</td><td class=kqerrmsgms>%d</td><td "
                              "class=kqerrcode>0x%08X</td><td class=kqerrmsg><font color=%s>%s</font></td></tr>\n",
                              number, ms, code, colour, raw);
        break;
    case 300:
        n = std::snprintf(buffer, size,
                          "<messageNumber>%d</messageNumber><timeMs>%d</timeMs><errorCode>0x%08X</errorCode>"
                          "<message>%s</message>\n",
                          number, ms, code, raw);
        break;
    default:
        n = std::snprintf(buffer, size, "%s", raw);
        break;
    }
    if (n < 0)
        return 0;
    // snprintf answers the length the full text would need. A 40-character result in a buffer of
    // 16 was cut to 15 characters, so 15 is returned.
    return static_cast<size_t>(n) >= size ? static_cast<int32_t>(size - 1) : n;
}

// Finds the first entry whose number is at least the one asked for and answers the number to ask
// for next, so a caller can read on by passing each answer back. -1 means there is no such entry
// yet. Output pointers may be null.
int32_t kqLogRead(int32_t number, int32_t form, int32_t* numberOut, int32_t* yearMonth, int32_t* dayOfWeekDay,
                  int32_t* hourMinute, int32_t* secondMs, uint32_t* code, char* text, size_t textSize)
{
    if (!gSwitches.enableList.load())
        return 0;
    kqList* l = list();
    kqOSLockGuard lock(&l->lock);
    auto* oldest = reinterpret_cast<kqLogEntry*>(kqListFirst(l));
    if (number == -1)
        return (oldest ? oldest->number : 0) + kqListCount(l);
    // Starting from 0 skips far-back numbers: with gNextNumber at 1500 the search begins at 500.
    if (number == 0 && gNextNumber > 1000)
        number = gNextNumber - 1000;
    kqLogEntry* found = nullptr;
    int steps = 0;
    auto pause = [&steps] {
        if (++steps % 30 == 0)
            ::usleep(1000);
    };
    // Reading in sequence finds its entry within a step or so of the cursor. From a cursor at or
    // past the wanted number the search goes back to the earliest match, otherwise forward.
    if (gCursor && gCursor->number >= number) {
        found = gCursor;
        for (;;) {
            auto* older = reinterpret_cast<kqLogEntry*>(kqListPrev(&found->header));
            if (!older || older->number < number)
                break;
            found = older;
            pause();
        }
    } else {
        kqLogEntry* e = gCursor ? gCursor : oldest;
        while (e && e->number < number) {
            e = reinterpret_cast<kqLogEntry*>(kqListNext(&e->header));
            pause();
        }
        found = e;
    }
    if (!found) {
        gCursor = nullptr;
        return -1;
    }
    const kqSystemTime& t = found->localTime;
    if (numberOut)
        *numberOut = found->number;
    if (code)
        *code = found->code;
    if (yearMonth)
        *yearMonth = static_cast<int32_t>((static_cast<uint32_t>(t.year) << 16) | t.month);
    if (dayOfWeekDay)
        *dayOfWeekDay = static_cast<int32_t>((static_cast<uint32_t>(t.dayOfWeek) << 16) | t.day);
    if (hourMinute)
        *hourMinute = static_cast<int32_t>((static_cast<uint32_t>(t.hour) << 16) | t.minute);
    if (secondMs)
        *secondMs = static_cast<int32_t>((static_cast<uint32_t>(t.second) << 16) | t.milliseconds);
    if (text && textSize)
        kqLogFormat(found, form, text, textSize);
    gCursor = found;
    return found->number + 1;
}

// Needs no list lock because gTimeZero is atomic. The value remains after entry 0 has left the
// list.
int32_t kqLogFirstTime()
{
    if (!gSwitches.enableList.load())
        return 0;
    return static_cast<int32_t>(gTimeZero.load());
}

int32_t kqLogLastTime()
{
    if (!gSwitches.enableList.load())
        return 0;
    kqList* l = list();
    kqOSLockGuard lock(&l->lock);
    auto* newest = reinterpret_cast<kqLogEntry*>(kqListLast(l));
    return newest ? static_cast<int32_t>(newest->timeMs) : 0;
}

int32_t kqLogNow()
{
    if (!gSwitches.enableList.load())
        return 0;
    return static_cast<int32_t>(logClock());
}
