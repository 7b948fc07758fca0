// A label that pops up a menu: a mouse press emits menuClicked with the event
// and the label itself, so one slot can serve several labels.
#pragma once

#include <QLabel>

#include <QMouseEvent>

class UvoMenuLabel : public QLabel
{
    Q_OBJECT
public:
    explicit UvoMenuLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void menuClicked(QMouseEvent *event, QWidget *source);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
