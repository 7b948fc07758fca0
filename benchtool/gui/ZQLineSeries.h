// A chart line that knows whether it carries disk (1) or device (2) figures,
// so a combined chart can replace one side's lines and keep the other's.
#pragma once

#include <QtCharts/QLineSeries>

class ZQLineSeries : public QtCharts::QLineSeries
{
public:
    explicit ZQLineSeries(int kind = 0, QObject *parent = nullptr) : QtCharts::QLineSeries(parent), kind(kind) {}
    bool notDisk() const { return kind != 1; }
    bool notDevice() const { return kind != 2; }

    qint32 kind;
};
