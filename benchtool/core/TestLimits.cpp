// File-size and device-resolution limits, and the result-panel arithmetic.
#include "benchtool/core/TestLimits.h"

#include "benchtool/core/TestTables.h"

#include "sdk/src/VRDDeviceFeatures.h"

#include <cmath>

// Decides which file sizes and device resolutions can be offered, and does the arithmetic for the
// result panels. Both limit functions sort table rows into shown and hidden and move a hidden
// selection to a shown row where there is one; they change no settings themselves.
FileSizeLimit limitFileSizes(const ResolutionRow &resolution, const CodecRow &codec, int selectedId)
{
    FileSizeLimit limit;
    limit.selected = selectedId;
    const double pixels = double(uint32_t(resolution.width * resolution.height));
    const FrameRateRow &fps60 = *findFrameRate(60);
    int lastShown = -1;
    for (const FileSizeRow &row : fileSizeTable) {
        // The data rate at 60 frames/s divided by 60 gives the bytes of one frame, rounded up.
        const uint32_t frameBytes = uint32_t(std::ceil(dataRate(resolution, fps60, codec) / (pixels * 60.0) * pixels));
        // Aligned as an unbuffered test would, whatever the setting.
        const uint64_t aligned = uint64_t(frameBytes & ~16383u) + 16384u;
        // Example: a frame of 8294400 bytes is aligned to 8306688, so a file of 83066880000 bytes
        // holds 10000 frames and is still shown.
        const uint64_t frames = row.bytes / aligned;
        if (frames <= 10000) {
            limit.shown.append(row.id);
            lastShown = row.id;
        } else {
            limit.hidden.append(row.id);
            // With no smaller size shown, the smallest size stays selected.
            if (row.id == selectedId)
                limit.selected = lastShown >= 0 ? lastShown : fileSizeTable[0].id;
        }
    }
    return limit;
}

ResolutionLimit limitDeviceResolutions(int deviceID, const QString &selectedKey)
{
    ResolutionLimit limit;
    limit.selected = selectedKey;
    QString lastShown;
    QString firstShown;
    bool selectedHidden = false;
    for (const ResolutionRow &row : resolutionTable) {
        // Rows without a video format go into neither list.
        if (row.videoFormat == 0)
            continue;
        const QString key = QString::fromLatin1(row.key);
        if (DeviceCanDoVideoFormat(VRDDeviceID(deviceID), VRDVideoFormat(row.videoFormat))) {
            limit.shown.append(key);
            lastShown = key;
            if (firstShown.isEmpty())
                firstShown = key;
        } else {
            limit.hidden.append(key);
            if (key == selectedKey) {
                limit.selected = lastShown;
                selectedHidden = lastShown.isEmpty();
            }
        }
    }
    // No earlier supported row: the first supported one, if any.
    if (selectedHidden)
        limit.selected = firstShown;
    return limit;
}

// Rounds down: 100 MB/s with frames of 8306688 bytes is 12.6, shown as 12.
int averageFps(double averageMBps, quint64 frameBytes)
{
    if (frameBytes == 0)
        return 0;
    return int(std::floor(float(averageMBps) * 1048576.0f / float(frameBytes)));
}

// Picks the slower side. Fractions are cut first and a tie shows the device: 100.9 + 100.9 against
// 100.2 + 100.1 is 200 against 200.
bool combinedShowsDisk(double diskWrite, double diskRead, double deviceRead, double deviceWrite)
{
    const long long disk = (long long)diskWrite + (long long)diskRead;
    const long long device = (long long)deviceWrite + (long long)deviceRead;
    return disk < device;
}
