// One track record: zeroed construction and reset, the handler and
// time-code media defaults, and the sample-size and sample-count rules.
#include "media/formats/movie/MovTrackRecord.h"

#include <cstring>
#include <utility>

// Keeps one track's headers, descriptions and sample tables as plain fields that its callers read
// and write directly. The constructor zeroes them, and Reset reuses it to bring a used record back
// to that state. SetHandler and SetTimecodeMediaInfo fill groups of fields with fixed values,
// while SampleSize and SampleCount answer from the tables. Both answers depend on other fields
// being set first: the uniform size for one, the handler type for the other.
MovTrackRecord::MovTrackRecord()
    : chunkOffsetVersionFlags(0), tkhdVersionFlags(0), trackId(0), tkhdReserved1(0), tkhdCreationTime(0),
      tkhdModificationTime(0), tkhdDuration(0), tkhdReserved2{}, layer(0), alternateGroup(0), volume(0),
      tkhdReserved3(0), matrix{}, width(0), height(0), mdhdVersionFlags(0), mdhdCreationTime(0),
      mdhdModificationTime(0), mediaTimeScale(0), mediaDuration(0), language(0), quality(0), hdlrVersionFlags(0),
      componentType(0), handlerType(0), manufacturer(0), componentFlags(0), componentMaskHigh(0),
      componentMaskLow(0), vmhdVersionFlags(0), vmhdGraphicsMode(0), vmhdOpcolor{}, gminVersionFlags(0),
      gminGraphicsMode(0), gminOpcolor{}, gminBalance(0), gminReserved(0), tcmiVersionFlags(0), textFont(0),
      textFace(0), textSize(0), tcmiReserved(0), textColor{}, backgroundColor{}, stsdVersionFlags(0),
      dataFormat(0), sdReserved{}, dataReferenceIndex(0), sdVersion(0), sdRevision(0), vendor(0),
      temporalQuality(0), spatialQuality(0), sdWidth(0), sdHeight(0), horizontalResolution(0),
      verticalResolution(0), dataSize(0), frameCount(0), compressorName{}, depth(0), colorTableId(0),
      fieldCount(0), fieldDetail(0), hSpacing(0), vSpacing(0), channelCount(0), sampleSizeBits(0),
      compressionId(0), packetSize(0), sampleRate(0), samplesPerPacket(0), bytesPerPacket(0), bytesPerFrame(0),
      bytesPerSample(0), wrappedFormat(0), endianness(0), stszVersionFlags(0), uniformSize(0),
      elstVersionFlags(0), sttsVersionFlags(0), stssVersionFlags(0), stscVersionFlags(0), prflVersionFlags(0),
      cleanAperture(), productionAperture(), encodedPixels(), metadataVersionFlags(0), writtenCount(0),
      singleSample(0), is708(0)
{
}

MovTrackRecord::~MovTrackRecord() = default;

// Assigning a newly built record means that a field added to the constructor's list is reset here
// too.
void MovTrackRecord::Reset()
{
    // A fresh record holds every zero; the lists keep their storage by
    // being emptied and handed to it before it replaces this one.
    MovTrackRecord fresh;
    auto keep = [](auto& mine, auto& theirs) {
        mine.clear();
        mine.swap(theirs);
    };
    keep(chunkOffsets, fresh.chunkOffsets);
    keep(timecodeDescriptions, fresh.timecodeDescriptions);
    keep(sampleSizes, fresh.sampleSizes);
    keep(edits, fresh.edits);
    keep(timeToSample, fresh.timeToSample);
    keep(syncSamples, fresh.syncSamples);
    keep(sampleToChunk, fresh.sampleToChunk);
    keep(chunkTable, fresh.chunkTable);
    keep(profile, fresh.profile);
    keep(metadata, fresh.metadata);
    keep(rawVideoDescription, fresh.rawVideoDescription);
    *this = std::move(fresh);
}

// The common values come first and the branches then change only what differs, so nothing from an
// earlier type lingers. A type outside the four keeps the zero flags and gets an empty name.
void MovTrackRecord::SetHandler(uint32_t type)
{
    componentType = mov::Code("mhlr");
    handlerType = type;
    manufacturer = mov::Code("appl");
    componentFlags = 0;
    componentMaskHigh = 1;
    componentMaskLow = 0;
    if (type == mov::Code("vide")) {
        componentName = "Apple Video Media Handler";
    } else if (type == mov::Code("soun")) {
        componentName = "Apple Sound Media Handler";
    } else if (type == mov::Code("tmcd")) {
        componentName = "Time Code Media Handler";
        componentFlags = 1;
    } else if (type == mov::Code("clcp")) {
        componentName = "Apple Closed Caption Media Handler";
        componentFlags = 0x10000001;
    } else {
        componentName.clear();
    }
}

void MovTrackRecord::SetTimecodeMediaInfo()
{
    tcmiVersionFlags = 0;
    textFont = 0;
    textFace = 0;
    textSize = 12;
    tcmiReserved = 0;
    // White text, all three components at full scale, on the black set below.
    textColor[0] = textColor[1] = textColor[2] = 0xFFFF;
    backgroundColor[0] = backgroundColor[1] = backgroundColor[2] = 0;
    fontName = "System";
}

uint32_t MovTrackRecord::SampleSize(uint64_t n) const
{
    // This test must come first: with a uniform size the list holds the sample count, not a size.
    // For uniformSize 4 and a list of {48000}, sample 0 is 4 bytes, not 48000.
    if (uniformSize != 0)
        return uniformSize;
    return n < sampleSizes.size() ? sampleSizes[n] : 0;
}

uint64_t MovTrackRecord::SampleCount() const
{
    uint64_t total = 0;
    // The handler type must be known before the count is asked for. Entries {1, 1001} and {299,
    // 1001} give 300 for video; a sound entry {48000, 1} gives 48000.
    const bool sound = handlerType == mov::Code("soun");
    for (const MovTimeToSample& e : timeToSample)
        total += sound ? static_cast<uint32_t>(e.count * e.duration) : e.count;
    return total;
}
