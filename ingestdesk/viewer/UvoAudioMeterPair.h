// The small "+" control under two neighbouring audio meters that joins them
// into a stereo pair or splits them; a click toggles the pairing.
#pragma once

#include <QWidget>

class UvoAudioMeterPair : public QWidget
{
    Q_OBJECT

public:
    UvoAudioMeterPair(int pairIndex, QWidget *parent);

    void setPaired(bool paired);
    void setMeterOn(bool on);
    void setPairingShown(bool shown);
    void setPressedHighlight(bool on);
    void setHoverHighlight(bool on);

    int pairIndex() const { return m_index; }
    bool isPaired() const { return m_paired; }
    bool isMeterOn() const { return m_on; }
    bool isPairingShown() const { return m_shown; }
    bool hasPressedHighlight() const { return m_pressed; }
    bool hasHoverHighlight() const { return m_hover; }
    QString text() const { return m_text; }

signals:
    void mouseDown(bool enabled);
    void mouseUp(bool inside);
    void mouseMove(bool inside);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index;
    QString m_text;
    bool m_paired = true;
    bool m_on = false;
    bool m_shown = true;
    bool m_pressed = false;
    bool m_hover = false;
    bool m_inside = false;
    int m_textHeight = -1;
};
