/*
 * Turns audio enumeration values into short display texts, by table, by comparison or, for monitor
 * pairs, by arithmetic; values outside the known ones give an empty string.
 */
#include "sdk/src/VRDAudioEnumTexts.h"

std::string AudioBufferSizeToString(VRDAudioBufferSize size) {
    static const char* const kTexts[] = {"1MB", "4MB", "2MB", "8MB"};
    return (size >= 0 && size < 4) ? kTexts[size] : "";
}

std::string AudioLoopBackToString(VRDAudioLoopBack loopBack) {
    return loopBack == VRD_AUDIO_LOOPBACK_OFF ? "Off" : loopBack == VRD_AUDIO_LOOPBACK_ON ? "On" : "";
}

std::string EmbeddedAudioClockToString(VRDEmbeddedAudioClock clock) {
    if (clock == VRD_EMBEDDED_AUDIO_CLOCK_REFERENCE) return "from device reference";
    if (clock == VRD_EMBEDDED_AUDIO_CLOCK_VIDEO_INPUT) return "from video input";
    return "";
}

std::string AudioMonitorSelectToString(VRDAudioMonitorSelect pair) {
    if (pair < 0 || pair > 7) return "";
    // Pair 0 gives 1-2 and pair 7 gives 15-16.
    return std::to_string(2 * pair + 1) + "-" + std::to_string(2 * pair + 2);
}
