// One progress ring of a result panel with its big number. The ring is drawn
// incrementally into its own image, one dot per degree, so a dial can follow
// hundreds of samples per second without redrawing.
#pragma once

#include "benchtool/gui/ZQWidget.h"

#include <QColor>
#include <QPixmap>

class Overlay : public ZQWidget
{
public:
    explicit Overlay(const QColor &colour, QWidget *parent = nullptr);

    void setAngle(int angle);
    void setValues(int framesPerSecond, int megabytesPerSecond);
    void setShowFrames(bool frames) { m_showFrames = frames; update(); }

    bool showFrames() const { return m_showFrames; }
    int lastAngle() const { return m_lastAngle; }
    int shownValue() const { return m_showFrames ? m_fps : m_mbps; }
    const QPixmap &ring() const { return m_ring; }
    // Pixels left of the centre where a number of this value starts.
    static int numberOffset(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_showFrames = false;
    QPixmap m_ring;
    QColor m_colour;
    int m_angle = 0;
    int m_lastAngle = 0;
    QPoint m_centre{155, 155};
    int m_fps = 0;
    int m_mbps = 0;
};
