// DialogRunner: the window system under DialogBase. It shows a dialog built
// from a template, delivers its messages to DialogBase::DialogProc and
// answers the framework's few window operations. The process has one
// current runner; ScriptedDialogRunner plays a script of user actions and is
// chosen when ZAV_DIALOG_SCRIPT is set, for tests and headless hosts;
// otherwise QtDialogRunner shows real windows when a display is there.
#pragma once

#include <cstdint>
#include <string>

class DialogBase;
class DialogTemplate;

class DialogRunner {
public:
    virtual ~DialogRunner() = default;

    // Runs the dialog modally; answers its end code, or -1 when it cannot be shown.
    virtual int RunModal(DialogBase& dialog, const DialogTemplate& tmpl, void* owner) = 0;
    // Modeless: creates and shows it; answers the window, or null.
    virtual void* CreateModeless(DialogBase& dialog, const DialogTemplate& tmpl, void* owner) = 0;
    virtual void DestroyModeless(void* window) = 0;
    virtual void EndModal(void* window, int code) = 0;
    virtual void Post(void* window, unsigned message, uintptr_t wParam) = 0;

    virtual bool HasItem(void* window, int id) = 0;
    virtual void SetItemText(void* window, int id, const std::string& text) = 0;
    virtual std::string GetItemText(void* window, int id) = 0;
    virtual void ResetList(void* window, int id) = 0;
    virtual void AddListItem(void* window, int id, const std::string& text) = 0;
    virtual void SetListSelection(void* window, int id, int item) = 0;
    virtual int GetListSelection(void* window, int id) = 0;
    virtual void SetCheck(void* window, int id, bool checked) = 0;
    virtual void SetItemState(void* window, int id, int state) = 0;
    virtual bool SetTimer(void* window, unsigned id, unsigned milliseconds) = 0;
    virtual void KillTimer(void* window, unsigned id) = 0;
    virtual bool RegisterHotKey(void* window, int id, unsigned virtualKey) = 0;
    virtual void UnregisterHotKey(void* window, int id) = 0;
    // A message box with one OK button.
    virtual void Message(void* owner, const std::string& text) = 0;

    // The process's runner (the scripted one when ZAV_DIALOG_SCRIPT is set,
    // else the Qt one), or null when no window system is available.
    static DialogRunner* Current();
    // Replaces the current runner (not owned); null restores the default.
    static void Install(DialogRunner* runner);
};
