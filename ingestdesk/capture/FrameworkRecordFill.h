// Fills media-framework records from the preferences: the playback
// overrides of a clip and the deck protocol settings.
#pragma once

class RynBase;
class RynDataDevice;
class RynDataProtocolSetting;

// Puts the set playback overrides (bottom-to-top, rate, field mode, pixel
// aspect) into the clip's record; leaves the clip alone when none is set.
void applyPlaybackOverrides(RynBase* clipNode);

// Deck rate, drop frame, "rate unknown" (also through unknownRate), time-code
// type and source; with a device record, its video format's rate as key 4.
void fillDeckSettingsFromPreferences(RynDataProtocolSetting* settings, RynDataDevice* device = nullptr,
                                     bool* unknownRate = nullptr);
