// Preference getters over QSettings. The deck tables are data rows; the
// per-frame flags keep their value for a third of a second so the engines'
// threads do not reopen the settings store on every frame.
#include "ingestdesk/capture/UvoPreferences.h"

#include "base/common/ZAVTimeBase.h"
#include "ingestdesk/capture/AppStrings.h"
#include "media/core/RynFourcc.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStringList>

namespace {

QVariant stored(const char* stringKey, const QVariant& fallback)
{
    QSettings settings;
    return settings.value(appString(QString::fromLatin1(stringKey)), fallback);
}

int storedInt(const char* stringKey, int fallback)
{
    bool ok = false;
    const int v = stored(stringKey, fallback).toInt(&ok);
    return ok ? v : 0;
}

bool storedFlag(const char* stringKey, bool fallback)
{
    return storedInt(stringKey, fallback ? 1 : 0) != 0;
}

// A value read again at most every 333 ms.
class CachedInt {
public:
    CachedInt(const char* key, int fallback) : m_key(key), m_fallback(fallback) {}
    int value()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_timer.isValid() || m_timer.elapsed() >= 333) {
            m_value = storedInt(m_key, m_fallback);
            m_timer.start();
        }
        return m_value;
    }
    void drop()
    {
        QMutexLocker lock(&m_mutex);
        m_timer.invalidate();
    }

private:
    const char* m_key;
    int m_fallback;
    int m_value = 0;
    QElapsedTimer m_timer;
    QMutex m_mutex;
};

CachedInt& stopPlayback()
{
    static CachedInt c("prefs_stop_on_playback_dropped_frame_key", 0);
    return c;
}
CachedInt& stopCapture()
{
    static CachedInt c("prefs_stop_on_capture_dropped_frame_key", 0);
    return c;
}
CachedInt& timecodeSource()
{
    static CachedInt c("prefs_viewer_timecode_source", 0);
    return c;
}

struct DeckTimebaseRow {
    int64_t scale;
    int64_t duration;
    int rateId;
    bool dropFrame;
};

// Rows of the "Timebase" choice; the last is "Match Deck".
const DeckTimebaseRow kDeckTimebases[] = {
    {24000, 1001, 7, false}, {24000, 1000, 8, false}, {25000, 1000, 9, false},  {30000, 1001, 10, false},
    {30000, 1001, 10, true}, {30000, 1000, 11, false}, {30000, 1001, 0, false},
};
constexpr int kDeckTimebaseRows = 7;
constexpr int kDefaultDeckTimebaseRow = 6;

const DeckTimebaseRow* deckTimebaseRow()
{
    const int row = storedInt("prefs_deck_timebase", kDefaultDeckTimebaseRow);
    return row >= 0 && row < kDeckTimebaseRows ? &kDeckTimebases[row] : nullptr;
}

}  // namespace

QString UvoPreferences::groupedKey(const QString& group, const QString& key)
{
    if (group.isEmpty())
        return key;
    QString g = group;
    g.remove(QLatin1Char(' '));
    return QStringLiteral("%1/%2").arg(g, key);
}

bool UvoPreferences::holdDeviceInBackground() { return storedFlag("prefs_hold_device_in_background_key", false); }
bool UvoPreferences::enableClosedCaptioning() { return storedFlag("prefs_enable_closed_captioning_key", false); }
bool UvoPreferences::loadClipIntoBinAfterCapture()
{
    return storedInt("prefs_load_clip_into_bin_after_capture_key", 0) == 2;
}
bool UvoPreferences::loadClipIntoViewerAfterCapture()
{
    return storedFlag("prefs_load_clip_into_viewer_after_capture_key", false);
}
bool UvoPreferences::stopOnCaptureDroppedFrame() { return stopCapture().value() != 0; }
bool UvoPreferences::stopOnPlaybackDroppedFrame() { return stopPlayback().value() != 0; }
bool UvoPreferences::viewerDrawDesktop() { return storedFlag("prefs_viewer_draw_desktop", true); }
bool UvoPreferences::viewerDrawDesktopCC() { return storedFlag("prefs_viewer_draw_desktop_cc", true); }
int UvoPreferences::viewerTimecodeSource() { return timecodeSource().value(); }
int UvoPreferences::viewerCanvasRate() { return storedInt("prefs_viewer_canvas_rate", 0); }

