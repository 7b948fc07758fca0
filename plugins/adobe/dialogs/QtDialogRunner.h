// QtDialogRunner: the window system under DialogBase when no script is set.
// It builds a modal QDialog from the template bytes (buttons, texts, edits,
// lists, combos, check and radio boxes, groups at their dialog-unit places)
// and relays what the user does to the dialog as the messages it expects.
#pragma once

#include "plugins/adobe/dialogs/DialogRunner.h"

#include <map>

class QDialog;
class QWidget;

class QtDialogRunner : public DialogRunner {
public:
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

    // The process's Qt runner: null (with the reason on stderr, once) when
    // there is no QApplication and no display to make one on.
    static QtDialogRunner* Default();

private:
    QDialog* Build(DialogBase& dialog, const DialogTemplate& tmpl, void* owner);
    QWidget* Item(void* window, int id);
};
