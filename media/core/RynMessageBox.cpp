/*
 * Passes a question to one process-wide handler and checks the answer that comes back. ShowStored
 * feeds the object's caption, text and owner into Show, which itself uses only its arguments.
 * SetHandler and Show reach the shared handler under the same mutex.
 */
#include "media/core/RynMessageBox.h"

#include <cstdio>
#include <mutex>
#include <string>

struct RynMessageBox::State {
    uint32_t owner = 0;
    std::string text;
    std::string caption;
};

namespace {

// A local static is built on first use, so SetHandler also works while other static objects are
// still being constructed.
std::mutex& HandlerMutex()
{
    static std::mutex m;
    return m;
}

RynMessageBox::Handler& InstalledHandler()
{
    static RynMessageBox::Handler h;
    return h;
}

const char* KindButtons(int kind)
{
    switch (kind) {
    case RynMessageBox::kOk: return "OK";
    case RynMessageBox::kOkCancel: return "OK, Cancel";
    default: return "Cancel, Try Again, Continue";
    }
}

} // namespace

RynMessageBox::RynMessageBox() : m_state(new State) {}

RynMessageBox::~RynMessageBox()
{
    delete m_state;
}

void RynMessageBox::SetCaption(const char* caption)
{
    // Null is stored as empty text, because a std::string must not be assigned from a null
    // pointer.
    m_state->caption = caption ? caption : "";
}

void RynMessageBox::SetText(const char* text)
{
    m_state->text = text ? text : "";
}

void RynMessageBox::SetOwner(uint32_t window)
{
    m_state->owner = window;
}

int RynMessageBox::Show(int kind, const char* caption, const char* text, uint32_t owner)
{
    if (kind < kOk || kind > kCancelTryContinue)
        return kNoAnswer;
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(HandlerMutex());
        // Calling a copy lets SetHandler replace the handler while a question is still open.
        handler = InstalledHandler();
    }
    // The handler runs outside the lock: it blocks until the operator answers.
    int answer = handler ? handler(kind, caption ? caption : "", text ? text : "", owner)
                         : DefaultHandler(kind, caption, text, owner);
    // A handler result outside 1 to 4, such as 7, is reported as 0.
    return (answer >= kAnswerOk && answer <= kAnswerContinue) ? answer : kNoAnswer;
}

int RynMessageBox::ShowStored(int kind)
{
    return Show(kind, m_state->caption.c_str(), m_state->text.c_str(), m_state->owner);
}

void RynMessageBox::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(HandlerMutex());
    InstalledHandler() = std::move(handler);
}

int RynMessageBox::DefaultHandler(int kind, const char* caption, const char* text, uint32_t)
{
    fprintf(stderr, "[%s] %s (%s)\n", caption ? caption : "", text ? text : "", KindButtons(kind));
    return kNoAnswer;
}
