// Which test file sizes and device resolutions the sidebar may offer: a file
// size is hidden when it would take more than 10000 frames at 60 fps, a
// resolution when the device cannot run its video format. When the selected
// row is hidden, the last shown row before it replaces it.
#pragma once

#include <QString>
#include <QVector>

struct CodecRow;
struct ResolutionRow;

struct FileSizeLimit {
    QVector<int> shown;  // file-size ids
    QVector<int> hidden;
    int selected = -1;   // the id to select (the old one when still shown)
};

struct ResolutionLimit {
    QVector<QString> shown; // resolution keys (rows whose video format is 0 are in neither list)
    QVector<QString> hidden;
    QString selected;
};

FileSizeLimit limitFileSizes(const ResolutionRow &resolution, const CodecRow &codec, int selectedId);
ResolutionLimit limitDeviceResolutions(int deviceID, const QString &selectedKey);

// Average frames per second from an average MB/s, in single precision.
int averageFps(double averageMBps, quint64 frameBytes);
// The combined panel shows the slower side: true for the disk side when its
// two (truncated) averages sum to less than the device side's.
bool combinedShowsDisk(double diskWrite, double diskRead, double deviceRead, double deviceWrite);
