// One progress ring of a result panel with its big number. The ring is drawn
// incrementally into its own image, one dot per degree, so a dial can follow
// hundreds of samples per second without redrawing.
#pragma once

#include "benchtool/gui/ZQWidget.h"

#include <QColor>
#include <QFont>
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
    // Radius of the ring's inside: the dots stand 129.5 pixels from the
    // centre and are 30 pixels wide.
    static constexpr int kInnerRadius = 114;
    // Where the number of a value is drawn and the font it is drawn in: at
    // the number's own offset in 66 points when it fits inside the ring,
    // else centred in the largest size that fits (four and five digits).
    void numberLayout(int value, QFont *font, QPoint *baseline) const;
    // The ink of the number as painted, in widget co-ordinates.
    QRect numberRect(int value) const;
    QPoint centre() const { return m_centre; }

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
