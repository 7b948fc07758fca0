// Run-time binding of the CineForm encoder or decoder library
// (libs/libCFHDEncoder64.so, libs/libCFHDDecoder64.so; the names without 64
// for the 32-bit variants). One loader holds one library with its encoder or
// decoder handle and, for a decoder, a metadata handle. Every wrapper is
// true when its entry exists and answers 0.
#pragma once

#include "media/processing/RynDynlib.h"

#include <cstdint>

class DynlibCineform : public RynDynlib {
public:
    enum Entry {
        kOpenDecoder, kOpenMetadata, kPrepareToDecode, kInitSampleMetadata, kDecodeSample, kCloseMetadata,
        kCloseDecoder, kOpenEncoder, kPrepareToEncode, kEncodeSample, kGetSampleData, kCloseEncoder,
        kGetOutputFormats, kGetInputFormats, kSetActiveMetadata, kClearActiveMetadata, kAddMetadata,
        kAttachMetadata, kReadMetadataFromSample, kReadMetadata, kFindMetadata, kEntryCount
    };
    enum Variant { kEncoder32 = 0, kEncoder64 = 1, kDecoder32 = 2, kDecoder64 = 3 };
    static constexpr int kCandidateCount = 12;
    static const char* const kEntryNames[kEntryCount];
    static const RynDynlibCandidate kCandidates[kCandidateCount];

    DynlibCineform();
    ~DynlibCineform() override;

    void Unload() override;   // the same as Close
    virtual bool Open(int variant);
    virtual void Close();

    // Decoding (false on an encoder loader).
    bool PrepareToDecode(int outputWidth, int outputHeight, uint32_t format, int resolution, int flags,
                         const void* sample, int size, int* actualWidth, int* actualHeight, uint32_t* actualFormat);
    bool DecodeSample(const void* sample, int size, void* output, int pitch);
    bool GetOutputFormats(const void* sample, int size, uint32_t* list, int capacity, int* count);
    // Encoding (false on a decoder loader).
    bool PrepareToEncode(int width, int height, uint32_t format, int encodedFormat, int flags, int quality);
    bool EncodeSample(const void* frame, int pitch);
    bool GetSampleData(void** sample, int* size);
    bool GetInputFormats(uint32_t* list, int capacity, int* count);
    // Metadata (false without a metadata handle).
    bool InitSampleMetadata(int track, const void* sample, int size);
    bool SetActiveMetadata(uint32_t tag, uint32_t type, const void* data, int size);
    bool ClearActiveMetadata();
    bool AddMetadata(uint32_t tag, uint32_t type, int size, const void* data, int temporary);
    bool AttachMetadata();
    bool ReadMetadataFromSample(const void* sample, int size);
    bool ReadMetadata(uint32_t* tag, uint32_t* type, const void** data, int* size);
    bool FindMetadata(uint32_t tag, uint32_t* type, const void** data, int* size);

    bool IsDecoder() const { return m_decoder; }

private:
    template <typename Fn, typename... Args>
    bool Call(int entry, Args... args);

    bool m_decoder;
    void* m_handle;
    void* m_metadata;
};
