// While a scripted command runs, a modal box it opens would wait for a person
// who is not there (and hold the script's reply until then). The guard closes
// any modal window that appears during the command, as its Cancel or Escape
// would, and remembers its title so the command can answer an error instead.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class ScriptModalGuard : public QObject {
    Q_OBJECT
public:
    ScriptModalGuard();
    ~ScriptModalGuard() override;

    // True when a modal window was closed while the guard lived.
    bool dismissedAny() const { return !m_dismissed.isEmpty(); }
    // The titles of the windows closed, a message box's text beside its
    // title ("Title" (text)).
    const QString &dismissed() const { return m_dismissed; }

private:
    void check();

    QTimer m_timer;
    QPointer<QWidget> m_before;  // a modal window already open when the command began
    QPointer<QWidget> m_escaped;  // sent Escape on the last check
    QString m_dismissed;
};
