// One track of a movie file as the movie module holds it: the headers, the
// handler, the media information, the sample description, and the sample
// tables (sizes, time-to-sample, sample-to-chunk, chunk offsets) that the
// reader fills from the file and the writer fills while capturing.
#pragma once
#include "media/formats/movie/MovTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class MovTrackRecord {
public:
    MovTrackRecord();
    ~MovTrackRecord();

    // Zeroes every field and empties every list.
    void Reset();
    // Fills the media handler for a handler type ('vide', 'soun', 'tmcd', 'clcp').
    void SetHandler(uint32_t handlerType);
    // Fills the time-code media information ('tcmi') with its fixed values.
    void SetTimecodeMediaInfo();
    // Size of sample n: the uniform size, else its list entry, else 0.
    uint32_t SampleSize(uint64_t n) const;
    // Sound: the sum of count x duration; others: the sum of the counts.
    uint64_t SampleCount() const;

    // Chunk offsets ('stco'/'co64').
    uint32_t chunkOffsetVersionFlags;
    std::vector<uint64_t> chunkOffsets;

    // Track header ('tkhd').
    uint32_t tkhdVersionFlags;
    uint32_t trackId;
    uint32_t tkhdReserved1;
    uint64_t tkhdCreationTime;
    uint64_t tkhdModificationTime;
    uint64_t tkhdDuration;
    uint8_t tkhdReserved2[8];
    uint16_t layer;
    uint16_t alternateGroup;
    uint16_t volume;   // 8.8
    uint16_t tkhdReserved3;
    uint8_t matrix[36];
    uint32_t width;    // 16.16
    uint32_t height;   // 16.16

    // Media header ('mdhd').
    uint32_t mdhdVersionFlags;
    uint64_t mdhdCreationTime;
    uint64_t mdhdModificationTime;
    uint32_t mediaTimeScale;
    uint64_t mediaDuration;
    uint16_t language;
    uint16_t quality;

    // Media handler ('hdlr' under 'mdia').
    uint32_t hdlrVersionFlags;
    uint32_t componentType;
    uint32_t handlerType;
    uint32_t manufacturer;
    uint32_t componentFlags;
    uint16_t componentMaskHigh;
    uint16_t componentMaskLow;
    std::string componentName;

    // Video media information ('vmhd').
    uint32_t vmhdVersionFlags;
    uint16_t vmhdGraphicsMode;
    uint16_t vmhdOpcolor[3];

    // Base media information ('gmin').
    uint32_t gminVersionFlags;
    uint16_t gminGraphicsMode;
    uint16_t gminOpcolor[3];
    uint16_t gminBalance;
    uint16_t gminReserved;

    // Time-code media information ('tcmi').
    uint32_t tcmiVersionFlags;
    uint16_t textFont;
    uint16_t textFace;
    uint16_t textSize;
    uint16_t tcmiReserved;
    uint16_t textColor[3];
    uint16_t backgroundColor[3];
    std::string fontName;

    // Sample description ('stsd').
    uint32_t stsdVersionFlags;
    uint32_t dataFormat;
    uint8_t sdReserved[6];
    uint16_t dataReferenceIndex;
    uint16_t sdVersion;
    uint16_t sdRevision;
    uint32_t vendor;
    uint32_t temporalQuality;
    uint32_t spatialQuality;
    uint16_t sdWidth;
    uint16_t sdHeight;
    uint32_t horizontalResolution;
    uint32_t verticalResolution;
    uint32_t dataSize;
    uint16_t frameCount;
    uint8_t compressorName[32];
    uint16_t depth;
    uint16_t colorTableId;
    uint8_t fieldCount;
    uint8_t fieldDetail;
    uint32_t hSpacing;
    uint32_t vSpacing;
    uint16_t channelCount;
    uint16_t sampleSizeBits;
    uint16_t compressionId;
    uint16_t packetSize;
    uint32_t sampleRate;   // 16.16 as stored; the integer rate after a version-2 entry
    uint32_t samplesPerPacket;
    uint32_t bytesPerPacket;
    uint32_t bytesPerFrame;
    uint32_t bytesPerSample;
    uint32_t wrappedFormat;   // 'frma'
    uint32_t endianness;      // 'enda': 0 not given, 1 big, 2 little

    std::vector<MovTimecodeDescription> timecodeDescriptions;

    // Sample sizes ('stsz'): with a uniform size the list holds the count.
    uint32_t stszVersionFlags;
    uint32_t uniformSize;
    std::vector<uint32_t> sampleSizes;

    uint32_t elstVersionFlags;
    std::vector<MovEditEntry> edits;

    uint32_t sttsVersionFlags;
    std::vector<MovTimeToSample> timeToSample;

    uint32_t stssVersionFlags;
    std::vector<uint32_t> syncSamples;

    uint32_t stscVersionFlags;
    std::vector<MovSampleToChunk> sampleToChunk;

    std::vector<MovChunkEntry> chunkTable;

    uint32_t prflVersionFlags;
    std::vector<MovProfileEntry> profile;

    MovAperture cleanAperture;
    MovAperture productionAperture;
    MovAperture encodedPixels;

    uint32_t metadataVersionFlags;
    std::vector<MovMetadataItem> metadata;

    uint32_t writtenCount;
    std::vector<uint8_t> rawVideoDescription;
    uint8_t singleSample;
    uint8_t is708;
};
