// Closes modal windows opened by a scripted command (see the header).
#include "ingestdesk/shell/script/ScriptModalGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QDialog>
#include <QMessageBox>

ScriptModalGuard::ScriptModalGuard()
{
    m_before = QApplication::activeModalWidget();
    // A modal box runs its own event loop, in which this timer still fires.
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ScriptModalGuard::check);
    m_timer.start();
}

ScriptModalGuard::~ScriptModalGuard()
{
    m_timer.stop();
}

void ScriptModalGuard::check()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == m_before)
        return;
    if (modal == m_escaped) {
        // Escape did not close it.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        m_escaped = nullptr;
        return;
    }
    QString title = modal->windowTitle();
    QString text;
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        text = box->text().simplified();
    if (title.isEmpty())
        title = text.isEmpty() ? QString::fromLatin1(modal->metaObject()->className()) : text;
    if (!m_dismissed.isEmpty())
        m_dismissed += QStringLiteral(", ");
    m_dismissed += QLatin1Char('"') + title + QLatin1Char('"');
    if (!text.isEmpty() && text != title)
        m_dismissed += QStringLiteral(" (%1)").arg(text);
    // First as the Escape key would: a message box answers its Cancel
    // button, a dialog rejects.
    m_escaped = modal;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(modal, &escape);
}
