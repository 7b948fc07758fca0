// A label showing a picture that reports presses, releases, clicks and double
// clicks, as the bin's thumbnail and the program icons need.
#pragma once

#include <QLabel>

class ZavImageWell : public QLabel
{
    Q_OBJECT
public:
    explicit ZavImageWell(QWidget *parent = nullptr);

signals:
    void pressed();
    void released();
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
