// The hook sits on the window's native window (where Qt delivers the expose
// that paints it) once the widget is shown; the work is queued behind the
// expose, so it runs after the paint has been handed to the display.
#include "widgets/ZavAfterFirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class FirstPaintHook : public QObject
{
public:
    FirstPaintHook(QWidget *window, std::function<void()> work)
        : QObject(window), m_window(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            if (QWindow *handle = m_window->windowHandle())
                handle->installEventFilter(this);
            // No expose (a minimised or hidden start): the work still runs.
            QTimer::singleShot(500, this, [this] { run(); });
        } else if (watched != m_window && event->type() == QEvent::Expose) {
            auto *handle = static_cast<QWindow *>(watched);
            if (handle->isExposed())
                QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        if (m_done)
            return;
        m_done = true;
        if (m_window) {
            m_window->removeEventFilter(this);
            if (QWindow *handle = m_window->windowHandle())
                handle->removeEventFilter(this);
        }
        const std::function<void()> work = std::move(m_work);
        deleteLater();
        work();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_shown = false;
    bool m_done = false;
};

} // namespace

void ZavAfterFirstPaint(QWidget *window, std::function<void()> work)
{
    if (window && work)
        new FirstPaintHook(window, std::move(work));
}
