// Helpers of the transport's tests: answering the message boxes the
// transport opens, the capture settings it reads, and a way into its engine
// callbacks.
#pragma once

#include "ingestdesk/viewer/UvoTransport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <memory>

// The callbacks are private: the edit engine reaches them through its registry.
class UvoTransportTestAccess
{
public:
    static int64_t captureStatic(int64_t msg, int64_t refcon) { return UvoTransport::captureCallbackStatic(msg, refcon); }
    static int64_t editStatic(int64_t msg, int64_t refcon) { return UvoTransport::editCallbackStatic(msg, refcon); }
};

namespace TransportTest {

// Answers the next message box by the button with this text; notes its
// title and text.
class BoxAnswer
{
public:
    explicit BoxAnswer(const QString &button) : m_button(button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            ++seen;
            for (QAbstractButton *b : box->buttons()) {
                if (b->text().remove(QLatin1Char('&')) == m_button) {
                    b->click();
                    return;
                }
            }
            box->reject();
        });
        m_timer.start();
    }
    QString title, text, informative;
    int seen = 0;

private:
    QString m_button;
    QTimer m_timer;
};

inline void setCaptureSetting(const char *name, const QVariant &value)
{
    QSettings().setValue(QStringLiteral("capture/") + QLatin1String(name), value);
}

} // namespace TransportTest
