// The live signal-flow picture of the current device above the page stack:
// the frame buffer in the middle, inputs and the reference on the left,
// outputs on the right, a converter between each of them and the frame
// buffer, and the connection lines. The main window rebuilds its item set
// after each device change (InitUi), refreshes it on status ticks (update)
// and asks for repaints (Redraw); it paints nothing while the item set is not
// built. A right click opens a routing menu whose choice is broadcast to the
// panes; the diagram never writes to the device itself.
#pragma once

#include <QList>
#include <QPen>
#include <QPixmap>
#include <QWidget>

#include <cstdint>

#include "devicepanel/panes/DpMessage.h"
#include "devicepanel/support/DpSupport.h"

class ConverterItem;
class DiagramItem;
class QContextMenuEvent;
class QLabel;
class QPainter;
class ZavMenu;
struct DiagramItemSpec;

class DiagramPane : public QWidget, public DpSupport
{
    Q_OBJECT
public:
    // The kind of routing menu an item opens.
    enum MenuKind
    {
        NoMenu,
        FrameBufferMenu,
        SdiInputMenu,
        SdiOutputMenu,
        InputSourceMenu,
        HdmiOutputMenu,
        AnalogOutputMenu,
        ReferenceMenu
    };

    DiagramPane(QWidget* parent, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings);
    ~DiagramPane() override;

    virtual void InitUi();
    virtual void ConnectUi();
    virtual void update(int reason);

    // Schedules a repaint; the reason text names the caller for debugging.
    void Redraw(const char* reason);
    bool isBuilt() const { return mBuilt; }
    void setBuilt(bool built) { mBuilt = built; }

    void UpdateConverter(bool enabled, ConverterItem* converter, int itemState);
    void UpdateHdmiOutConverter(bool enabled, ConverterItem* converter, int itemState);

    // The routing menu of an item, filled and marked but not run, and what a
    // chosen entry's data broadcasts; ContextMenu runs the two around exec.
    MenuKind BuildContextMenu(ZavMenu& menu, const DiagramItem* item);
    void MenuChoice(MenuKind kind, const DiagramItem* item, int data);

    // The item set, for the main window and tests.
    const QList<DiagramItem*>& allItems() const { return mAllItems; }
    const QList<DiagramItem*>& sdiInputs() const { return mSdiInputs; }
    const QList<DiagramItem*>& sdiOutputs() const { return mSdiOutputs; }
    const QList<ConverterItem*>& sdiInputConverters() const { return mSdiInputConverters; }
    const QList<ConverterItem*>& sdiOutputConverters() const { return mSdiOutputConverters; }
    DiagramItem* frameBufferItem() const { return mFrameBuffer; }
    DiagramItem* referenceItem() const { return mReference; }
    DiagramItem* hdmiInputItem() const { return mHdmiInput; }
    DiagramItem* hdmiOutputItem() const { return mHdmiOutput; }
    DiagramItem* analogInputItem() const { return mAnalogInput; }
    DiagramItem* analogOutputItem() const { return mAnalogOutput; }
    ConverterItem* hdmiInputConverter() const { return mHdmiInputConverter; }
    ConverterItem* hdmiOutputConverter() const { return mHdmiOutputConverter; }
    ConverterItem* analogInputConverter() const { return mAnalogInputConverter; }
    ConverterItem* analogOutputConverter() const { return mAnalogOutputConverter; }

    static const char* const kPixelFormatNames[27];

public slots:
    void ContextMenu(QContextMenuEvent* event, DiagramItem* item);

signals:
    void BroadcastMessage(DpMessage type, uint64_t value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Clear();
    void AddItem(const DiagramItemSpec& spec);
    QLabel* CreateItemLabel(DiagramItem* item, QWidget* parent, int key, Qt::Alignment alignment);
    void SetItemIcons(DiagramItem* item, const QPixmap* pixmaps, int count);
    void UpdateFrameBuffer();
    void UpdateInputs();
    void UpdateReference();
    void UpdateOutputs();
    void ShowQuadrantConverter(ConverterItem* converter, int selection);

    const QPen& PenFor(int lineState) const;
    void DrawInputLine(QPainter& p, const DiagramItem* input, const DiagramItem* fb, int lineState) const;
    void DrawJoinedInputLines(QPainter& p, const DiagramItem* a, const DiagramItem* b, const DiagramItem* fb,
                              int stateA, int stateB, double jointFraction) const;
    void DrawJoinedOutputLines(QPainter& p, const DiagramItem* fb, const DiagramItem* a, const DiagramItem* b,
                               int stateA, int stateB, double jointFraction) const;
    void DrawOutputLine(QPainter& p, const DiagramItem* fb, const DiagramItem* output) const;
    void DrawSdiInputLines(QPainter& p);
    void DrawSdiOutputLines(QPainter& p);

    // Menu parts.
    void AddSecondaryFormatBlock(ZavMenu& menu);
    void AddInputSourceEntries(ZavMenu& menu);
    void RunMenu(ZavMenu& menu, MenuKind kind, const DiagramItem* item, const QPoint& globalPos);
    void Send(DpMessage type, int value);

    QPixmap mFrameBufferArt[16];
    QPixmap mSdiIcons[4];
    QPixmap mHdmiIcons[3];
    QPixmap mAnalogIcons[3];
    QPixmap mReferenceIcons[3];
    QPixmap mConverterIcons[3];
    QPen mNormalPen;
    QPen mAlarmPen;
    QList<DiagramItem*> mAllItems;
    QList<DiagramItem*> mSdiInputs;
    QList<DiagramItem*> mSdiOutputs;
    QList<ConverterItem*> mSdiInputConverters;
    QList<ConverterItem*> mSdiOutputConverters;
    DiagramItem* mFrameBuffer = nullptr;
    DiagramItem* mReference = nullptr;
    DiagramItem* mHdmiInput = nullptr;
    DiagramItem* mHdmiOutput = nullptr;
    DiagramItem* mAnalogInput = nullptr;
    DiagramItem* mAnalogOutput = nullptr;
    ConverterItem* mHdmiInputConverter = nullptr;
    ConverterItem* mHdmiOutputConverter = nullptr;
    ConverterItem* mAnalogInputConverter = nullptr;
    ConverterItem* mAnalogOutputConverter = nullptr;
    bool mBuilt = false;
};
