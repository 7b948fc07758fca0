// Read-only access to the application's stored preferences: every getter
// reads the Qt settings afresh (a few cache briefly because the engines ask
// per frame), under a key name taken from the string table. The preferences
// dialog writes them; nothing here needs the dialog to exist.
#pragma once

#include <QString>

#include <cstdint>

class ZAVTimeBase;

class UvoPreferences {
public:
    // "group/key" with the group's spaces removed, or the key alone.
    static QString groupedKey(const QString& group, const QString& key);

    static bool holdDeviceInBackground();
    static bool enableClosedCaptioning();
    static bool loadClipIntoBinAfterCapture();
    static bool loadClipIntoViewerAfterCapture();
    static bool stopOnCaptureDroppedFrame();
    static bool stopOnPlaybackDroppedFrame();
    static bool viewerDrawDesktop();
    static bool viewerDrawDesktopCC();
    static int viewerTimecodeSource();
    static int viewerCanvasRate();

    // Folder texts as stored (the capture path keeps its trailing separator).
    static QString capturePath();
    static QString importPath();

    static int deckPrerollSeconds();
    static double deckCaptureOffset();
    static double deckOutputOffset();
    // Sets the time base from the stored row (untouched outside the table)
    // and returns the row's rate id (0: match the deck).
    static int deckTimebase(ZAVTimeBase* timeBase);
    static int deckRateCode();
    static bool deckTimebaseIsDropFrame();
    static int deckTimecodeType();
    static int deckTimecodeSource();

    // Each answers false when the override is not set.
    static bool playbackOverrideBottomToTop(int* value);
    static bool playbackOverrideInterlace(int* value);
    static bool playbackOverrideTimebase(int64_t* scale, int64_t* duration);
    static bool playbackOverrideAspect(int* x, int* y);

    // The codec chosen for a four-character code on the codec page; "" for none.
    static QString preferredCodecFor(uint32_t fourcc);

    // Forgets the briefly cached values (tests and the preferences dialog).
    static void dropCaches();
};
