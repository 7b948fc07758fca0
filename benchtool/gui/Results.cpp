// Result panel: dial faces, rings and the unit switch.
#include "benchtool/gui/Results.h"

#include "benchtool/gui/Control.h"
#include "benchtool/gui/ImageButton.h"
#include "benchtool/gui/Overlay.h"

#include <QLabel>

// Builds the panel and keeps both dials in one unit. A unit change goes through
// showFramesPerSecond() or showMegabytesPerSecond(), which switch the face pictures, the control
// and both overlays together; the click slots then announce the new unit, while setDisplayMode()
// stays silent. setFrameCount() has to come before the progress setters, because they scale by the
// last index it stores.
Results::Results(const QPixmap &fpsLeft, const QPixmap &fpsRight, const QPixmap &mbLeft, const QPixmap &mbRight,
                 const QColor &leftColour, const QColor &rightColour, QWidget *parent)
    : ZQWidget(parent), m_fpsLeft(fpsLeft), m_fpsRight(fpsRight), m_mbLeft(mbLeft), m_mbRight(mbRight)
{
    setFixedSize(727, 532);
    // Each part is made inside the panel (moving built widgets into it
    // would restyle them again under the application's style sheet).
    auto *layout = new ZQVBoxLayout(this);
    layout->addSpacing(47);
    auto *faces = new ZQHBoxLayout;
    layout->addLayout(faces);
    layout->addStretch();
    auto *buttons = new ZQHBoxLayout;
    layout->addLayout(buttons);
    layout->addSpacing(12);

    m_leftFace = new QLabel(this);
    m_leftFace->setPixmap(m_fpsLeft);
    m_rightFace = new QLabel(this);
    m_rightFace->setPixmap(m_fpsRight);
    faces->setAlignment(Qt::AlignCenter);
    faces->addSpacing(36);
    faces->addWidget(m_leftFace);
    faces->addStretch();
    faces->addWidget(m_rightFace);
    faces->addSpacing(37);

    const QPixmap bar = benchImage(":/media/vertical_liner_bar.png");
    m_graphOpen = benchImage(":/media/icon_graphic_open.png");
    m_graphClose = benchImage(":/media/icon_graphic_close.png");
    auto *bar1 = new QLabel(this);
    bar1->setPixmap(bar);
    m_graphButton = new ImageButton(m_graphOpen, this);
    auto *bar2 = new QLabel(this);
    bar2->setPixmap(bar);
    buttons->addWidget(bar1);
    buttons->addWidget(m_graphButton);
    buttons->addWidget(bar2);

    m_left = new Overlay(leftColour, this);
    m_left->move(25, 35);
    m_right = new Overlay(rightColour, this);
    m_right->move(395, 35);
    // Created after the faces and overlays, so it is stacked above them. Its 432 pixels of height
    // leave the lowest 100 of the panel uncovered for the button row.
    m_control = new Control(this);
    m_control->move(0, 0);
    m_control->setFixedSize(727, 432);

    connect(m_graphButton, &QPushButton::pressed, this, &Results::sig_toggleGraph);
    // Comes last because it uses the faces, both overlays and the control; it also replaces the
    // frames/s pictures set above.
    showMegabytesPerSecond();
}

void Results::showFramesPerSecond()
{
    m_leftFace->setPixmap(m_fpsLeft);
    m_rightFace->setPixmap(m_fpsRight);
    m_control->setFramesActive(true);
    m_left->setShowFrames(true);
    m_right->setShowFrames(true);
}

void Results::showMegabytesPerSecond()
{
    m_leftFace->setPixmap(m_mbLeft);
    m_rightFace->setPixmap(m_mbRight);
    m_control->setFramesActive(false);
    m_left->setShowFrames(false);
    m_right->setShowFrames(false);
}

void Results::setDisplayMode(int mode)
{
    // No signal is sent here, so a receiver of sig_displayMode can pass the mode on to another
    // panel without starting a loop. Other mode values leave the panel as it is.
    if (mode == dmMBPerSec)
        showMegabytesPerSecond();
    else if (mode == dmFramesPerSec)
        showFramesPerSecond();
}

void Results::slot_framesClicked()
{
    showFramesPerSecond();
    emit sig_displayMode(dmFramesPerSec);
}

void Results::slot_mbClicked()
{
    showMegabytesPerSecond();
    emit sig_displayMode(dmMBPerSec);
}

void Results::setFrameCount(int frames)
{
    // Stores the last index, not the count, so that the final frame closes the ring.
    m_lastIndex = frames - 1;
    m_left->setAngle(0);
    m_right->setAngle(0);
}

void Results::setLeftProgress(int index)
{
    // With 101 frames the last index is 100: index 25 gives 90 degrees and index 100 gives 360.
    // Runs of fewer than two frames leave the ring at 0 and avoid a division by zero.
    if (m_lastIndex >= 1)
        m_left->setAngle(index * 360 / m_lastIndex);
}

void Results::setRightProgress(int index)
{
    if (m_lastIndex >= 1)
        m_right->setAngle(index * 360 / m_lastIndex);
}

void Results::setValues(int leftMBps, int leftFps, int rightMBps, int rightFps)
{
    // The overlays take frames/s first, the reverse of this method's order.
    m_left->setValues(leftFps, leftMBps);
    m_right->setValues(rightFps, rightMBps);
}

void Results::setGraphsOpen(bool open)
{
    // The picture shows what a press will do next. The press itself only emits sig_toggleGraph, so
    // the icon changes when this is called.
    m_graphButton->setImage(open ? m_graphClose : m_graphOpen);
}

void Results::setRunning(bool running)
{
    m_control->setRunning(running);
}
