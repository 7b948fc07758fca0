// The table-driven dialog: template building from the control records,
// message handling (commands, timers, hot keys, colours, the end message)
// and the value exchange with the controls.
#include "plugins/adobe/dialogs/DialogBase.h"

#include "plugins/adobe/dialogs/DialogRunner.h"
#include "plugins/adobe/dialogs/DialogTemplate.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs a dialog from its table of control records. DoModal turns the records into a template and
// hands it to the current runner, which sends window messages back to DialogProc. DialogProc
// routes them: the init message fills the controls, commands go to OnCommand, one timer refreshes
// live text, and the end message releases hot keys and timers before closing the window.
// UpdateControls is where lists, checks and states move to the widgets, asking the virtual getters
// by control id. Controls are addressed by index in the table and by id in the window.
constexpr uint32_t kVisible = 0x10000000, kDisabled = 0x08000000, kTabStop = 0x00010000, kVScroll = 0x00200000;
constexpr uint32_t kCaption = 0x00C00000, kCentre = 0x0800;
// kReadOnly and kCentre share the bit 0x0800: the low half of a style is read by window class, so
// one applies to edit controls and the other to the dialog itself.
constexpr uint32_t kComboDropDownList = 0x3, kCheckBox = 0x2, kReadOnly = 0x0800, kBlackFrame = 0x7;
constexpr unsigned kTimerLive = 6000, kTimerTick = 6001;
constexpr unsigned kButtonClicked = 0, kEditChange = 0x300, kEditKillFocus = 0x200, kComboSelChange = 1;

}  // namespace

DialogBase::DialogBase() = default;

DialogBase::~DialogBase()
{
    BaseCleanup();
}

void DialogBase::BaseCleanup()
{
    DialogRunner* runner = DialogRunner::Current();
    if (m_modeless && m_modelessWindow && runner) {
        runner->Post(m_modelessWindow, kDialogEnd, 0);
        m_modelessWindow = nullptr;
    }
    m_labelBrush = nullptr;
    m_editBrush = nullptr;
}

void DialogBase::Cleanup()
{
    BaseCleanup();
}

bool DialogBase::DoModal()
{
    // The brushes are addresses of this object's own colour arrays; they are null before the first
    // run and after BaseCleanup, which DialogProc answers as 0.
    m_labelBrush = m_labelBackground;
    m_editBrush = m_editBackground;
    DialogRect r;
    GetDialogRect(&r);
    DialogTemplate t(m_title, kCaption | kCentre, int16_t(r.left), int16_t(r.top), int16_t(r.right - r.left),
                     int16_t(r.bottom - r.top), "Tahoma", 8);
    for (int i = 0; i < GetControlCount(); ++i) {
        DialogRect c;
        GetControlRect(i, &c);
        const int id = GetControlId(i);
        const int state = GetControlState(i);
        const char* text = GetControlTitle(i);
        // State 0 gives 0x10000000, state 2 gives 0x18000000 (shown but disabled), and others give
        // 0, which leaves the control hidden.
        const uint32_t base = state == 0 ? kVisible : state == 2 ? kVisible | kDisabled : 0;
        const int16_t x = int16_t(c.left), y = int16_t(c.top), w = int16_t(c.right - c.left);
        const int16_t h = int16_t(c.bottom - c.top);
        switch (GetControlKind(i)) {
        case 1: t.AddButton(text, base | kTabStop, x, y, w, h, uint16_t(id)); break;
        case 2: t.AddEdit(text, base | kTabStop, x, y, w, 12, uint16_t(id)); break;
        // For a drop-down list the template height covers the opened list, so the record's height
        // is replaced by 200.
        case 3: t.AddComboBox(text, base | kComboDropDownList | kVScroll | kTabStop, x, y, w, 200, uint16_t(id)); break;
        case 4: t.AddEdit(text, base | kReadOnly, x, y, w, h, uint16_t(id)); break;
        case 5: t.AddButton(text, base | kCheckBox | kTabStop, x, y, w, h, uint16_t(id)); break;
        case 6: t.AddListBox(text, base | kVScroll | kTabStop, x, y, w, 200, uint16_t(id)); break;
        // Frames and labels get the shared id 0xFFFF instead of their own, so the Qt runner does
        // not register them and UpdateControls passes over them.
        case 7: t.AddStatic(text, base | kBlackFrame, x, y, w, h, 0xFFFF); break;
        case 8: t.AddEdit(text, base | kReadOnly, x, y, w, h, uint16_t(id)); break;
        case 9: t.AddStatic(text, base, x, y, w, h, 0xFFFF); break;
        default: break;
        }
    }
    DialogRunner* runner = DialogRunner::Current();
    if (!runner)
        return false;
    // End code 1 alone counts as accepted; a cancel and a runner that could not show the dialog
    // (-1) both give false.
    if (!m_modeless)
        return runner->RunModal(*this, t, m_owner) == 1;
    m_modelessWindow = runner->CreateModeless(*this, t, m_owner);
    return false;
}

