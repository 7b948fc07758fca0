// DialogBase: a dialog described by a table of control records, turned into
// an in-memory template when it runs; values move between the object and the
// controls through virtual operations a subclass overrides.
#pragma once

#include <cstdint>
#include <string>

// Describes a dialog as an array of fixed-size control records that a subclass copies into its
// object before DoModal. Getters by index read the records; those by id (values, lists, text)
// answer 0 or empty until a subclass overrides them. Messages come in through StaticDialogProc and
// DialogProc, which call these getters and OnCommand. In a record, position and size are dialog
// units, while kind and state pick the widget and its styles.
struct DialogControl {
    char text[64];
    int32_t x, y, width, height;
    // 1 button, 2 edit, 3 drop-down list, 4 and 8 read-only edit (8 follows the live timer), 5
    // check box, 6 list box, 7 frame, 9 label.
    int32_t kind;
    uint32_t colour;  // red in the low byte
    int32_t id;
    uint32_t unused;
    int32_t state;    // 0 shown, 1 hidden, 2 disabled
};

struct DialogRect {
    // For a control, right and bottom are x + width and y + height, so a size is a plain
    // difference.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum : unsigned {
    kDialogInit = 0x110,
    kDialogCommand = 0x111,
    kDialogTimer = 0x113,
    kDialogActivate = 0x006,
    kDialogHotKey = 0x312,
    kDialogCtlColorMsgBox = 0x132,
    kDialogCtlColorEdit = 0x133,
    kDialogCtlColorListBox = 0x134,
    kDialogCtlColorStatic = 0x138,
    kDialogEnd = 0x464,
};

class DialogBase {
public:
    static constexpr int kMaxControls = 100;

    DialogBase();
    virtual ~DialogBase();
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;

    virtual bool DoModal();
    virtual void Cleanup();
    virtual intptr_t DialogProc(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
    virtual void OnHotKey(unsigned virtualKey);
    virtual void UpdateControls(bool load, bool liveOnly);
    virtual void ApplyAll();
    virtual void GetControlColour(int index, uint8_t* red, uint8_t* green, uint8_t* blue);
    virtual int GetControlSize(int index, DialogRect* rect);
    virtual void GetControlRect(int index, DialogRect* rect);
    virtual int GetControlKind(int index);
    virtual int GetControlCount();
    virtual int GetControlState(int index);
    virtual const char* GetControlTitle(int index);
    virtual int GetControlValue(int id);
    virtual void GetDialogRect(DialogRect* rect);
    virtual int GetControlId(int index);
    virtual int FindControl(int id);
    virtual int GetItemCount(int id);
    virtual void GetItemText(int id, int item, std::string* text);
    virtual void GetControlText(int id, std::string* text);
    virtual int GetHotKeyCount(void* window, bool activate);
    virtual unsigned GetHotKey(int n);
    virtual void Activate(void* window, bool active);
    virtual void OnTextChanged(int id, const std::string& text);
    virtual void ApplyControl(int id);
    virtual void SetControlText(int id, const std::string& text);
    // Answers 0 to stay open, 1 for OK, 2 for cancel; value is the selected row for a drop-down
    // list and 0 otherwise.
    virtual int OnCommand(int id, int value);
    virtual void SetControlState(int index, int state);
    virtual void OnTimer();
    virtual void EndWith(int code);

    // The window system's entry: finds the object of a window.
    static intptr_t StaticDialogProc(DialogBase* object, void* window, unsigned message, uintptr_t wParam,
                                     intptr_t lParam);

protected:
    void BaseCleanup();

    void* m_window = nullptr;
    // How many of the records are filled; it must not exceed kMaxControls.
    int32_t m_controlCount = 0;
    DialogControl m_controls[kMaxControls] = {};
    char m_title[1024] = {};
    void* m_owner = nullptr;
    // Periods in milliseconds, to be set before the dialog runs; 0 means no timer.
    uint32_t m_timerPeriod6000 = 0;
    uint32_t m_timerPeriod6001 = 0;
    bool m_initialised = false;
    bool m_modeless = false;
    void* m_modelessWindow = nullptr;
    bool m_hotKeysRegistered = false;
    // Makes the command with id 1, and an edit box losing focus, call ApplyAll.
    bool m_applyOnOk = false;
    bool m_customColours = false;
    uint8_t m_labelText[3] = {255, 255, 255};
    uint8_t m_labelBackground[3] = {0, 0, 0};
    uint8_t m_editBackground[3] = {128, 128, 128};
    uint8_t m_editText[3] = {0, 0, 0};
    // Brushes stand for the colours handed to the window system.
    const uint8_t* m_labelBrush = nullptr;
    const uint8_t* m_editBrush = nullptr;
};
