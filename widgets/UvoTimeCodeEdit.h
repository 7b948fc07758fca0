// One-line field for a position or duration, shown as a time code or as a
// frame count: normalises loosely typed entries, keeps the value within
// limits, and jogs it a frame at a time when dragged sideways.
#pragma once

#include "base/common/ZAVTimeBase.h"

#include <QLineEdit>
#include <QPoint>
#include <QRect>

class UvoTimeCodeEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool cloaked READ isCloaked WRITE setCloaked)

public:
    explicit UvoTimeCodeEdit(QWidget *parent = nullptr);

    bool isCloaked() const { return m_cloaked; }
    void setCloaked(bool cloaked) { m_cloaked = cloaked; }

    int frameValue() const { return m_value; }
    void setFrameValue(int value);
    int clampFrame(int value) const;
    void setMinimumFrame(int value) { m_minimum = value; }
    void setMaximumFrame(int value) { m_maximum = value; }
    int minimumFrame() const { return m_minimum; }
    int maximumFrame() const { return m_maximum; }
    void setDropFrame(bool dropFrame) { m_dropFrame = dropFrame; }
    bool isDropFrame() const { return m_dropFrame; }
    void setTimeBase(const ZAVTimeBase &timeBase) { m_timeBase = timeBase; }
    ZAVTimeBase timeBase() const { return m_timeBase; }
    void setJogEnabled(bool enabled) { m_jogEnabled = enabled; }
    bool isJogEnabled() const { return m_jogEnabled; }
    void setDisplayMode(int mode, bool silent);
    int displayMode() const { return m_displayMode; }
    void refreshText(bool silent);
    int framesFromText(const QString &text) const;
    void updatePlaceholder();

    // The text of the value in the current display mode.
    QString textForValue(int value) const;
    // The normalised time-code text an entry becomes (before parsing).
    QString normalisedTimeCode(const QString &entry) const;
    QRect jogArea() const { return m_jogArea; }
    // Whether the pointer can be moved back by the program on this display;
    // elsewhere jogging is plain dragging.
    static bool canWarpPointer();

signals:
    void adjustedFramesBy(int delta);
    void editingStarted();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void editingTimeCodeFinished();

private:
    void installValidator(int mode);
    int frameCountOf(const QString &text) const;
    int timeCodeFramesOf(const QString &text) const;
    int framesPerHour() const;

    bool m_cloaked = true;
    bool m_jogEnabled = true;
    bool m_dropFrame = false;
    ZAVTimeBase m_timeBase;
    int m_value = 0;
    int m_minimum = -1;
    int m_maximum = -1;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    QRect m_jogArea;
    int m_displayMode = 0;
};