intptr_t DialogBase::StaticDialogProc(DialogBase* object, void* window, unsigned message, uintptr_t wParam,
                                      intptr_t lParam)
{
    return object ? object->DialogProc(window, message, wParam, lParam) : 0;
}

intptr_t DialogBase::DialogProc(void* window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    m_window = window;
    DialogRunner* runner = DialogRunner::Current();
    switch (message) {
    case kDialogInit:
        if (runner) {
            // A timer that could not be started gets period 0, so the end message does not try to
            // stop it.
            if (m_timerPeriod6000 && !runner->SetTimer(window, kTimerLive, m_timerPeriod6000))
                m_timerPeriod6000 = 0;
            if (m_timerPeriod6001 && !runner->SetTimer(window, kTimerTick, m_timerPeriod6001))
                m_timerPeriod6001 = 0;
        }
        // Filled before m_initialised is set, so notifications raised by the first fill do not
        // reach OnCommand.
        UpdateControls(true, false);
        m_initialised = true;
        return 1;
    case kDialogCommand: {
        // The id is in the low 16 bits and the notification code above it: a choice in list 5003
        // arrives as 0x1138B, code 1 and id 0x138B.
        const int id = int(wParam & 0xFFFF);
        const unsigned code = unsigned(wParam >> 16) & 0xFFFF;
        const int index = FindControl(id);
        const int kind = index >= 0 ? GetControlKind(index) : 0;
        bool notify = false, apply = false;
        int value = 0;
        if ((kind == 1 || kind == 5) && code == kButtonClicked)
            notify = true;
        else if (kind == 2)
            notify = code == kEditChange, apply = code == kEditKillFocus;
        else if (kind == 3 && code == kComboSelChange) {
            notify = true;
            // Read before OnCommand, because the refresh that follows empties and refills the
            // list.
            value = runner ? runner->GetListSelection(window, id) : 0;
        }
        if (m_applyOnOk && id == 1)
            apply = true;
        bool called = false;
        if (notify && m_initialised) {
            called = true;
            // OnCommand answers 0 to stay open and refresh, 1 to accept, 2 to cancel; other values
            // do neither. The end is posted rather than carried out here, so the widget whose
            // signal led here is not torn down inside its own handler.
            const int r = OnCommand(id, value);
            if (r == 0)
                UpdateControls(false, false);
            else if ((r == 1 || r == 2) && runner)
                runner->Post(window, kDialogEnd, r == 1 ? 1 : 0);
        }
        if (apply && m_applyOnOk) {
            ApplyAll();
            UpdateControls(true, false);
        }
        return called ? 1 : 0;
    }
    case kDialogTimer:
        if (wParam == kTimerLive)
            UpdateControls(false, true);
        else if (wParam == kTimerTick)
            OnTimer();
        return 1;
    case kDialogActivate:
        Activate(window, wParam != 0);
        return 1;
    case kDialogHotKey:
        OnHotKey(unsigned(uintptr_t(lParam) >> 16) & 0xFFFF);
        return 1;
    case kDialogCtlColorEdit:
        return m_customColours ? intptr_t(m_editBrush) : 0;
    case kDialogCtlColorMsgBox:
    case kDialogCtlColorListBox:
    case 0x135:
    case 0x136:
    case 0x137:
    case kDialogCtlColorStatic:
        return m_customColours ? intptr_t(m_labelBrush) : 0;
    case kDialogEnd:
        // Hot keys and timers belong to the window, so they go while it still exists. The periods
        // are then zeroed; a later run has no timers unless they are set again.
        Activate(window, false);
        if (runner) {
            if (m_timerPeriod6000)
                runner->KillTimer(window, kTimerLive);
            if (m_timerPeriod6001)
                runner->KillTimer(window, kTimerTick);
        }
        m_timerPeriod6000 = m_timerPeriod6001 = 0;
        if (runner) {
            if (m_modeless)
                runner->DestroyModeless(window);
            else
                runner->EndModal(window, int(wParam & 0xFFFF));
        }
        return 1;
    default: return 0;
    }
}

