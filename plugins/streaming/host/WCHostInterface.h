// What the streaming host and its two kinds of plug-in exchange: the exported
// C functions of a capture-source plug-in ("WCP_") and of an output plug-in
// ("WCPO_", "WCO_"), the host's callbacks and the records passed through
// them. The host itself is not part of this system; this header is written
// from what the plug-ins expect of it and is shared by the plug-ins and the
// test host.
//
// Choices this header fixes where the host leaves them open:
// - Integers: counts, indices, lengths and results are 32-bit (lengths
//   unsigned); state codes are 32-bit four-character codes; the time scale
//   answer is 64-bit.
// - Text results: the callee stores the length (without the terminating zero)
//   through the length pointer, and copies the text with its zero only when
//   the buffer is not null (the caller passes at least length + 1 bytes).
// - Capture time stamps count microseconds (WCP_GetTimescaleTicksPerSec
//   answers 1000000).
// - The time stamp of a host video frame given to an output counts 1/1000
//   of a frame period at the output's nominal whole rate (25, 30, 50, 60 ...):
//   stamp / 1000 is the frame's sequence number. At 1000/1001 rates the host
//   runs on the whole rate and the output drops one frame in about a
//   thousand.
// - The 32-bit value at offset 24 of a host video frame is carried along
//   unread; the host's audio buffer carries 16-bit stereo at 48 kHz.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- Capture sources ------------------------------------------------------

// A video frame handed to the host (48 bytes).
struct WCVideoFrameDescriptor {
    int32_t pixelCode;    // 0x75797679: 8-bit 4:2:2 in the byte order U Y V Y
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    float aspect;         // 1.0
    int32_t reserved0;
    int64_t timeStamp;    // microseconds
    int32_t one;          // 1
    int32_t reserved1;
    void* buffer;         // height x rowBytes, lines top to bottom
};
static_assert(sizeof(WCVideoFrameDescriptor) == 48, "video frame descriptor size");
static_assert(offsetof(WCVideoFrameDescriptor, width) == 4 && offsetof(WCVideoFrameDescriptor, height) == 8 &&
                  offsetof(WCVideoFrameDescriptor, rowBytes) == 12 && offsetof(WCVideoFrameDescriptor, aspect) == 16 &&
                  offsetof(WCVideoFrameDescriptor, timeStamp) == 24 && offsetof(WCVideoFrameDescriptor, one) == 32 &&
                  offsetof(WCVideoFrameDescriptor, buffer) == 40,
              "video frame descriptor layout");

// An audio block handed to the host (48 bytes).
struct WCAudioBlockDescriptor {
    int32_t sampleCode;     // 0x6670636D
    int32_t sampleRate;     // 44100
    int32_t channels;       // 2
    int32_t bitsPerSample;  // 16
    int32_t byteCount;      // bytes of samples in the buffer
    int32_t reserved0;
    int64_t timeStamp;      // microseconds
    int32_t one;            // 1
    int32_t reserved1;
    void* buffer;           // interleaved left/right 16-bit samples
};
static_assert(sizeof(WCAudioBlockDescriptor) == 48, "audio block descriptor size");
static_assert(offsetof(WCAudioBlockDescriptor, sampleRate) == 4 && offsetof(WCAudioBlockDescriptor, channels) == 8 &&
                  offsetof(WCAudioBlockDescriptor, bitsPerSample) == 12 &&
                  offsetof(WCAudioBlockDescriptor, byteCount) == 16 &&
                  offsetof(WCAudioBlockDescriptor, timeStamp) == 24 && offsetof(WCAudioBlockDescriptor, one) == 32 &&
                  offsetof(WCAudioBlockDescriptor, buffer) == 40,
              "audio block descriptor layout");

constexpr int32_t kWCPixelCodeUYVY = 0x75797679;
constexpr int32_t kWCSampleCodePCM = 0x6670636D;

typedef void (*WCVideoDataArrivedCallback)(void* context, const WCVideoFrameDescriptor* frame);
typedef void (*WCAudioDataArrivedCallback)(void* context, const WCAudioBlockDescriptor* block);
typedef void (*WCSourceChangedCallback)(void* context, uint32_t state);
typedef void (*WCDeviceStateChangedCallback)(void* context, uint32_t state);
typedef void (*WCLogCallback)(void* context, const char* text);

