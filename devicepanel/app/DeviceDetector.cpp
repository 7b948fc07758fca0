// Scans the boards every second and opens the missing per-device windows.
#include "devicepanel/app/DeviceDetector.h"

#include <QTimerEvent>

#include "devicepanel/window/MainWindow.h"
#include "sdk/src/CVRDDeviceScanner.h"

DeviceDetector* gDeviceDetector = nullptr;

DeviceDetector::DeviceDetector(QObject* parent) : QObject(parent)
{
    // The first tick arrives one second after start and only once the event loop runs, so no
    // window exists right after construction.
    mTimer.start(1000, this);
}

DeviceDetector::~DeviceDetector() = default;

void DeviceDetector::RemoveWindow(MainWindow* window)
{
    // The pointer serves only as a map key and is not dereferenced here; an unknown window leaves
    // both maps as they are.
    auto it = mIndexByWindow.find(window);
    if (it == mIndexByWindow.end())
        return;
    // The index is read first because erase invalidates the iterator.
    const int index = it.value();
    mIndexByWindow.erase(it);
    mWindowByIndex.remove(index);
}

int DeviceDetector::WindowCount() const
{
    return mWindowByIndex.size();
}

MainWindow* DeviceDetector::WindowForIndex(int deviceIndex) const
{
    return mWindowByIndex.value(deviceIndex, nullptr);
}

void DeviceDetector::Scan()
{
    CVRDDeviceScanner scanner(true, 256);
    scanner.ScanHardware(256);
    const int count = int(scanner.GetNumDevices());
    for (int index = 0; index < count; ++index) {
        VRDDeviceInfo info;
        scanner.GetDeviceInfo(uint32_t(index), info, false);
        if (WindowForIndex(index))
            continue;
        // Windows of this mode have a title bar and a close button; the
        // program quits from any window (Ctrl+Q).
        auto* window = new MainWindow(index, nullptr,
                                      Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // A closed window deletes itself, so its entries must be dropped through RemoveWindow;
        // otherwise the maps would keep a dangling pointer and the index would count as open.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Both maps change together, here and in RemoveWindow, so each mirrors the other.
        mWindowByIndex.insert(index, window);
        mIndexByWindow.insert(window, index);
        window->show();
    }
}

void DeviceDetector::timerEvent(QTimerEvent*)
{
    Scan();
}

void CreateDeviceDetector()
{
    if (!gDeviceDetector)
        gDeviceDetector = new DeviceDetector();
}

void DeleteDeviceDetector()
{
    delete gDeviceDetector;
    // With the pointer null, later detach calls do nothing and CreateDeviceDetector can build a
    // new detector.
    gDeviceDetector = nullptr;
}

void DetachWindowFromDetector(MainWindow* window)
{
    if (gDeviceDetector && window)
        gDeviceDetector->RemoveWindow(window);
}
