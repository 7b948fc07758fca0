// The process-wide stand-in for the platform media library's lifetime. The
// platform does not exist on this system, so the one static instance only
// records, once at process start, that it is not available; the
// platform-based movie module then registers nothing and refuses to open.
#pragma once

class RynQtInit {
public:
    RynQtInit();
    virtual ~RynQtInit();
    RynQtInit(const RynQtInit&) = delete;
    RynQtInit& operator=(const RynQtInit&) = delete;

    // Whether the platform could be initialised at process start.
    static bool IsAvailable();
};
