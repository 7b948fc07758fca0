// The spring-loaded deck shuttle of the transport: dragging it away from the
// centre asks for up to 16 times normal speed either way; letting go of the
// left button returns it to the centre (stop).
#pragma once

#include <QSlider>

class UvoShuttleControl : public QSlider
{
    Q_OBJECT

public:
    explicit UvoShuttleControl(QWidget *parent = nullptr);

    // Horizontal position of the tick for slider value t within a contents
    // rectangle of the given width.
    static double tickPosition(int t, int contentsWidth);

signals:
    void speedChanged(float value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void notifyOfSpeedChange(int value);
};
