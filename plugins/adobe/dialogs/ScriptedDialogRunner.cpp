// Plays scripted user actions against a dialog, as messages, and keeps a
// readable log of what a user would have seen.
#include "plugins/adobe/dialogs/ScriptedDialogRunner.h"

#include "plugins/adobe/dialogs/DialogBase.h"
#include "plugins/adobe/dialogs/DialogTemplate.h"
#include "plugins/adobe/dialogs/QtDialogRunner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Not owned: whoever installs a runner must keep it alive until another one, or null, takes its
// place.
DialogRunner* g_installed = nullptr;

// Reads little-endian UTF-16 text up to its terminator; false past the end.
bool ReadWide(const uint8_t* b, uint32_t n, uint32_t* at, std::string* out)
{
    out->clear();
    for (;;) {
        if (*at + 2 > n)
            return false;
        const uint16_t c = uint16_t(b[*at] | b[*at + 1] << 8);
        *at += 2;
        if (!c)
            return true;
        // Characters up to 255 keep their value as a single byte; anything higher becomes a
        // question mark, so one UTF-16 unit always yields one char.
        out->push_back(c < 256 ? char(c) : '?');
    }
}

}  // namespace

// An installed runner wins over the environment, and the script variable wins over Qt. When the
// script text has changed, the old scripted runner is deleted here, so a pointer from an earlier
// call must not be kept across this one.
DialogRunner* DialogRunner::Current()
{
    if (g_installed)
        return g_installed;
    const char* script = std::getenv("ZAV_DIALOG_SCRIPT");
    if (!script)
        return QtDialogRunner::Default();
    // One scripted runner per script text, so a changed script starts afresh.
    static std::string playing;
    static ScriptedDialogRunner* runner = nullptr;
    if (!runner || playing != script) {
        delete runner;
        playing = script;
        runner = new ScriptedDialogRunner(playing);
    }
    return runner;
}

// Passing null hands the choice back to the environment.
void DialogRunner::Install(DialogRunner* runner)
{
    g_installed = runner;
}

// Splits at semicolons, drops leading spaces and skips blank steps. Trailing spaces stay, and a
// text step cannot contain a semicolon.
ScriptedDialogRunner::ScriptedDialogRunner(const std::string& script)
{
    std::stringstream s(script);
    std::string step;
    while (std::getline(s, step, ';')) {
        const size_t a = step.find_first_not_of(' ');
        if (a != std::string::npos)
            m_script.push_back(step.substr(a));
    }
}

// Walks the template with a byte offset that is checked before the reads, so truncated bytes give
// false. Items read before the failure stay in the map.
bool ScriptedDialogRunner::ParseTemplate(const uint8_t* b, uint32_t n, std::string* title,
                                         std::map<int, Item>* items)
{
    if (n < 22)
        return false;
    uint32_t style = 0;
    std::memcpy(&style, b, 4);
    const uint16_t count = uint16_t(b[8] | b[9] << 8);
    uint32_t at = 22;  // header, menu and class words
    if (!ReadWide(b, n, &at, title))
        return false;
    std::string face;
    // This style bit means a font follows the title: a two-byte point size, then the face name,
    // both skipped to reach the items.
    if (style & 0x40) {
        at += 2;
        if (!ReadWide(b, n, &at, &face))
            return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        // Items start on four-byte boundaries. With no font, a one-letter title ends at 22 + 4 =
        // 26, so the first item is read at 28.
        at = (at + 3) & ~3u;
        if (at + 22 > n)
            return false;
        const uint16_t id = uint16_t(b[at + 16] | b[at + 17] << 8);
        Item item;
        item.classOrdinal = uint16_t(b[at + 20] | b[at + 21] << 8);
        at += 22;
        if (!ReadWide(b, n, &at, &item.text) || at + 2 > n)
            return false;
        at += 2;  // creation data
        // 0xFFFF marks an item without an id of its own, which no call could address. If an id
        // repeats, the last item wins.
        if (id != 0xFFFF)
            (*items)[id] = item;
    }
    return true;
}

void ScriptedDialogRunner::Record(const std::string& line)
{
    m_log.push_back(line);
    if (const char* path = std::getenv("ZAV_DIALOG_LOG"))
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
}

// Each message is removed before it is dispatched, so a handler may post more; those are delivered
// in the same loop, in order.
void ScriptedDialogRunner::Deliver()
{
    while (!m_posted.empty() && m_dialog) {
        const auto m = m_posted.front();
        m_posted.pop_front();
        DialogBase::StaticDialogProc(m_dialog, this, m.first, m.second, 0);
    }
}

