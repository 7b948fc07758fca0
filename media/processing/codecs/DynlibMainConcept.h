// Run-time binding of the DV encoder and decoder libraries
// (libmc_enc_dv100_64.so and libmc_dec_dv100_64.so; the names without _64
// for the 32-bit variants). One loader holds one library and its encoder or
// decoder handle.
#pragma once

#include "media/processing/RynDynlib.h"

#include <cstdint>

class DynlibMainConcept : public RynDynlib {
public:
    enum Entry { kNewDec, kDoneDec, kDecompressBuffer, kGetInfoEx, kNewEnc, kDoneEnc, kCompressBuffer, kEntryCount };
    // Variants: encoder 32/64-bit, decoder 32/64-bit.
    enum Variant { kEncoder32 = 0, kEncoder64 = 1, kDecoder32 = 2, kDecoder64 = 3 };
    static constexpr int kCandidateCount = 12;
    static const char* const kEntryNames[kEntryCount];
    static const RynDynlibCandidate kCandidates[kCandidateCount];

    DynlibMainConcept();
    ~DynlibMainConcept() override;

    void Unload() override;   // the same as Close
    virtual bool Open(int variant);
    virtual void Close();
    // The compressed size, 0 on failure (or on a decoder).
    virtual int CompressBuffer(const uint8_t* source, int pitch, uint8_t* target, int capacity, int width,
                               int height, int flags, int encoderFormat, uint32_t pixelFormat, int reserved1,
                               int reserved2);
    // Non-zero on success (0 on an encoder).
    virtual int DecompressBuffer(const uint8_t* source, int size, uint8_t* target, int pitch, int width, int height,
                                 int flags, uint32_t pixelFormat, int reserved1, int reserved2);
    virtual int GetInfo(const uint8_t* source, int size, int* width, int* height, int* fiftyHz);

    bool IsDecoder() const { return m_decoder; }
    bool HasHandle() const { return m_handle != nullptr; }

private:
    bool m_decoder;
    void* m_handle;
};
