// ScriptedDialogRunner: a window system without windows. It reads the
// dialog's items back from the template bytes, then plays a script of user
// actions ("click 5002; select 5001 3; text 10 abc; timer 6000; hotkey 65")
// as the messages a real dialog would receive, and records what the user
// would have seen (dialogs shown, list contents, message boxes, end codes).
#pragma once

#include "plugins/adobe/dialogs/DialogRunner.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

class ScriptedDialogRunner : public DialogRunner {
public:
    struct Item {
        uint16_t classOrdinal = 0;
        std::string text;
        std::vector<std::string> list;
        int selection = -1;
        bool checked = false;
        int state = 0;
    };

    explicit ScriptedDialogRunner(const std::string& script);

    int RunModal(DialogBase& dialog, const DialogTemplate& tmpl, void* owner) override;
    void* CreateModeless(DialogBase& dialog, const DialogTemplate& tmpl, void* owner) override;
    void DestroyModeless(void* window) override;
    void EndModal(void* window, int code) override;
    void Post(void* window, unsigned message, uintptr_t wParam) override;
    bool HasItem(void* window, int id) override;
    void SetItemText(void* window, int id, const std::string& text) override;
    std::string GetItemText(void* window, int id) override;
    void ResetList(void* window, int id) override;
    void AddListItem(void* window, int id, const std::string& text) override;
    void SetListSelection(void* window, int id, int item) override;
    int GetListSelection(void* window, int id) override;
    void SetCheck(void* window, int id, bool checked) override;
    void SetItemState(void* window, int id, int state) override;
    bool SetTimer(void* window, unsigned id, unsigned milliseconds) override;
    void KillTimer(void* window, unsigned id) override;
    bool RegisterHotKey(void* window, int id, unsigned virtualKey) override;
    void UnregisterHotKey(void* window, int id) override;
    void Message(void* owner, const std::string& text) override;

    // What happened, one line per event; also appended to ZAV_DIALOG_LOG when set.
    const std::vector<std::string>& Log() const { return m_log; }
    std::map<int, Item>& Items() { return m_items; }

    // Reads the items of a template: false when the bytes are malformed.
    static bool ParseTemplate(const uint8_t* bytes, uint32_t length, std::string* title, std::map<int, Item>* items);

private:
    void Record(const std::string& line);
    void Deliver();

    std::deque<std::string> m_script;  // each dialog plays it from the start
    std::map<int, Item> m_items;
    std::deque<std::pair<unsigned, uintptr_t>> m_posted;
    std::vector<std::string> m_log;
    DialogBase* m_dialog = nullptr;
    bool m_ended = false;
    int m_endCode = 0;
};