// Returns -1 on a malformed template, before the dialog gets any message. The runner passes itself
// as the window, and its methods ignore that argument.
int ScriptedDialogRunner::RunModal(DialogBase& dialog, const DialogTemplate& tmpl, void*)
{
    std::string title;
    m_items.clear();
    if (!ParseTemplate(tmpl.Bytes(), tmpl.Length(), &title, &m_items))
        return -1;
    Record("show " + title);
    m_dialog = &dialog;
    m_ended = false;
    m_endCode = 0;
    DialogBase::StaticDialogProc(&dialog, this, kDialogInit, 0, intptr_t(&dialog));
    DialogBase::StaticDialogProc(&dialog, this, kDialogActivate, 1, 0);
    // Works on a copy, since the next dialog plays the same script again.
    std::deque<std::string> steps = m_script;
    // If initialization already ended the dialog, no step is played. Messages posted during it
    // wait until the first step is done.
    while (!m_ended && !steps.empty()) {
        std::stringstream step(steps.front());
        steps.pop_front();
        std::string verb;
        int id = 0;
        step >> verb >> id;
        if (verb == "click") {
            DialogBase::StaticDialogProc(&dialog, this, kDialogCommand, uintptr_t(id & 0xFFFF), 0);
        } else if (verb == "select") {
            int n = 0;
            step >> n;
            m_items[id].selection = n;
            // The selection is stored first so the handler can read it. The high word carries the
            // notification code: "select 5001 3" sends 5001 + 65536 = 70537.
            DialogBase::StaticDialogProc(&dialog, this, kDialogCommand, uintptr_t((id & 0xFFFF) | 1 << 16), 0);
        } else if (verb == "text") {
            std::string text;
            std::getline(step, text);
            // Drops only the space that separates the id from the text, so further leading spaces
            // are kept.
            m_items[id].text = text.empty() ? text : text.substr(1);
            DialogBase::StaticDialogProc(&dialog, this, kDialogCommand, uintptr_t((id & 0xFFFF) | 0x300 << 16), 0);
        } else if (verb == "timer") {
            DialogBase::StaticDialogProc(&dialog, this, kDialogTimer, uintptr_t(id), 0);
        } else if (verb == "hotkey") {
            // The key code travels in the high word: "hotkey 65" sends 65 * 65536 = 4259840.
            DialogBase::StaticDialogProc(&dialog, this, kDialogHotKey, 0, intptr_t(id) << 16);
        }
        Deliver();
    }
    m_dialog = nullptr;
    // A script that runs out leaves the dialog as closed by the system.
    const int code = m_ended ? m_endCode : 0;
    Record("end " + std::to_string(code));
    return code;
}

// Only loads the items and logs the title: no messages are sent and no script is played. The items
// replace those of the previous dialog.
void* ScriptedDialogRunner::CreateModeless(DialogBase&, const DialogTemplate& tmpl, void*)
{
    std::string title;
    m_items.clear();
    if (!ParseTemplate(tmpl.Bytes(), tmpl.Length(), &title, &m_items))
        return nullptr;
    Record("modeless " + title);
    return this;
}

void ScriptedDialogRunner::DestroyModeless(void*)
{
    Record("destroyed");
}
// Only sets flags; RunModal leaves its loop once the current step and the posted messages are
// finished.
void ScriptedDialogRunner::EndModal(void*, int code)
{
    m_ended = true;
    m_endCode = code;
}
void ScriptedDialogRunner::Post(void*, unsigned message, uintptr_t wParam)
{
    m_posted.emplace_back(message, wParam);
}
bool ScriptedDialogRunner::HasItem(void*, int id)
{
    return m_items.count(id) != 0;
}
void ScriptedDialogRunner::SetItemText(void*, int id, const std::string& text)
{
    m_items[id].text = text;
}
std::string ScriptedDialogRunner::GetItemText(void*, int id)
{
    // Indexing adds a default item for an unknown id, so the result is then empty text.
    return m_items[id].text;
}
void ScriptedDialogRunner::ResetList(void*, int id)
{
    m_items[id].list.clear();
}
void ScriptedDialogRunner::AddListItem(void*, int id, const std::string& text)
{
    m_items[id].list.push_back(text);
}
void ScriptedDialogRunner::SetListSelection(void*, int id, int item)
{
    Item& i = m_items[id];
    // An index outside the list clears the selection: with three entries, 3 becomes -1 and the log
    // line ends without a text.
    i.selection = item >= 0 && item < int(i.list.size()) ? item : -1;
    Record("list " + std::to_string(id) + " " + (i.selection >= 0 ? i.list[size_t(i.selection)] : ""));
}
int ScriptedDialogRunner::GetListSelection(void*, int id)
{
    return m_items[id].selection;
}
void ScriptedDialogRunner::SetCheck(void*, int id, bool checked)
{
    m_items[id].checked = checked;
}
void ScriptedDialogRunner::SetItemState(void*, int id, int state)
{
    m_items[id].state = state;
}
// Reports success but schedules nothing; timer messages come only from the script's timer steps.
bool ScriptedDialogRunner::SetTimer(void*, unsigned, unsigned)
{
    return true;
}
void ScriptedDialogRunner::KillTimer(void*, unsigned) {}
bool ScriptedDialogRunner::RegisterHotKey(void*, int, unsigned)
{
    return true;
}
void ScriptedDialogRunner::UnregisterHotKey(void*, int) {}
// Returns at once and uses up no script step.
void ScriptedDialogRunner::Message(void*, const std::string& text)
{
    Record("message " + text);
}
