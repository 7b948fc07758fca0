// The plain preference getters and the cached ones the viewer's tick and the
// capture paths ask many times a second. Each plain getter reads its
// catalogue row afresh, so a value written a moment ago is seen at once.
#include "base/common/ZAVTime.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace {

using PreferenceCatalogue::readInt;
using PreferenceCatalogue::readText;

constexpr uint64_t kCacheMaxAge = 333;

// The three cached values with the time of their last read; the lock makes
// the few readers off the GUI thread (batch capture) safe as well.
struct CacheSlot {
    int value = 0;
    uint64_t lastRead = 0;
};
QMutex gCacheLock;
CacheSlot gStopCapture;
CacheSlot gStopPlayback;
CacheSlot gTimecodeSource;

int readIntByStringKey(const char* stringKey, int fallback)
{
    const QString key = appString(QString::fromLatin1(stringKey));
    if (key.isEmpty())
        return fallback;
    QSettings settings;
    return settings.value(key, fallback).toInt();
}

bool readCachedFlag(CacheSlot& slot, PreferenceId id)
{
    const PreferenceRow& row = PreferenceCatalogue::row(id);
    bool cached = slot.value != 0;
    UvoPreferences::readCachedBool(cached, row.stringKey, slot.lastRead, row.defaultInt != 0, kCacheMaxAge);
    slot.value = cached ? 1 : 0;
    return cached;
}

}  // namespace

QString UvoPreferences::groupedKey(const QString& group, const QString& key)
{
    QString g = group;
    g.remove(QLatin1Char(' '));
    return g.isEmpty() ? key : QStringLiteral("%1/%2").arg(g, key);
}

bool UvoPreferences::holdDeviceInBackground() { return readInt(PreferenceId::HoldDevice) == 2; }
bool UvoPreferences::enableClosedCaptioning() { return readInt(PreferenceId::ClosedCaptioning) != 0; }
bool UvoPreferences::loadClipIntoBinAfterCapture() { return readInt(PreferenceId::LoadIntoBin) == 2; }
bool UvoPreferences::loadClipIntoViewerAfterCapture() { return readInt(PreferenceId::LoadIntoViewer) == 2; }

bool UvoPreferences::stopOnCaptureDroppedFrame()
{
    QMutexLocker lock(&gCacheLock);
    return readCachedFlag(gStopCapture, PreferenceId::StopCaptureOnDrop);
}

bool UvoPreferences::stopOnPlaybackDroppedFrame()
{
    QMutexLocker lock(&gCacheLock);
    return readCachedFlag(gStopPlayback, PreferenceId::StopPlaybackOnDrop);
}

int UvoPreferences::viewerTimecodeSource()
{
    QMutexLocker lock(&gCacheLock);
    const PreferenceRow& row = PreferenceCatalogue::row(PreferenceId::ViewerTimecodeSource);
    return readCachedInt(gTimecodeSource.value, row.stringKey, gTimecodeSource.lastRead, row.defaultInt,
                         kCacheMaxAge);
}

bool UvoPreferences::viewerDrawDesktop() { return readInt(PreferenceId::ViewerDrawDesktop) != 0; }
bool UvoPreferences::viewerDrawDesktopCC() { return readInt(PreferenceId::ViewerDrawDesktopCC) != 0; }
int UvoPreferences::viewerCanvasRate() { return readInt(PreferenceId::ViewerCanvasRate); }
bool UvoPreferences::scriptingEnabled() { return readInt(PreferenceId::ScriptingEnable) != 0; }
int UvoPreferences::scriptingPort() { return readInt(PreferenceId::ScriptingPort); }

QString UvoPreferences::capturePath() { return readText(PreferenceId::CapturePath); }
QString UvoPreferences::importPath() { return readText(PreferenceId::ImportPath); }

bool UvoPreferences::readCachedBool(bool& cached, const char* stringKey, uint64_t& lastRead, bool fallback,
                                    uint64_t maxAge)
{
    const uint64_t now = ZAVTime::GetSystemMilliseconds();
    if (now - lastRead > maxAge) {
        cached = readIntByStringKey(stringKey, fallback ? 1 : 0) != 0;
        lastRead = ZAVTime::GetSystemMilliseconds();
    }
    return cached;
}

int UvoPreferences::readCachedInt(int& cached, const char* stringKey, uint64_t& lastRead, int fallback,
                                  uint64_t maxAge)
{
    const uint64_t now = ZAVTime::GetSystemMilliseconds();
    if (now - lastRead > maxAge) {
        cached = readIntByStringKey(stringKey, fallback);
        lastRead = ZAVTime::GetSystemMilliseconds();
    }
    return cached;
}

void UvoPreferences::dropCaches()
{
    QMutexLocker lock(&gCacheLock);
    // A last read at time 0 is older than any age limit (the clock counts
    // from boot), so the next call reads the settings.
    gStopCapture.lastRead = 0;
    gStopPlayback.lastRead = 0;
    gTimecodeSource.lastRead = 0;
}