QString UvoPreferences::capturePath() { return stored("prefs_capture_path_key", QString()).toString(); }
QString UvoPreferences::importPath() { return stored("prefs_import_path_key", QString()).toString(); }

int UvoPreferences::deckPrerollSeconds() { return storedInt("prefs_deck_preroll_sec", 3); }
double UvoPreferences::deckCaptureOffset() { return stored("prefs_deck_capture_offset", 0.0).toDouble(); }
double UvoPreferences::deckOutputOffset() { return stored("prefs_deck_output_offset", 0.0).toDouble(); }

int UvoPreferences::deckTimebase(ZAVTimeBase* timeBase)
{
    const DeckTimebaseRow* row = deckTimebaseRow();
    if (row && timeBase)
        timeBase->SetFrameTime(row->scale, row->duration);
    return deckRateCode();
}

int UvoPreferences::deckRateCode()
{
    const DeckTimebaseRow* row = deckTimebaseRow();
    return row ? row->rateId : 0;
}

bool UvoPreferences::deckTimebaseIsDropFrame()
{
    const DeckTimebaseRow* row = deckTimebaseRow();
    return row && row->dropFrame;
}

int UvoPreferences::deckTimecodeType()
{
    const int row = storedInt("prefs_deck_timecode_type", 0);
    return row >= 0 && row <= 2 ? row : 0;
}

int UvoPreferences::deckTimecodeSource()
{
    const int row = storedInt("prefs_deck_timecode_source", 0);
    return row >= 0 && row <= 1 ? row : 0;
}

bool UvoPreferences::playbackOverrideBottomToTop(int* value)
{
    const int v = storedInt("prefs_playback_override_bottom_to_top", -1);
    if (v == -1)
        return false;
    if (value)
        *value = v;
    return true;
}

bool UvoPreferences::playbackOverrideInterlace(int* value)
{
    const int v = storedInt("prefs_playback_override_interlace", -1);
    if (v == -1)
        return false;
    if (value)
        *value = v;
    return true;
}

bool UvoPreferences::playbackOverrideTimebase(int64_t* scale, int64_t* duration)
{
    const QStringList parts = stored("prefs_playback_override_timebase", QString()).toString().split(QLatin1Char('/'));
    if (parts.size() != 2)
        return false;
    bool okScale = false, okDuration = false;
    const qlonglong s = parts[0].trimmed().toLongLong(&okScale);
    const qlonglong d = parts[1].trimmed().toLongLong(&okDuration);
    if (!okScale || !okDuration || s <= 0 || d <= 0)
        return false;
    if (scale)
        *scale = s;
    if (duration)
        *duration = d;
    return true;
}

bool UvoPreferences::playbackOverrideAspect(int* x, int* y)
{
    const QStringList parts = stored("prefs_playback_override_aspect", QString()).toString().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool okX = false, okY = false;
    const int ax = parts[0].trimmed().toInt(&okX);
    const int ay = parts[1].trimmed().toInt(&okY);
    if (!okX || !okY || ax <= 0 || ay <= 0)
        return false;
    if (x)
        *x = ax;
    if (y)
        *y = ay;
    return true;
}

QString UvoPreferences::preferredCodecFor(uint32_t fourcc)
{
    char text[8] = {};
    RynFourcc::ToText(fourcc, text, sizeof text);
    QSettings settings;
    return settings.value(QStringLiteral("prefs/preferred_codec_for_%1").arg(QString::fromLatin1(text)), QString())
        .toString();
}

void UvoPreferences::dropCaches()
{
    stopPlayback().drop();
    stopCapture().drop();
    timecodeSource().drop();
}
