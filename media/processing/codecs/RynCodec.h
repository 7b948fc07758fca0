// Base of every codec module: turns one video image into another, either
// compressing a pixel format into a codec format or decompressing back. The
// base dispatches Do to the compress or decompress hook by the source's
// fourcc, copies the timing and raster keys after a successful hook, routes
// dialog requests, and writes the movie-file image description every codec
// attaches to its compressed frames. Concrete codecs fill the feature rows
// (what they can do) in their Open.
#pragma once

#include "media/core/RynLib.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataMedia.h"

#include <cstdint>

class RynCodec : public RynLib {
public:
    // Size of the image description without and with its terminator.
    static constexpr int kDescriptionSize = 112;
    static constexpr int kDescriptionSizeTerminated = 116;
    // Dialog requests carried by a control object's key 1.
    static constexpr int64_t kCommandConfigure = 26;
    static constexpr int64_t kCommandAbout = 27;

    RynCodec();
    ~RynCodec() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    virtual int Compress(RynData* source, RynData* target);
    virtual int Decompress(RynData* source, RynData* target);
    virtual int Configure(uint32_t valueLow, uint32_t valueHigh, uint32_t windowLow, uint32_t windowHigh);
    virtual int About(uint32_t valueLow, uint32_t valueHigh, uint32_t windowLow, uint32_t windowHigh);
    virtual int ShowDialog(uint32_t valueLow, uint32_t valueHigh, uint32_t windowLow, uint32_t windowHigh,
                           int configure);
    // Writes the description into output (when given) and returns its size.
    virtual int WriteImageDescription(uint8_t* output, uint32_t sizeValue, uint32_t vendor, const char* name,
                                      uint32_t codecType, int width, int height, uint32_t hSpacing,
                                      uint32_t vSpacing, int fieldOrder, uint32_t temporalQuality,
                                      uint32_t spatialQuality, int depth, int terminator);
    virtual int ImageDescriptionSize(int terminator);

protected:
    // One capability row as the codecs publish it; zero keys are stored too.
    struct FeatureRow {
        uint32_t input = 0;
        uint32_t output = 0;
        int64_t width = 0;
        int64_t height = 0;
        int64_t displayWidth = 0;
        int64_t displayHeight = 0;
        int64_t fieldOrder = 0;
        const char* name = "";
        int direction = 0;
        const char* family = "";
        bool hasConfigure = false;
        bool hasAbout = false;
        int64_t id12 = 0;
        int64_t id13 = 0;
    };
    // Called by a hook that decided the target's orientation (key 7) itself:
    // Do then keeps it instead of copying the source's.
    void KeepHookOrientation() { m_keepHookOrientation = true; }
    // Appends a row to the codec's features; returns its index.
    unsigned AddFeatureRow(const FeatureRow& row);
    // Sets about text 0.
    void SetAboutText(const char* text);
    unsigned FeatureRowCount();
    // Row values read back (0 when absent).
    int64_t FeatureValue(unsigned row, int key);

    RynDataMedia m_media;
    RynDataCodecFeatures m_features;

private:
    bool m_keepHookOrientation = false;
};
