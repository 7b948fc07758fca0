// The measurements of one test direction: per-frame rate, running average,
// minimum and maximum, written into two alternating pairs of chart series so
// the finished run stays on its chart while the next one records.
#pragma once

#include "benchtool/gui/BenchGuiTypes.h"

#include <QColor>

class ZQLineSeries;

class testData
{
public:
    testData();
    ~testData();
    testData(const testData &) = delete;
    testData &operator=(const testData &) = delete;

    void init(int frameCount, unsigned frameBytes, const QColor &rateColour, const QColor &averageColour, int kind);
    void addSample(int index, int microseconds);
    // Ends a run: its average line becomes the run's average (total bytes
    // over total time) at every frame received. A running average would
    // stand far above it for most of a write, whose final flush to the disk
    // lands on the last frame.
    void finishRun();
    void toggleSet() { currentSet ^= 1; }
    int averageFps() const;

    qint32 frameCount = 0;
    quint32 frameBytes = 0;
    ZQLineSeries *rateSeries[2] = {nullptr, nullptr};
    ZQLineSeries *averageSeries[2] = {nullptr, nullptr};
    eDisplayMode displayMode = dmMBPerSec;
    eDisplayMode runDisplayMode[2] = {dmMBPerSec, dmMBPerSec};
    int currentSet = 0;
    int lastIndex = 0;
    float frameFactor = 0.95367431640625f;
    float frameMBus = 0.0f;
    float average = 0.0f;
    quint64 timeSum = 0;
    qint32 minimum = 1048576;
    qint32 maximum = 0;

private:
    static void drop(ZQLineSeries *&series);
};
