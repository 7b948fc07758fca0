// Test stand-in for the main window: the dialog's parent, with the slot the
// dialog connects its announcements to, recording every call in order.
#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class PreferencesAnnouncementSink : public QWidget {
    Q_OBJECT
public:
    QList<QPair<int, int>> calls;

public slots:
    void preferenceChanged(int type, int value) { calls.append(qMakePair(type, value)); }
};
