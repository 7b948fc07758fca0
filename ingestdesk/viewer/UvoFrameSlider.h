// The playback timeline of the transport: a slider over frame numbers whose
// value is the playhead, with draggable in and out marks, the marked range
// drawn as an active area and the playhead drawn from an image.
#pragma once

#include <QRect>
#include <QSlider>

class UvoFrameSlider : public QSlider
{
    Q_OBJECT

public:
    explicit UvoFrameSlider(QWidget *parent = nullptr);

    void setMarks(int in, int out);
    void setRangeAndMarks(int mediaIn, int mediaOut, int markIn, int markOut);
    void setHandleVisible(bool visible);
    void setMarksVisible(bool visible);

    // The transport sets single marks directly; each repaints.
    int inPoint() const { return m_inPoint; }
    int outPoint() const { return m_outPoint; }
    void setInPoint(int frame);
    void setOutPoint(int frame);

    // Geometry of the marks and the frame under a pointer position.
    QRect inMarkRect() const;
    QRect outMarkRect() const;
    int valueAtPosition(int x) const;
    int valueBeforeDrag() const { return m_valueBeforeDrag; }

public slots:
    void setValue(int val);
    void setValueSparingly(int val);

signals:
    void jumpedToFrame(int frame);
    void inPointChanged(int frame, bool mouseDrag);
    void outPointChanged(int frame, bool mouseDrag);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    int span() const;
    int positionOf(int value) const;
    void dragTo(int x);
    static bool isViewerKey(int key);

    bool m_handleShown = true;
    bool m_marksShown = true;
    int m_inPoint = 0;
    int m_outPoint = 0;
    int m_handleWidth = 16;
    int m_markWidth = 11;
    int m_valueBeforeDrag = -1;
    bool m_draggingPlayhead = false;
    bool m_draggingIn = false;
    bool m_draggingOut = false;
};