void DialogBase::OnHotKey(unsigned) {}

// Exchanges values with the window. With load, edit boxes are filled from the object; without it
// they are read into OnTextChanged, so a refresh after a command keeps what the user typed.
// liveOnly limits the pass to kind 8, the text refreshed by the timer.
void DialogBase::UpdateControls(bool load, bool liveOnly)
{
    DialogRunner* runner = DialogRunner::Current();
    if (!runner || !m_window)
        return;
    for (int i = 0; i < GetControlCount(); ++i) {
        const int id = GetControlId(i);
        const int kind = GetControlKind(i);
        if (!runner->HasItem(m_window, id) || (liveOnly && kind != 8))
            continue;
        std::string text;
        switch (kind) {
        case 2:
            if (load) {
                GetControlText(id, &text);
                runner->SetItemText(m_window, id, text);
            } else {
                text = runner->GetItemText(m_window, id);
                // Keeps the first line, at most 1023 bytes; with no newline, find gives npos and
                // the 1023 limit applies.
                text = text.substr(0, std::min(text.find('\n'), size_t(1023)));
                OnTextChanged(id, text);
            }
            break;
        case 3: {
            runner->ResetList(m_window, id);
            const int n = GetItemCount(id);
            for (int k = 0; k < n; ++k) {
                std::string item;
                GetItemText(id, k, &item);
                runner->AddListItem(m_window, id, item);
            }
            runner->SetListSelection(m_window, id, GetControlValue(id));
            break;
        }
        case 4:
            GetControlText(id, &text);
            runner->SetItemText(m_window, id, text);
            break;
        case 5: runner->SetCheck(m_window, id, GetControlValue(id) != 0); break;
        case 8: {
            GetControlText(id, &text);
            // Written only on a difference, since setting the text again would drop the user's
            // selection on each timer tick.
            if (runner->GetItemText(m_window, id).substr(0, 1024) != text)
                runner->SetItemText(m_window, id, text);
            break;
        }
        default: break;
        }
        // Applied to each control the pass reaches, so a changed GetControlState answer shows up
        // without a call of its own.
        runner->SetItemState(m_window, id, GetControlState(i));
    }
}

void DialogBase::ApplyAll()
{
    for (int i = 0; i < GetControlCount(); ++i)
        ApplyControl(GetControlId(i));
}

void DialogBase::GetControlColour(int index, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    const uint32_t c = index >= 0 && index < m_controlCount ? m_controls[index].colour : 0;
    *red = uint8_t(c), *green = uint8_t(c >> 8), *blue = uint8_t(c >> 16);
}

// Moves the rectangle to the origin, so right and bottom become width and height; the height is
// also the return value.
int DialogBase::GetControlSize(int index, DialogRect* rect)
{
    GetControlRect(index, rect);
    rect->right -= rect->left, rect->bottom -= rect->top;
    rect->left = rect->top = 0;
    return rect->bottom;
}

