// Audio enumerations of the card's audio registers. The numbers are those the
// registers and stored settings use.
#ifndef VRDAUDIOENUMS_H
#define VRDAUDIOENUMS_H

#include <cstdint>

enum VRDAudioBufferSize : int32_t {
    VRD_AUDIO_BUFFER_STANDARD = 0,
    VRD_AUDIO_BUFFER_BIG = 1,
    VRD_AUDIO_BUFFER_MEDIUM = 2,
    VRD_AUDIO_BUFFER_BIGGER = 3,
    VRD_MAX_NUM_AudioBufferSizes = 4
};

enum VRDAudioLoopBack : int32_t { VRD_AUDIO_LOOPBACK_OFF = 0, VRD_AUDIO_LOOPBACK_ON = 1 };

enum VRDEmbeddedAudioClock : int32_t {
    VRD_EMBEDDED_AUDIO_CLOCK_REFERENCE = 0,
    VRD_EMBEDDED_AUDIO_CLOCK_VIDEO_INPUT = 1
};

enum VRDAudioMonitorSelect : int32_t {
    VRD_AudioMonitor1_2 = 0,
    VRD_AudioMonitor3_4 = 1,
    VRD_AudioMonitor5_6 = 2,
    VRD_AudioMonitor7_8 = 3,
    VRD_AudioMonitor9_10 = 4,
    VRD_AudioMonitor11_12 = 5,
    VRD_AudioMonitor13_14 = 6,
    VRD_AudioMonitor15_16 = 7,
    VRD_AUDIO_MONITOR_INVALID = 8
};

// Register codes 1, 0, 9, 10 in the source-select register; 4 is no source.
enum VRDAudioSource : int32_t {
    VRD_AUDIO_EMBEDDED = 0,
    VRD_AUDIO_AES = 1,
    VRD_AUDIO_ANALOG = 2,
    VRD_AUDIO_HDMI = 3,
    VRD_AUDIO_SOURCE_NONE = 4
};

#endif
