// Class-wide operations that find, read and write SMPTE 291 ancillary
// packets directly in the VANC lines of 10-bit (v210) and 8-bit (2vuy)
// YCbCr frames held with their VANC area, build packet words, and convert
// packets between frames and a packed byte form.  No state of its own; the
// frame buffer must hold the whole VANC frame (lines x line pitch).
#pragma once

#include "captions/CaptionSdkBridge.h"

#include <cstdint>

// Position of the walk over the VANC lines of a frame: each line is visited
// twice, luma (toggle 0) then chroma (toggle 1).
struct VRDVancLinePosition
{
    int32_t smpteLine = 0;
    int32_t channelToggle = 0;
    int32_t frameLine = 0;
};

class CVRDSMPTEAncData
{
public:
    static const uint16_t kWildcard = 0x2FF;
    // Channel selectors of a line's samples.
    static const int kLumaChannel = 0;
    static const int kChromaChannel = 1;
    static const int kAllSamples = 2;
    // Words of the longest packet: flag, DID, SDID, DC, 255 data, checksum.
    static const int kMaxPacketWords = 262;

    // Word builders.
    static uint16_t AddParity(uint8_t byte);
    static bool MakeAncHeaderWords(uint16_t* words, uint8_t did, uint8_t sdid, uint8_t dc);
    static bool SetParityWord(uint16_t* word, uint8_t byte);
    static bool MakeChecksumWord(uint16_t* word, uint32_t sum);
    // Sums DID through the last data word (DC + 3 words from word 3; DC 0
    // takes it from word 5) and stores the checksum right after them.
    static bool SetPacketChecksum(uint16_t* packet, uint32_t dc);

    // Search.
    static bool FindAncInLine(uint16_t did, uint16_t sdid, const uint16_t* samples, int channel, int sampleCount,
                              uint16_t* outWords, int* outWordCount, int maxWords, bool* checkFlag,
                              int* inOutPixel);
    static bool FindAnc(uint16_t did, uint16_t sdid, const void* frame, int channel, VRDVideoFormat videoFormat,
                        VRDFrameBufferFormat fbFormat, uint16_t* outWords, int* outWordCount, int maxWords,
                        bool* badPacket, int lineStep, int* inOutLine, int* inOutPixel);
    static bool FindAnc(uint16_t did, uint16_t sdid, const void* frame, int channel, VRDVideoFormat videoFormat,
                        VRDFrameBufferFormat fbFormat, uint16_t* outWords, int* outWordCount, int maxWords,
                        bool* badPacket);
    static bool FindAnc(uint16_t did, uint16_t sdid, const void* frame, int channel, VRDVideoFormat videoFormat,
                        VRDFrameBufferFormat fbFormat, uint16_t* outWords, int* outWordCount, int maxWords);
    static bool AncParityOrChecksumFailed(const uint16_t* firstWord, int step, int wordCount);

    // Writing.  False when the format is not supported or when the packet
    // does not fit in the line (then nothing is written).
    static bool InsertAncWordsIntoLine(const uint16_t* words, int wordCount, int frameLine, int firstSample,
                                       void* frame, VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat);
    static bool InsertAncWordsAtSmpteLine(const uint16_t* words, int wordCount, int smpteLine, int firstSample,
                                          void* frame, VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat);

    // Lines and packed form.
    static int SmpteLineToFrameLine(const VRDFormatDescriptor& descriptor, const VRDSmpteLineNumbers& lines,
                                    int smpteLine);
    static bool GetFirstVancLine(const VRDFormatDescriptor& descriptor, const VRDSmpteLineNumbers& lines,
                                 VRDVancLinePosition& position);
    static bool GetNextVancLine(const VRDFormatDescriptor& descriptor, const VRDSmpteLineNumbers& lines,
                                VRDVancLinePosition& position);
    static bool AncWordsToPacked(const uint16_t* words, uint8_t* destination, int room, int* outSize, int channel,
                                 int lineNumber);
    // `words` must hold kMaxPacketWords words.
    static bool PackedToAncWords(const uint8_t* packed, uint16_t* words, int* outSize, bool* outHasLine,
                                 int* outChannel, int* outLineNumber);
    static bool FindPackedAncPacket(uint8_t did, uint8_t sdid, const uint8_t* packed, int size,
                                    const uint8_t** outPacket, int* outSize);
    static bool ExtractAllAncFromFrame(const void* frame, uint8_t* output, int outputSize, int* inOutBytesWritten,
                                       VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat);
    static bool InsertAllAncIntoFrame(const uint8_t* packed, void* frame, int packedSize, VRDVideoFormat videoFormat,
                                      VRDFrameBufferFormat fbFormat);

    // The format descriptor with VANC lines of a video format in a frame-buffer
    // format.
    static VRDFormatDescriptor VancDescriptor(VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat);
};
