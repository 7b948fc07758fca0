// The graph of the device's colour look-up tables: red, green and blue
// output over input (0 to 1024) with axes, ticks, a legend and the identity
// diagonal, titled with the LUT bank the device outputs. It sits where the
// signal diagram sits while the LUT pane is the current page, redraws when
// that pane announces a change (message 19) and when its periodic check
// finds the device's bank or tables changed.
#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <cstdint>

#include "devicepanel/panes/DpMessage.h"
#include "devicepanel/support/DpSupport.h"

class LutGraphPane : public QWidget, public DpSupport
{
    Q_OBJECT
public:
    static constexpr int kEntries = 1024;

    LutGraphPane(QWidget* parent, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings);
    ~LutGraphPane() override;

    virtual void InitUi();
    virtual void ConnectUi();
    virtual void update(int reason) { UpdateStatus(reason); }
    virtual void message(DpMessage type, uint64_t value);
    void UpdateStatus(int reason);
    void Message(int type, uint32_t low, uint32_t high);

    // The window's reason text; the graph repaints itself when its tables
    // change, so there is nothing to do.
    void Redraw(const char* reason);

    // What the graph shows, for the tests.
    int bank() const { return mBank; }
    bool tablesEqual() const { return mEqual; }
    bool narrow() const { return mNarrow; }
    QRect outerRect() const { return mOuter; }
    QRect plotRect() const { return QRect(QPoint(mX0, mY0), QPoint(mX1, mY1)); }
    double xScale() const { return mXs; }
    double yScale() const { return mYs; }
    int pointCount() const { return mCount; }
    const QVector<QPoint>& points(int colour) const { return mPoints[colour]; }
    double table(int colour, int entry) const { return mTables[colour][entry]; }
    // Repaint requests made by the periodic check and message 19.
    int repaintRequests() const { return mRepaints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();
    void RefreshTables();
    bool ReadDevice(int& bank, double (*tables)[kEntries]);

    int mBank = 0;
    double mTables[3][kEntries];
    double mScratch[3][kEntries];
    QVector<QPoint> mPoints[3];
    int mCount = 0;
    bool mEqual = true;
    QRect mOuter;
    int mX0 = 0, mY0 = 0, mX1 = 0, mY1 = 0;
    double mXs = 0, mYs = 0;
    bool mNarrow = true;
    int mRepaints = 0;
};
