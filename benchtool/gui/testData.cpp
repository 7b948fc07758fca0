// Per-direction test data. A sample time of 0 µs (a transfer below the
// clock's resolution) counts as 1 µs so that the rate stays finite.
#include "benchtool/gui/testData.h"

#include "benchtool/gui/ZQLineSeries.h"

#include <QDebug>
#include <QtCharts/QChart>

#include <algorithm>
#include <cmath>

// Turns the times of a run's transfers into rates and keeps them in chart lines, in the set chosen
// by currentSet. init() prepares both sets, addSample() records one transfer and updates the
// running figures, and finishRun() levels the average line. Samples must start at index 0, which
// resets the figures, and follow without gaps.
testData::testData() = default;

testData::~testData()
{
    for (int set = 0; set < 2; ++set) {
        drop(rateSeries[set]);
        drop(averageSeries[set]);
    }
}

void testData::drop(ZQLineSeries *&series)
{
    if (!series)
        return;
    // removeSeries() hands ownership back, so the delete that follows is the only one. The pointer
    // is cleared through the reference, which makes a second call do nothing.
    if (QtCharts::QChart *chart = series->chart())
        chart->removeSeries(series);
    delete series;
    series = nullptr;
}

void testData::init(int count, unsigned bytes, const QColor &rateColour, const QColor &averageColour, int kind)
{
    qDebug() << "testData::init tests=" << count << "size=" << bytes;
    frameBytes = bytes;
    frameMBus = float(bytes) * frameFactor;
    // With an unchanged count the lines stay, including their points, colours and kind; only the
    // frame size is taken over.
    if (count == frameCount)
        return;
    frameCount = count;
    for (int set = 0; set < 2; ++set) {
        drop(rateSeries[set]);
        rateSeries[set] = new ZQLineSeries(kind);
        rateSeries[set]->setColor(rateColour);
        drop(averageSeries[set]);
        averageSeries[set] = new ZQLineSeries(kind);
        averageSeries[set]->setColor(averageColour);
        // addSample() replaces points by index, so every point must exist beforehand.
        QVector<QPointF> zeros;
        zeros.reserve(count);
        for (int i = 0; i < count; ++i)
            zeros.append(QPointF(i, 0));
        rateSeries[set]->replace(zeros);
        averageSeries[set]->replace(zeros);
    }
}

void testData::addSample(int index, int microseconds)
{
    lastIndex = index;
    // The unsigned comparison rejects negative indices as well.
    if (unsigned(index) >= unsigned(frameCount))
        return;
    if (microseconds < 1)
        microseconds = 1;
    if (index == 0) {
        maximum = 0;
        timeSum = 0;
        minimum = 1048576;
        // The unit is fixed for the whole run, so a switch halfway does not mix two units in one
        // line.
        runDisplayMode[currentSet] = displayMode;
    }
    const float rate = frameMBus / float(microseconds);
    // At 100 MB/s and 8388608 bytes per frame this is 12.5, stored as 12.
    const float fps = float(std::floor(double(rate * 1048576.0f / float(frameBytes))));
    timeSum += quint64(qint64(microseconds));
    // Total data over total time, not a mean of rates: frames of 1000 and 3000 µs average 500
    // frames/s, not 667.
    average = (float(unsigned(index + 1)) * frameMBus) / float(double(timeSum));
    if (rate > float(maximum))
        maximum = qint32(rate);
    if (rate < float(minimum))
        minimum = qint32(rate);
    switch (runDisplayMode[currentSet]) {
    case dmMBPerSec:
        rateSeries[currentSet]->replace(index, QPointF(index, rate));
        averageSeries[currentSet]->replace(index, QPointF(index, average));
        break;
    case dmFramesPerSec:
        rateSeries[currentSet]->replace(index, QPointF(index, fps));
        averageSeries[currentSet]->replace(index, QPointF(index, double(unsigned(averageFps()))));
        break;
    }
}

void testData::finishRun()
{
    ZQLineSeries *series = averageSeries[currentSet];
    if (!series || frameCount <= 0 || timeSum == 0)
        return;
    // A run of 100 stopped at index 39 levels points 0 to 39 and leaves the rest. The bound is
    // needed because addSample() also stores indices it rejects.
    const int last = std::min(lastIndex, frameCount - 1);
    double value;
    switch (runDisplayMode[currentSet]) {
    case dmMBPerSec: value = double(average); break;
    case dmFramesPerSec: value = double(unsigned(averageFps())); break;
    default: return;
    }
    QVector<QPointF> points = series->pointsVector();
    for (int i = 0; i <= last && i < points.size(); ++i)
        points[i] = QPointF(i, value);
    series->replace(points);
}

int testData::averageFps() const
{
    if (frameBytes == 0)
        return 0;
    return int(std::floor(double(average * 1048576.0f / float(frameBytes))));
}
