// Asks the operator a question from inside a module. There is no platform
// dialog in the libraries: Show goes through a handler the program installs
// (a GUI program shows its own dialog on its GUI thread). Without one, the
// default handler writes the message to standard error and answers 0, the
// answer for a box that could not be shown.
#pragma once

#include <cstdint>
#include <functional>

class RynMessageBox {
public:
    enum Kind { kOk = 0, kOkCancel = 1, kCancelTryContinue = 2 };
    enum Answer { kNoAnswer = 0, kAnswerOk = 1, kAnswerCancel = 2, kAnswerTryAgain = 3, kAnswerContinue = 4 };

    // kind, caption, text, owner window; answers one of Answer.
    using Handler = std::function<int(int, const char*, const char*, uint32_t)>;

    RynMessageBox();
    RynMessageBox(const RynMessageBox&) = delete;
    RynMessageBox& operator=(const RynMessageBox&) = delete;
    virtual ~RynMessageBox();

    virtual void SetCaption(const char* caption);
    virtual void SetText(const char* text);
    virtual void SetOwner(uint32_t window);
    virtual int Show(int kind, const char* caption, const char* text, uint32_t owner);
    virtual int ShowStored(int kind);

    // Installs the process-wide handler; an empty one restores the default.
    static void SetHandler(Handler handler);
    static int DefaultHandler(int kind, const char* caption, const char* text, uint32_t owner);

private:
    struct State;
    State* m_state;
};
