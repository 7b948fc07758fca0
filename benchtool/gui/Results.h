// The result panel of a test page: two dials (left capture/writes, right
// playback/reads) with progress rings and rates, the start/stop and unit
// buttons, and the button that opens and closes the charts.
#pragma once

#include "benchtool/gui/BenchGuiTypes.h"
#include "benchtool/gui/ZQWidget.h"

#include <QColor>
#include <QPixmap>

class Control;
class ImageButton;
class Overlay;
class QLabel;

class Results : public ZQWidget
{
    Q_OBJECT
public:
    // Faces: frames/s left, frames/s right, MB/s left, MB/s right.
    Results(const QPixmap &fpsLeft, const QPixmap &fpsRight, const QPixmap &mbLeft, const QPixmap &mbRight,
            const QColor &leftColour, const QColor &rightColour, QWidget *parent = nullptr);

    void showFramesPerSecond();
    void showMegabytesPerSecond();
    void setDisplayMode(int mode);
    void setFrameCount(int frames);
    void setLeftProgress(int index);
    void setRightProgress(int index);
    void setValues(int leftMBps, int leftFps, int rightMBps, int rightFps);
    void setGraphsOpen(bool open);
    void setRunning(bool running);

    Overlay *leftOverlay() const { return m_left; }
    Overlay *rightOverlay() const { return m_right; }
    Control *control() const { return m_control; }
    ImageButton *graphButton() const { return m_graphButton; }

signals:
    void sig_toggleTest();
    void sig_toggleGraph();
    void sig_displayMode(eDisplayMode mode);

public slots:
    void slot_framesClicked();
    void slot_mbClicked();

private:
    QPixmap m_fpsLeft, m_fpsRight, m_mbLeft, m_mbRight;
    QLabel *m_leftFace;
    QLabel *m_rightFace;
    ImageButton *m_graphButton;
    QPixmap m_graphOpen, m_graphClose;
    Control *m_control;
    Overlay *m_left;
    Overlay *m_right;
    int m_lastIndex = 0;
};
