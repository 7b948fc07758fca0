// The clickable part the audio meter and its stereo pair control share: the
// on, pressed and hover states they draw, and the press, move and release
// reports the channel row turns into switching. Written once here so that
// both controls report a click the same way.
#pragma once

#include <QWidget>

class UvoAudioSwitch : public QWidget
{
    Q_OBJECT

public:
    explicit UvoAudioSwitch(QWidget *parent = nullptr);

    void setMeterOn(bool on);
    void setPressedHighlight(bool on);
    void setHoverHighlight(bool on);
    bool isMeterOn() const { return m_on; }
    bool hasPressedHighlight() const { return m_pressed; }
    bool hasHoverHighlight() const { return m_hover; }

signals:
    // Pressed while the switch was on (`enabled`) or off.
    void mouseDown(bool enabled);
    // Released, over the switch or not.
    void mouseUp(bool inside);
    // The pointer went onto or off the switch.
    void mouseMove(bool inside);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_on = false;
    bool m_pressed = false;
    bool m_hover = false;
    bool m_inside = false;
};