// The 24 exports of a capture-source plug-in, under the names the host looks
// up (the first one's spelling is the host's).
typedef int32_t (*WCP_IntitializeLibrary_t)();
typedef void (*WCP_GetDeviceGroupDisplayName_t)(void* ignored, char* buffer, uint32_t* length);
typedef void (*WCP_GetModelInfo_t)(void* ignored, char* buffer, uint32_t* length);
typedef int32_t (*WCP_GetDeviceCount_t)();
typedef void (*WCP_GetDeviceId_t)(int32_t index, char* buffer, uint32_t* length);
typedef uint32_t (*WCP_GetDeviceState_t)(const char* deviceId);
typedef int32_t (*WCP_ConnectDevice_t)(const char* deviceId);
typedef int32_t (*WCP_GetSourceCount_t)(const char* deviceId);
typedef void (*WCP_GetSourceId_t)(const char* deviceId, int32_t index, char* buffer, uint32_t* length);
typedef void (*WCP_GetSourceDisplayName_t)(const char* deviceId, const char* sourceId, void* ignored, char* buffer,
                                           uint32_t* length);
typedef uint32_t (*WCP_GetSourceState_t)(const char* deviceId, const char* sourceId);
typedef int32_t (*WCP_GetValidParameterValues_t)(const char* deviceId, const char* sourceId, char* buffer,
                                                 uint32_t* length);
typedef void (*WCP_GetSourceSettings_t)(const char* deviceId, const char* sourceId);
typedef int32_t (*WCP_SetSourceSettings_t)(const char* deviceId, const char* sourceId, const char* settings);
typedef int64_t (*WCP_GetTimescaleTicksPerSec_t)();
typedef void (*WCP_RegisterVideoDataArrivedCallback_t)(const char* deviceId, const char* sourceId,
                                                       WCVideoDataArrivedCallback callback, void* context);
typedef void (*WCP_RegisterAudioDataArrivedCallback_t)(const char* deviceId, const char* sourceId,
                                                       WCAudioDataArrivedCallback callback, void* context);
typedef void (*WCP_RegisterSourceChangedCallback_t)(const char* deviceId, const char* sourceId,
                                                    WCSourceChangedCallback callback, void* context);
typedef void (*WCP_RegisterDeviceStateChangedCallback_t)(const char* deviceId, WCDeviceStateChangedCallback callback,
                                                         void* context);
typedef void (*WCP_RegisterLogCallback_t)(const char* deviceId, WCLogCallback callback, void* context);
typedef void (*WCP_ShotEventReceived_t)(const char* deviceId, const char* sourceId, int32_t event);
typedef int32_t (*WCP_ShowCustomConfigDialog_t)(const char* deviceId, const char* sourceId, int32_t index);
typedef void (*WCP_DisconnectDevice_t)(const char* deviceId);
typedef void (*WCP_UninitializeLibrary_t)();

// ---- Outputs --------------------------------------------------------------

// A video frame the host delivers to an output (48 bytes; fields read).
struct WCHostVideoFrame {
    int32_t pixelCode;  // 0x75797679
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    int64_t timeStamp;  // 1/1000 frame periods (see above)
    int32_t value;      // carried along
    int32_t reserved0;
    const void* pixels;
    int32_t byteLength;
    int32_t reserved1;
};
static_assert(sizeof(WCHostVideoFrame) == 48, "host video frame size");
static_assert(offsetof(WCHostVideoFrame, width) == 4 && offsetof(WCHostVideoFrame, height) == 8 &&
                  offsetof(WCHostVideoFrame, rowBytes) == 12 && offsetof(WCHostVideoFrame, timeStamp) == 16 &&
                  offsetof(WCHostVideoFrame, value) == 24 && offsetof(WCHostVideoFrame, pixels) == 32 &&
                  offsetof(WCHostVideoFrame, byteLength) == 40,
              "host video frame layout");

// An audio buffer the host delivers to an output (40 bytes; fields read):
// interleaved 16-bit stereo at 48 kHz.
struct WCHostAudioBuffer {
    int32_t sampleCode;
    int32_t sampleRate;
    int32_t channels;
    int32_t bitsPerSample;
    int64_t timeStamp;
    int32_t reserved0;
    int32_t byteLength;
    const void* samples;
};
static_assert(sizeof(WCHostAudioBuffer) == 40, "host audio buffer size");
static_assert(offsetof(WCHostAudioBuffer, byteLength) == 28 && offsetof(WCHostAudioBuffer, samples) == 32,
              "host audio buffer layout");