void DialogBase::GetControlRect(int index, DialogRect* rect)
{
    *rect = DialogRect();
    if (index < 0 || index >= m_controlCount)
        return;
    const DialogControl& c = m_controls[index];
    *rect = DialogRect{c.x, c.y, c.x + c.width, c.y + c.height};
}

int DialogBase::GetControlKind(int index)
{
    return index >= 0 && index < m_controlCount ? m_controls[index].kind : 0;
}
int DialogBase::GetControlCount()
{
    return m_controlCount;
}
int DialogBase::GetControlState(int index)
{
    return index >= 0 && index < m_controlCount ? m_controls[index].state : 0;
}
const char* DialogBase::GetControlTitle(int index)
{
    return index >= 0 && index < m_controlCount ? m_controls[index].text : nullptr;
}
int DialogBase::GetControlValue(int)
{
    return 0;
}

void DialogBase::GetDialogRect(DialogRect* rect)
{
    DialogRect u;  // starts at the origin, which the union keeps
    for (int i = 0; i < GetControlCount(); ++i) {
        DialogRect c;
        GetControlRect(i, &c);
        u.left = std::min(u.left, c.left), u.top = std::min(u.top, c.top);
        u.right = std::max(u.right, c.right), u.bottom = std::max(u.bottom, c.bottom);
    }
    // Leaves a margin of 5 units right and below: the deck dialog's Cancel button ends at 185,
    // 109, so that dialog measures 190 by 114.
    u.right += 5, u.bottom += 5;
    *rect = u;
}

int DialogBase::GetControlId(int index)
{
    return index >= 0 && index < m_controlCount ? m_controls[index].id : 0;
}
int DialogBase::FindControl(int id)
{
    for (int i = 0; i < m_controlCount; ++i)
        if (m_controls[i].id == id)
            return i;
    return -1;
}
int DialogBase::GetItemCount(int)
{
    return 0;
}
void DialogBase::GetItemText(int, int, std::string* text)
{
    text->clear();
}
void DialogBase::GetControlText(int, std::string* text)
{
    text->clear();
}
int DialogBase::GetHotKeyCount(void*, bool)
{
    return 0;
}
unsigned DialogBase::GetHotKey(int)
{
    return 0;
}

void DialogBase::Activate(void* window, bool active)
{
    DialogRunner* runner = DialogRunner::Current();
    const int n = GetHotKeyCount(window, active);
    for (int i = 0; runner && i < n; ++i) {
        // m_hotKeysRegistered keeps a repeated activation from registering the keys again; the
        // index i is the id needed to unregister them.
        if (active && !m_hotKeysRegistered)
            runner->RegisterHotKey(window, i, GetHotKey(i));
        else if (!active && m_hotKeysRegistered)
            runner->UnregisterHotKey(window, i);
    }
    m_hotKeysRegistered = active;
}

void DialogBase::OnTextChanged(int, const std::string&) {}
void DialogBase::ApplyControl(int) {}

void DialogBase::SetControlText(int id, const std::string& text)
{
    DialogRunner* runner = DialogRunner::Current();
    if (runner && m_window)
        runner->SetItemText(m_window, id, text);
}

int DialogBase::OnCommand(int, int)
{
    // Without an override, a command closes the dialog as cancelled.
    return 2;
}

void DialogBase::SetControlState(int index, int state)
{
    // Changes the record only; the widget follows at the next UpdateControls pass that reaches it.
    if (index >= 0 && index < m_controlCount)
        m_controls[index].state = state;
}

void DialogBase::OnTimer() {}

void DialogBase::EndWith(int code)
{
    DialogRunner* runner = DialogRunner::Current();
    // Posts the low 8 bits of the code, so 256 ends the dialog with 0 and -1 with 255.
    if (runner && m_window)
        runner->Post(m_window, kDialogEnd, uintptr_t(code & 0xFF));
}
