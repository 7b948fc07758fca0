// The fixed tables of benchtool (resolutions, codecs, frame rates, test file
// sizes, device pixel formats) and the data-rate model that turns a
// resolution, a frame rate and a codec into bytes per second.
#pragma once

#include <cstdint>

#include <QString>

struct FileSizeRow {
    const char *label;
    int id;
    uint64_t bytes;
};

struct PixelFormatRow {
    const char *label;
    int id;
    float bytesPerPixel;
    int frameBufferFormat; // VRDFrameBufferFormat
};

struct ResolutionRow {
    const char *key;
    const char *label;
    uint32_t width;
    uint32_t height;
    uint32_t sizeFactor; // model 3 only; 0 derives it from the pixel count
    int videoFormat;     // VRDVideoFormat; 0: not for device tests
};

struct FrameRateRow {
    int id;
    const char *label;
    double rate;
    bool family1001;
};

struct CodecRow {
    const char *key;
    const char *label;
    uint8_t ratioNum;
    uint8_t ratioDen;
    double k;
    uint32_t megabits;
    uint8_t model;
};

constexpr int kFileSizeCount = 6;
constexpr int kPixelFormatCount = 4;
constexpr int kResolutionCount = 24;
constexpr int kFrameRateCount = 14;
constexpr int kCodecCount = 57;

extern const FileSizeRow fileSizeTable[kFileSizeCount];
extern const PixelFormatRow pixelFormatTable[kPixelFormatCount];
extern const ResolutionRow resolutionTable[kResolutionCount];
extern const FrameRateRow frameRateTable[kFrameRateCount];
extern const CodecRow codecTable[kCodecCount];

// Exact, case-sensitive key lookups; null when no row has the key.
const ResolutionRow *findResolution(const QString &key);
const CodecRow *findCodec(const QString &key);
const FrameRateRow *findFrameRate(int id);
const FileSizeRow *findFileSize(int id);
int codecCount();
int resolutionCount();

// Bytes per second of the stream; *ratio (when given) receives the
// compression ratio, 0 when the rate is 0.
double dataRate(const ResolutionRow &resolution, const FrameRateRow &rate, const CodecRow &codec,
                double *ratio = nullptr);

// Bytes of one frame from the model at 60 frames per second: ceil(bpp x P).
uint64_t modelFrameBytes(const ResolutionRow &resolution, const CodecRow &codec);
