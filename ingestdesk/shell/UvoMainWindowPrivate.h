// The main window's private record, shared by the files that make up the
// window (layout, device choice, actions, viewer side).
#pragma once

#include "ingestdesk/shell/UvoMainWindow.h"

class QSplashScreen;
class QSplitter;
class QLineEdit;
class QWidget;

struct UvoMainWindow::Private {
    QSplashScreen *splash = nullptr;  // not owned
    QSplitter *splitter = nullptr;
    UvoBrowser *bin = nullptr;
    UvoViewer *viewer = nullptr;
    UvoBatchCapture *batchDialog = nullptr;
    ZavSegmentControl *modeControl = nullptr;
    QLineEdit *clipName = nullptr;
    ZavMenu *deviceMenu = nullptr;
    // The no-device notice is shown once until a real device is chosen again.
    bool noDeviceNoticeShown = false;
    // The bin's width before it was hidden (1 when it never was shown).
    int rememberedBinWidth = 1;
    // Set while the device and the mode asked for wait for the first paint.
    bool deviceAfterFirstPaint = false;
    int startMode = 0;
    // Set once a termination signal has begun the end.
    bool ending = false;
};
