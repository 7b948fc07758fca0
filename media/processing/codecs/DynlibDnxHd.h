// Run-time binding of the DNxHD codec library (libDNxHDCodec64.so, or
// libDNxHDCodec.so for the 32-bit variant). Keeps one encoder or decoder
// per distinct settings and codes images through them; a 48-bit RGB decode
// is packed into big-endian 10-bit RGB words afterwards.
#pragma once

#include "media/core/RynBuffer.h"
#include "media/processing/RynDynlib.h"
#include "media/processing/codecs/DnxSettingsState.h"

#include <vector>

class RynData;

class DynlibDnxHd : public RynDynlib {
public:
    enum Entry {
        kInitialize, kFinalize, kGetVersion, kGetCompressedBufferSize, kCreateEncoder, kCreateDecoder,
        kEncodeFrame, kDecodeFrame, kGetInfoFromCompressedFrame, kGetErrorString, kDeleteEncoder, kDeleteDecoder,
        kEntryCount
    };
    // Answer of the coding calls when an entry, an image or the caches are missing.
    static constexpr int kMissing = -1004;
    static constexpr int kCandidateCount = 14;
    static const char* const kEntryNames[kEntryCount];
    static const RynDynlibCandidate kCandidates[kCandidateCount];

    DynlibDnxHd();
    ~DynlibDnxHd() override;

    void Unload() override;   // the same as Close
    virtual bool Open(int variant);
    virtual bool GetVersion(int* major, int* minor, int* revision, int* build, int* library);
    virtual bool GetErrorString(int code, char* text);
    virtual int Compress(RynData* source, RynData* target, int compressionId, int threads);
    virtual int Decompress(RynData* source, RynData* target, int compressionId, int threads);
    virtual void Close();

    // One line of 48-bit little-endian RGB to big-endian 10-bit RGB words.
    static void PackRgb48ToR10k(void* target, const void* source, int pixels);

    size_t EncoderCount() const { return m_encoders ? m_encoders->size() : 0; }
    size_t DecoderCount() const { return m_decoders ? m_decoders->size() : 0; }

private:
    // Settings for coding with the layout of formatImage (the source when
    // compressing, the target when decompressing).
    DnxSettingsState Settings(RynData* source, RynData* formatImage, int compressionId, int threads);

    std::vector<DnxSettingsState>* m_encoders;
    std::vector<DnxSettingsState>* m_decoders;
    RynBuffer m_scratch;
};
