// The configuration program's slider: it reports right clicks, tells whether
// the left button holds it (so a refresh does not fight a drag) and paints its
// own tick marks on horizontal sliders.
#pragma once

#include <QSlider>

class ZavSlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(bool bigThumbMode READ bigThumbMode WRITE setBigThumbMode DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit ZavSlider(QWidget* parent = nullptr);
    ZavSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isLeftButtonPressed() const { return mLeftButtonPressed; }
    // Only kept: style sheets select on it.
    bool bigThumbMode() const { return mBigThumbMode; }
    void setBigThumbMode(bool on) { mBigThumbMode = on; }

signals:
    void rightClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool mLeftButtonPressed = false;
    bool mBigThumbMode = false;
};
