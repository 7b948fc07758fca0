// The tagged message records exchanged with the driver in one call (code
// 0x221850): a common header naming the SDK, the record type, its version
// and size, fixed-width buffer descriptors whose address field is 64 bits
// wide (so 32- and 64-bit programs send the same layout), and a trailer.
// Layouts are checked at compile time; other pieces read fields by offset.
#ifndef VRDMESSAGERECORDS_H
#define VRDMESSAGERECORDS_H

#include <cstddef>
#include <cstdint>
#include <string>

// Four-character codes, first character in the most significant byte.
constexpr uint32_t VRDFourCC(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

constexpr uint32_t kVRDMsgTag = VRDFourCC('V', 'R', 'D', ' ');
constexpr uint32_t kVRDMsgTrailerTag = VRDFourCC('v', 'r', 'd', ' ');
constexpr uint32_t kVRDMsgTypeStatus = VRDFourCC('s', 't', 'a', 't');
constexpr uint32_t kVRDMsgTypeTransfer = VRDFourCC('x', 'f', 'e', 'r');
constexpr uint32_t kVRDMsgTypeTransferStatus = VRDFourCC('x', 'f', 's', 't');
constexpr uint32_t kVRDMsgTypeFrameStamp = VRDFourCC('s', 't', 'm', 'p');
constexpr uint32_t kVRDMsgTypeRegisterRead = VRDFourCC('r', 'e', 'g', 'R');
constexpr uint32_t kVRDMsgTypeRegisterWrite = VRDFourCC('r', 'e', 'g', 'W');
constexpr uint32_t kVRDMsgTypeTask = VRDFourCC('t', 'a', 's', 'k');

// The marker a 32-bit program stores in the low half of a descriptor address.
constexpr uint32_t kVRDPointerMarker32 = 0xBAADF00Du;

// Option flags of 'stat' and of the Ringflow init operations.
enum VRDRingflowOption : uint32_t {
    kVRDRingflowOptionRP188 = 1u << 0,
    kVRDRingflowOptionLTC = 1u << 1,
    kVRDRingflowOptionFormatChange = 1u << 2,
    kVRDRingflowOptionOrientationChange = 1u << 3,
    kVRDRingflowOptionColorCorrection = 1u << 4,
    kVRDRingflowOptionVideoProcessing = 1u << 5,
    kVRDRingflowOptionAncillary = 1u << 6,
};

#pragma pack(push, 4)

struct VRDMsgHeader {
    uint32_t tag;            // 'VRD '
    uint32_t type;
    uint32_t headerVersion;  // 0
    uint32_t vers;           // record version, 0
    uint32_t sz;             // whole record, header and trailer included
    uint32_t pointerSize;    // 4 or 8
    uint32_t reserved[2];

    void Init(uint32_t recordType, uint32_t recordSize);
    std::string Text() const;
};
static_assert(sizeof(VRDMsgHeader) == 32, "header");

struct VRDMsgTrailer {
    uint32_t version;  // 0
    uint32_t tag;      // 'vrd '

    void Init();
    std::string Text() const;
};
static_assert(sizeof(VRDMsgTrailer) == 8, "trailer");

// A host buffer: address, byte count, and whether the record owns it.
struct VRDMsgBuffer {
    uint64_t address;
    uint32_t count;
    uint32_t flags;  // bit 0: allocated by the record, freed by it
    uint64_t reserved;

    static constexpr uint32_t kOwned = 1;
    void InitEmpty();
    // Points at a caller's buffer (freeing one the record owned first).
    void Set(const void* buffer, uint32_t bytes);
    // Allocates `bytes` owned bytes; an owned buffer of exactly that size is
    // zeroed instead. 0 empties the descriptor. False when out of memory.
    bool Allocate(uint32_t bytes);
    void Free();
    void* Pointer() const;
    bool Owned() const { return (flags & kOwned) != 0; }
    std::string Text() const;
};
static_assert(sizeof(VRDMsgBuffer) == 24, "buffer descriptor");

// RP188 time code: DBB, low and high words; all -1 is "no time code".
struct VRDMsgTimecode {
    uint32_t dbb;
    uint32_t low;
    uint32_t high;
    void InitNone() { dbb = low = high = 0xFFFFFFFFu; }
};
static_assert(sizeof(VRDMsgTimecode) == 12, "time code");
constexpr uint32_t kVRDMsgTimecodeCount = 19;
constexpr uint32_t kVRDMsgTimecodeArrayBytes = kVRDMsgTimecodeCount * sizeof(VRDMsgTimecode);  // 228

// 'stat': Ringflow status of one circulation code.
struct VRDRingflowStatusRecord {
    VRDMsgHeader header;
    uint32_t circulationCode;
    uint32_t state;  // 0 idle
    uint32_t startFrame;
    uint32_t endFrame;
    uint32_t activeFrame;
    uint32_t gap0;
    uint64_t times[4];
    uint32_t framesProcessed;
    uint32_t framesDropped;
    uint32_t bufferLevel;
    uint32_t optionFlags;
    uint32_t audioSystem;  // 8 none
    VRDMsgTrailer trailer;
    uint32_t padding;
};
static_assert(sizeof(VRDRingflowStatusRecord) == 120 && offsetof(VRDRingflowStatusRecord, times) == 56 &&
                  offsetof(VRDRingflowStatusRecord, framesProcessed) == 88 &&
                  offsetof(VRDRingflowStatusRecord, audioSystem) == 104 &&
                  offsetof(VRDRingflowStatusRecord, trailer) == 108,
              "'stat' layout");

// 'stmp': frame stamp of one transferred frame.
struct VRDFrameStampRecord {
    VRDMsgHeader header;
    uint64_t frameTime;
    uint32_t requestedFrame;
    uint32_t gap0;
    uint64_t audioClockTimeStamp;
    uint32_t expectedAudioAddress;
    uint32_t audioInStartAddress;
    uint32_t audioInStopAddress;
    uint32_t audioOutStopAddress;
    uint32_t audioOutStartAddress;
    uint32_t totalBytes;
    uint32_t startSample;
    uint32_t gap1;
    VRDMsgBuffer timecodes;  // 228 bytes owned by the record
    uint64_t currentTime;
    uint32_t currentFrame;
    uint32_t gap2;
    uint64_t currentFrameTime;
    uint64_t currentAudioClockTime;
    uint32_t currentExpectedAudioAddress;
    uint32_t currentAudioStartAddress;
    uint32_t currentFieldCount;
    uint32_t currentLineCount;
    uint32_t currentRepeatCount;
    uint32_t gap3;
    uint64_t currentUserCookie;
    uint32_t ringflowFrame;
    VRDMsgTimecode ringflowTimecode;
    VRDMsgTrailer trailer;
};
static_assert(sizeof(VRDFrameStampRecord) == 200 && offsetof(VRDFrameStampRecord, timecodes) == 88 &&
                  offsetof(VRDFrameStampRecord, currentTime) == 112 &&
                  offsetof(VRDFrameStampRecord, currentFrameTime) == 128 &&
                  offsetof(VRDFrameStampRecord, currentUserCookie) == 168 &&
                  offsetof(VRDFrameStampRecord, ringflowFrame) == 176 &&
                  offsetof(VRDFrameStampRecord, ringflowTimecode) == 180 &&
                  offsetof(VRDFrameStampRecord, trailer) == 192,
              "'stmp' layout");

// 'xfst': transfer status, inside 'xfer'.
struct VRDTransferStatusRecord {
    VRDMsgHeader header;
    uint32_t state;
    uint32_t transferFrame;
    uint32_t bufferLevel;
    uint32_t framesProcessed;
    uint32_t framesDropped;
    uint32_t gap0;
    VRDFrameStampRecord frameStamp;
    uint32_t audioTransferSize;
    uint32_t audioStartSample;
    uint32_t ancField1Size;
    uint32_t ancField2Size;
    VRDMsgTrailer trailer;
};
static_assert(sizeof(VRDTransferStatusRecord) == 280 && offsetof(VRDTransferStatusRecord, frameStamp) == 56 &&
                  offsetof(VRDTransferStatusRecord, audioTransferSize) == 256 &&
                  offsetof(VRDTransferStatusRecord, trailer) == 272,
              "'xfst' layout");

struct VRDColorCorrectionBlock {
    uint32_t mode;  // 4 after a reset
    uint32_t saturation;
    VRDMsgBuffer tables;
};
static_assert(sizeof(VRDColorCorrectionBlock) == 32, "colour correction");

struct VRDVideoProcessingBlock {
    uint32_t mode;
    uint32_t foregroundVideo;
    uint32_t backgroundVideo;
    uint32_t foregroundKey;
    uint32_t backgroundKey;
    uint32_t transitionCoefficient;
    uint32_t transitionSoftness;
};
static_assert(sizeof(VRDVideoProcessingBlock) == 28, "video processing");

// 'xfer': one Ringflow frame transfer.
struct VRDTransferRecord {
    VRDMsgHeader header;
    VRDMsgBuffer videoBuffer;
    VRDMsgBuffer audioBuffer;
    VRDMsgBuffer ancField1Buffer;
    VRDMsgBuffer ancField2Buffer;
    VRDMsgBuffer outputTimecodes;  // 228 bytes owned by the record
    VRDTransferStatusRecord status;
    uint64_t userCookie;
    uint32_t videoDmaOffset;
    uint32_t segmentCount;
    uint32_t segmentActiveBytesPerRow;
    uint32_t segmentHostPitch;
    uint32_t segmentDevicePitch;
    uint32_t gap0;
    VRDColorCorrectionBlock colorCorrection;
    uint32_t frameBufferFormat;
    uint32_t frameBufferOrientation;  // 1 flipped
    VRDVideoProcessingBlock videoProcessing;
    uint32_t quarterSize;
    VRDMsgBuffer inputStatus;
    uint32_t peerToPeerFlags;
    uint32_t repeatCount;   // 1
    int32_t desiredFrame;   // -1
    VRDMsgTimecode rp188;
    uint32_t circulationCode;  // 18 none
    VRDMsgTrailer trailer;
    uint32_t padding;
};
static_assert(sizeof(VRDTransferRecord) == 600 && offsetof(VRDTransferRecord, videoBuffer) == 32 &&
                  offsetof(VRDTransferRecord, audioBuffer) == 56 && offsetof(VRDTransferRecord, ancField1Buffer) == 80 &&
                  offsetof(VRDTransferRecord, ancField2Buffer) == 104 &&
                  offsetof(VRDTransferRecord, outputTimecodes) == 128 && offsetof(VRDTransferRecord, status) == 152 &&
                  offsetof(VRDTransferRecord, userCookie) == 432 && offsetof(VRDTransferRecord, videoDmaOffset) == 440 &&
                  offsetof(VRDTransferRecord, segmentCount) == 444 &&
                  offsetof(VRDTransferRecord, colorCorrection) == 464 &&
                  offsetof(VRDTransferRecord, frameBufferFormat) == 496 &&
                  offsetof(VRDTransferRecord, frameBufferOrientation) == 500 &&
                  offsetof(VRDTransferRecord, videoProcessing) == 504 && offsetof(VRDTransferRecord, quarterSize) == 532 &&
                  offsetof(VRDTransferRecord, inputStatus) == 536 &&
                  offsetof(VRDTransferRecord, peerToPeerFlags) == 560 &&
                  offsetof(VRDTransferRecord, repeatCount) == 564 && offsetof(VRDTransferRecord, desiredFrame) == 568 &&
                  offsetof(VRDTransferRecord, rp188) == 572 && offsetof(VRDTransferRecord, circulationCode) == 584 &&
                  offsetof(VRDTransferRecord, trailer) == 588,
              "'xfer' layout");

// 'regR': batched register read.
struct VRDRegisterReadRecord {
    VRDMsgHeader header;
    uint32_t numRegs;
    uint32_t gap0;
    VRDMsgBuffer inRegs;
    uint32_t outNumGoodRegs;
    uint32_t gap1;
    VRDMsgBuffer outGoodRegs;
    VRDMsgBuffer outValues;
    VRDMsgTrailer trailer;
};
static_assert(sizeof(VRDRegisterReadRecord) == 128 && offsetof(VRDRegisterReadRecord, inRegs) == 40 &&
                  offsetof(VRDRegisterReadRecord, outNumGoodRegs) == 64 &&
                  offsetof(VRDRegisterReadRecord, outGoodRegs) == 72 &&
                  offsetof(VRDRegisterReadRecord, outValues) == 96 && offsetof(VRDRegisterReadRecord, trailer) == 120,
              "'regR' layout");

// 'regW': batched register write.
struct VRDRegisterWriteRecord {
    VRDMsgHeader header;
    uint32_t numRegs;
    uint32_t gap0;
    VRDMsgBuffer inRegInfos;
    uint32_t outNumFailures;
    uint32_t gap1;
    VRDMsgBuffer outBadRegIndexes;
    VRDMsgTrailer trailer;
};
static_assert(sizeof(VRDRegisterWriteRecord) == 104 && offsetof(VRDRegisterWriteRecord, inRegInfos) == 40 &&
                  offsetof(VRDRegisterWriteRecord, outNumFailures) == 64 &&
                  offsetof(VRDRegisterWriteRecord, outBadRegIndexes) == 72 &&
                  offsetof(VRDRegisterWriteRecord, trailer) == 96,
              "'regW' layout");

#pragma pack(pop)

// Element of a batched register read or write: register, value, mask, shift.
struct VRDRegisterInfo {
    uint32_t registerNum;
    uint32_t value;
    uint32_t mask;
    uint32_t shift;
};
static_assert(sizeof(VRDRegisterInfo) == 16, "register info");

#endif
