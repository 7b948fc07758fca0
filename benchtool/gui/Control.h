// The buttons of a result panel: start/stop, frames/s and MB/s.
#pragma once

#include "benchtool/gui/ZQWidget.h"

#include <QPixmap>

class ImageButton;
class Results;

class Control : public ZQWidget
{
public:
    explicit Control(Results *panel);

    void setRunning(bool running);
    void setFramesActive(bool frames);
    ImageButton *startStop() const { return m_startStop; }
    ImageButton *framesButton() const { return m_frames; }
    ImageButton *mbButton() const { return m_mb; }

private:
    QPixmap m_start, m_stop, m_fpsOff, m_fpsOn, m_mbOff, m_mbOn;
    ImageButton *m_startStop;
    ImageButton *m_frames;
    ImageButton *m_mb;
};