typedef void (*WCDeliverVideoFunction)(const char* outputName, void* ignored, const WCHostVideoFrame* frame);
typedef void (*WCDeliverAudioFunction)(const char* outputName, void* ignored, const WCHostAudioBuffer* buffer);

// The audio format an output takes (40 bytes).
struct WCAudioFormatRecord {
    int32_t unset;
    int32_t sampleRate;  // 48000
    int32_t channels;    // 2
    int32_t bitsPerSample;  // 16
    WCDeliverAudioFunction deliver;
    int64_t zero0;
    int64_t zero1;
};
static_assert(sizeof(WCAudioFormatRecord) == 40, "audio format record size");
static_assert(offsetof(WCAudioFormatRecord, sampleRate) == 4 && offsetof(WCAudioFormatRecord, channels) == 8 &&
                  offsetof(WCAudioFormatRecord, bitsPerSample) == 12 && offsetof(WCAudioFormatRecord, deliver) == 16 &&
                  offsetof(WCAudioFormatRecord, zero0) == 24 && offsetof(WCAudioFormatRecord, zero1) == 32,
              "audio format record layout");

// The video format an output takes (48 bytes).
struct WCVideoFormatRecord {
    int32_t pixelCode;  // 0x75797679
    int32_t width;
    int32_t height;
    int32_t rateNumerator;
    int32_t rateDenominator;  // 1001, 1000, or 0 with a numerator of 0
    int32_t reserved0;
    WCDeliverVideoFunction deliver;
    int64_t zero0;
    int64_t zero1;
};
static_assert(sizeof(WCVideoFormatRecord) == 48, "video format record size");
static_assert(offsetof(WCVideoFormatRecord, width) == 4 && offsetof(WCVideoFormatRecord, height) == 8 &&
                  offsetof(WCVideoFormatRecord, rateNumerator) == 12 &&
                  offsetof(WCVideoFormatRecord, rateDenominator) == 16 && offsetof(WCVideoFormatRecord, deliver) == 24 &&
                  offsetof(WCVideoFormatRecord, zero0) == 32 && offsetof(WCVideoFormatRecord, zero1) == 40,
              "video format record layout");

// The host's registration function: 1 when the output was accepted.
typedef int32_t (*WCRegisterOutputFunction)(const char* name, const char* displayName, const char* kind,
                                            const char* detail, void* context);
typedef void (*WCOfferVideoFormatFunction)(const WCVideoFormatRecord* record, void* user);
typedef void (*WCOfferAudioFormatFunction)(const WCAudioFormatRecord* record, void* user);

// The ten exports of an output plug-in.
typedef int32_t (*WCPO_InitializeLibrary_t)();
typedef void (*WCO_RegisterDynamicOutputs_t)(void* ignored, WCRegisterOutputFunction registerOutput,
                                             void* ignored2, void* context);
typedef int32_t (*WCPO_RequestVideoFormatsForPreset_t)(const char* outputName, void* ignored,
                                                       WCOfferVideoFormatFunction offerFormat, void* user);
typedef int32_t (*WCPO_RequestAudioFormatsForPreset_t)(const char* ignored, void* ignored2,
                                                       WCOfferAudioFormatFunction offerFormat, void* user);
typedef int32_t (*WCPO_ConnectOutput_t)(const char* outputName);
typedef void (*WCPO_DisconnectOutput_t)(const char* outputName);
typedef void (*WCPO_GetOutputGroupDisplayName_t)(void* ignored, char* buffer, uint32_t* length);
// The menu follows the text convention (a null buffer asks for the length);
// it never exceeds 299 bytes.
typedef int32_t (*WCO_GetUpdatedMenu_t)(const char* outputName, void* ignored, void* ignored2, char* buffer,
                                        uint32_t* length);
typedef void (*WCO_HandleMenuItemAction_t)(const char* outputName, const char* action);
typedef void (*WCPO_UninitializeLibrary_t)();

}  // extern "C"
