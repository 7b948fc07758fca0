// Video for Windows codec module: offers every installed VfW compressor
// (except the system's own two drivers) as a codec, one row per
// uncompressed format a driver decodes to or encodes from, decodes frames
// through a decompression connection and encodes through a compression
// connection, and opens a driver's configure dialog or about box. VfW is
// reached only through a VfwPlatform; the production one finds no drivers,
// so on this platform the module opens with no rows.
#pragma once

#include "base/system/ZAVLock.h"
#include "media/processing/codecs/RynCodec.h"
#include "media/processing/codecs/VfwPlatform.h"

class RynCodecAvi : public RynCodec {
public:
    // One uncompressed format drivers are asked about, in probing order.
    struct Candidate {
        uint32_t compression;   // in the platform's byte order
        uint16_t bitCount;
        uint32_t fourcc;        // the system's code
    };
    static constexpr int kCandidateCount = 5;
    static const Candidate kCandidates[kCandidateCount];
    static constexpr int kProbeWidth = 720;
    static constexpr int kProbeHeight = 480;

    // Uses the platform's VfW interface (no drivers here).
    RynCodecAvi();
    // Uses the given interface, which the caller keeps alive.
    explicit RynCodecAvi(VfwPlatform* platform);
    ~RynCodecAvi() override;

    int Open() override;
    int Close() override;
    int Compress(RynData* source, RynData* target) override;
    int Decompress(RynData* source, RynData* target) override;
    int ShowDialog(uint32_t driverLow, uint32_t driverHigh, uint32_t windowLow, uint32_t windowHigh,
                   int configure) override;

    virtual int Prepare(RynData* source, RynData* target, int direction);
    virtual uint32_t OutputFourccFor(uint32_t codecFourcc);

    // Swaps between the system's fourcc order and the platform's.
    static uint32_t Swap(uint32_t code);
    VfwHandle Connection() const { return m_connection; }

private:
    void CloseConnection();

    VfwPlatform* m_platform;
    VfwPlatform* m_ownedPlatform;
    int m_direction;
    int64_t m_width;
    int64_t m_height;
    uint32_t m_plainFourcc;
    uint32_t m_codedFourcc;
    ZAVLock m_codingLock;
    int64_t m_maxCompressedSize;
    VfwBitmapHeader m_sourceHeader;
    VfwBitmapHeader m_targetHeader;
    VfwHandle m_connection;
};
