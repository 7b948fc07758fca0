// In multi-window mode, opens one main window per device present: a 1000 ms
// timer scans the boards and opens a window for every device index that has
// none. A window closed by the user is forgotten, so it reopens on the next
// tick while its device is present; windows of devices that left stay open.
#pragma once

#include <QBasicTimer>
#include <QMap>
#include <QObject>

class MainWindow;

class DeviceDetector : public QObject
{
    Q_OBJECT
public:
    explicit DeviceDetector(QObject* parent = nullptr);
    ~DeviceDetector() override;

    virtual void RemoveWindow(MainWindow* window);
    virtual int WindowCount() const;
    virtual MainWindow* WindowForIndex(int deviceIndex) const;
    virtual void Scan();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QMap<int, MainWindow*> mWindowByIndex;
    QMap<MainWindow*, int> mIndexByWindow;
    QBasicTimer mTimer;
};

// The one detector of the process (null outside multi-window mode).
extern DeviceDetector* gDeviceDetector;
// Creates the detector unless one exists.
void CreateDeviceDetector();
// Deletes it and clears the pointer.
void DeleteDeviceDetector();
// Tells the detector that a window closed; nothing without a detector or window.
void DetachWindowFromDetector(MainWindow* window);
