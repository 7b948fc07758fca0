// The platform media library's lifetime object: the platform is absent here.
#include "media/formats/movie/RynQtInit.h"

#include <atomic>

namespace {
std::atomic<bool> g_available{false};
} // namespace

RynQtInit::RynQtInit()
{
    // There is no platform client library to load on this system.
    g_available = false;
}

RynQtInit::~RynQtInit()
{
    g_available = false;
}

bool RynQtInit::IsAvailable()
{
    static RynQtInit instance;   // made on first use, before any module asks
    return g_available;
}
