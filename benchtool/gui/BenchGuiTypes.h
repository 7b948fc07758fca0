// Identifiers of the sidebar elements and the display mode of the rates; both
// are meta types so that they can travel in queued signals.
#pragma once

#include <QMetaType>

enum elementId {
    elNone = 0,
    elDiskResolution = 1,
    elTestFileSize = 2,
    elCodecType = 3,
    elTargetDisk = 4,
    elPixelFormat = 5,
    elDevice = 6,
    elSystemCache = 7,
    elDeviceResolution = 8,
    elSettings = 9
};

enum eDisplayMode { dmMBPerSec = 0, dmFramesPerSec = 1 };

Q_DECLARE_METATYPE(elementId)
Q_DECLARE_METATYPE(eDisplayMode)

// Registers both under their own names; safe to call more than once.
void registerBenchGuiTypes();
// An image of the program's resources, or an empty pixmap when it is missing.
class QPixmap;
QPixmap benchImage(const char *name);
