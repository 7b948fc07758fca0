// The preference readers that hand values to framework records; the record
// keys are the framework's.
#include "ingestdesk/capture/FrameworkRecordFill.h"

#include "ingestdesk/capture/UvoPreferences.h"
#include "media/core/RynBase.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataProtocolSetting.h"

// Both routines turn stored preferences into keyed values of framework records. The clip routine
// queries the node's record into a local copy, adds the overrides that are set while collecting
// one flag bit for each, and hands the copy back only if a bit was collected. The deck routine
// writes straight into its caller's record, and a device record is only read there, for its video
// format.
void applyPlaybackOverrides(RynBase* clipNode)
{
    if (!clipNode)
        return;
    RynDataClip clip;
    clipNode->Query(&clip);
    int64_t flags = 0;
    int bottomToTop = 0;
    // Each getter leaves its out-values alone and answers false when its override is unset, so the
    // flags tell which values count: 1 bottom to top, 2 rate, 4 field mode, 8 aspect. Rate and
    // aspect together give 2 + 8 = 10.
    if (UvoPreferences::playbackOverrideBottomToTop(&bottomToTop)) {
        clip.SetType64(RynDataClip::kBottomUp, bottomToTop);
        flags += 1;
    }
    int64_t scale = 0, duration = 0;
    if (UvoPreferences::playbackOverrideTimebase(&scale, &duration)) {
        const ZAVTimeBase rate(scale, duration);
        clip.SetTypeTimeBase(RynDataClip::kFrameRate, &rate);
        flags += 2;
    }
    int interlace = 0;
    if (UvoPreferences::playbackOverrideInterlace(&interlace)) {
        clip.SetType64(RynDataClip::kFieldMode, interlace);
        flags += 4;
    }
    int x = 0, y = 0;
    if (UvoPreferences::playbackOverrideAspect(&x, &y)) {
        const RynRect aspect(0, 0, x, y);
        clip.SetTypeRect(RynDataClip::kPixelAspect, &aspect);
        flags += 8;
    }
    if (flags == 0)
        return;
    clip.SetType64(RynDataClip::kOverrides, flags);
    clipNode->Set(&clip);
}

void fillDeckSettingsFromPreferences(RynDataProtocolSetting* settings, RynDataDevice* device, bool* unknownRate)
{
    if (!settings)
        return;
    ZAVTimeBase deckRate;
    // A stored row outside the table leaves deckRate as constructed, and that value is then
    // written below.
    const int rateCode = UvoPreferences::deckTimebase(&deckRate);
    settings->SetTimeBase(RynDataProtocolSetting::kDeckRate, deckRate);
    settings->SetType64(RynDataProtocolSetting::kDeckFlag, UvoPreferences::deckTimebaseIsDropFrame() ? 1 : 0);
    // Rate code 0 means "match the deck", so kAskDeck becomes 1 although a rate has been written
    // as well.
    const bool unknown = rateCode == 0;
    settings->SetType64(RynDataProtocolSetting::kAskDeck, unknown ? 1 : 0);
    if (unknownRate)
        *unknownRate = unknown;
    settings->SetType64(RynDataProtocolSetting::kValue5, UvoPreferences::deckTimecodeType());
    settings->SetType64(RynDataProtocolSetting::kValue6, UvoPreferences::deckTimecodeSource());
    if (device) {
        int64_t format = 0;
        device->QueryType64(RynDataDevice::kVideoFormat, &format);
        settings->SetTimeBase(RynDataProtocolSetting::kVideoRate,
                              ZAVVideoFormat(static_cast<int>(format)).GetTimeBase());
    }
}
