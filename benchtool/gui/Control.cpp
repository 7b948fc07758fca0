// Result panel buttons, laid over the dials with a transparent background.
#include "benchtool/gui/Control.h"

#include "benchtool/gui/BenchGuiTypes.h"
#include "benchtool/gui/ImageButton.h"
#include "benchtool/gui/Results.h"

Control::Control(Results *panel) : ZQWidget(panel)
{
    setStyleSheet(QStringLiteral("QWidget{background:none;}"));
    m_start = benchImage(":/media/icon_start.png");
    m_stop = benchImage(":/media/icon_stop.png");
    m_fpsOff = benchImage(":/media/b_non_active_fsec.png");
    m_fpsOn = benchImage(":/media/b_active_fsec.png");
    m_mbOff = benchImage(":/media/b_non_active_mbsec.png");
    m_mbOn = benchImage(":/media/b_active_mbsec.png");
    // The buttons are made inside the panel, in the order they are laid out.
    auto *row = new ZQHBoxLayout(this);
    auto *column = new ZQVBoxLayout;
    row->addStretch();
    row->addLayout(column);
    row->addStretch();
    row->addSpacing(1);
    m_mb = new ImageButton(m_mbOff, this);
    m_frames = new ImageButton(m_fpsOff, this);
    m_startStop = new ImageButton(m_start, this);
    column->addSpacing(38);
    column->addWidget(m_mb, 0, Qt::AlignHCenter);
    column->addSpacing(7);
    column->addWidget(m_frames, 0, Qt::AlignHCenter);
    column->addStretch();
    column->addWidget(m_startStop);
    column->addSpacing(75);

    connect(m_startStop, &QPushButton::clicked, panel, &Results::sig_toggleTest);
    connect(m_frames, &QPushButton::clicked, panel, &Results::slot_framesClicked);
    connect(m_mb, &QPushButton::clicked, panel, &Results::slot_mbClicked);
}

void Control::setRunning(bool running)
{
    m_startStop->setImage(running ? m_stop : m_start);
}

void Control::setFramesActive(bool frames)
{
    m_frames->setImage(frames ? m_fpsOn : m_fpsOff);
    m_mb->setImage(frames ? m_mbOff : m_mbOn);
}
