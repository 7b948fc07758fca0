// A diagram item between a signal point and the frame buffer that also paints
// a small picture of the conversion it performs.
#pragma once

#include <QPixmap>

#include "devicepanel/diagram/DiagramItem.h"

enum ConverterMode
{
    CrossUp = 0,
    Down = 1,
    Up = 2,
    CrossDown = 3,
    Letterbox = 4,
    HCrop = 5,
    Pillarbox = 6,
    VCrop = 7,
    Deinterlace = 8,
    Quadrant1 = 9,
    Quadrant2 = 10,
    Quadrant3 = 11,
    Quadrant4 = 12,
    FourKQuarter = 13,
    Pulldown = 14,
    FourKHalfRate = 15
};

class ConverterItem : public DiagramItem
{
    Q_OBJECT
public:
    static constexpr int kOverlays = 32;

    explicit ConverterItem(QWidget* parent);

    int GetState() const override;
    // The resource name of overlay 2 x mode + side.
    static QString OverlayName(int index);

    int mode = CrossUp;
    int side = 0;
    QPixmap overlays[kOverlays];

protected:
    void paintEvent(QPaintEvent* event) override;
};
