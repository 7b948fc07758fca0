// The pattern generator: renders test patterns and mattes into video
// images. It offers its pattern list (RynDataVideoImagePatternFeatures),
// takes a request (RynDataPattern) and a raster and format (RynDataMedia),
// and fills a video image on each Read. Broadcast patterns come from the
// base library's test-pattern generator in 'v210', mattes from
// RynGraphics, two synthetic images from the image primitives.
#pragma once

#include "media/core/data/RynDataMedia.h"
#include "media/processing/image/RynDataPattern.h"
#include "media/processing/image/RynDataVideoImagePatternFeatures.h"
#include "media/processing/image/RynImage.h"

#include <cstdint>

class RynImagePattern : public RynImage {
public:
    // One row of the static pattern table.
    struct TableRow {
        uint32_t format;
        int32_t pattern;
        const char* name;
        uint8_t flags[5];
        bool allRasters;   // one offer per raster of kRasters, else 0 x 0
        bool primitive;    // offered and drawn only with the primitives
        bool mediaFormat;  // the media description's format replaces the row's
    };
    static constexpr int kTableSize = 20;
    static const TableRow kTable[kTableSize];
    static constexpr int kRasterCount = 7;
    static const uint32_t kRasters[kRasterCount][2];

    RynImagePattern();

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Open() override;
    int Close() override;
    // 0 drawn; 3 not a video image, an unknown id, a primitive pattern
    // without the library, or a failing test-pattern generator; 4 an image
    // that refuses its size; 12 a missing or failing primitive.
    int Read(RynData* data) override;
    virtual bool IsOpen() const;

    RynDataPattern request;
    RynDataVideoImagePatternFeatures offered;
    RynDataMedia media;

private:
    bool m_open = false;
};
