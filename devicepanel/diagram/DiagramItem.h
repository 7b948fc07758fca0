// One clickable signal point of the diagram (frame buffer, an input, an
// output, the reference or a converter): it paints the icon of its state,
// reports a left click inside its icon and context-menu requests, and owns
// the text labels the diagram places around it.
#pragma once

#include <QIcon>
#include <QMap>
#include <QSize>
#include <QString>
#include <QWidget>

#include "devicepanel/support/DpVideoFormats.h"  // AddSmpteRangeMark

class QContextMenuEvent;
class QLabel;

enum DiagramItemType
{
    FrameBuffer = 0,
    SdiInput = 1,
    SdiOutput = 2,
    HdmiInput = 3,
    HdmiOutput = 4,
    AnalogInput = 5,
    AnalogOutput = 6,
    Reference = 7,
    InputConverter = 8,
    OutputConverter = 9
};

class DiagramItem : public QWidget
{
    Q_OBJECT
    // The main window's pane switch reads the kind of the clicked item.
    Q_PROPERTY(int diagramItemType READ diagramItemType)
public:
    static constexpr int kIconStates = 5;

    explicit DiagramItem(QWidget* parent);
    ~DiagramItem() override;

    void SetPixmap(const QPixmap& pixmap, int state);
    virtual int GetState() const;
    void SetLabel(int key, QLabel* label);
    void ShowWithLabels(bool visible);
    bool HitTest(const QPoint& point) const;
    int diagramItemType() const { return itemType; }

    QMap<int, QLabel*> labels;
    QIcon* icons[kIconStates] = {};
    QSize iconSize{-1, -1};
    int inAnchor[2] = {0, 0};
    int outAnchor[2] = {0, 0};
    int itemIndex = 0;
    int itemType = FrameBuffer;
    int state = 0;
    int lineState = 0;
    int iconMode = QIcon::Normal;
    bool pressed = false;
    bool inside = false;

signals:
    void ContextMenuClicked(QContextMenuEvent* event, DiagramItem* item);
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The pixmap of the current state in the current mode (null without an icon).
    QPixmap CurrentPixmap() const;
};

Q_DECLARE_METATYPE(DiagramItem*)
