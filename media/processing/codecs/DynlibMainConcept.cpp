// DV library binding: candidate table, entry wrappers and the coder handle.
#include "media/processing/codecs/DynlibMainConcept.h"

#ifndef ZAV_INSTALL_PREFIX
// Applies only when the build supplies no prefix. It must stay a string literal, since the
// candidate table joins it to the paths at compile time, e.g. "/usr/local"
// "/lib/zav/libs/libmc_enc_dv100.so".
#define ZAV_INSTALL_PREFIX "/usr/local"
#endif

namespace {

using NewFn = void* (*)();
using DoneFn = void (*)(void*);
using CompressFn = int (*)(void*, const uint8_t*, int, uint8_t*, int, int, int, int, int, uint32_t, int, int);
using DecompressFn = int (*)(void*, const uint8_t*, int, uint8_t*, int, int, int, int, uint32_t, int, int);
using InfoFn = int (*)(const uint8_t*, int, int*, int*, int*);

// Entry addresses arrive as 64-bit integers. Narrowing to pointer width first keeps the cast valid
// in 32-bit builds, and an address of 0 becomes a null pointer, which the callers test. Nothing
// checks that Fn matches the library's real signature.
template <typename Fn>
Fn entryAs(uint64_t address)
{
    return reinterpret_cast<Fn>(static_cast<uintptr_t>(address));
}

} // namespace

// The order must match Entry, because its values are the indexes handed to GetEntry.
const char* const DynlibMainConcept::kEntryNames[kEntryCount] = {
    "DVNewDec", "DVDoneDec", "DVDecompressBuffer", "DVGetInfoEx", "DVNewEnc", "DVDoneEnc", "DVCompressBuffer",
};

// Per variant: the program's folder, its "libs" subfolder, then the
// install prefix's library folders.
const RynDynlibCandidate DynlibMainConcept::kCandidates[kCandidateCount] = {
    {0, "libmc_enc_dv100.so", "libmc_enc_dv100.so"},
    {1, "libmc_enc_dv100_64.so", "libmc_enc_dv100_64.so"},
    {2, "libmc_dec_dv100.so", "libmc_dec_dv100.so"},
    {3, "libmc_dec_dv100_64.so", "libmc_dec_dv100_64.so"},
    {0, "libs/libmc_enc_dv100.so", "libmc_enc_dv100.so"},
    {1, "libs/libmc_enc_dv100_64.so", "libmc_enc_dv100_64.so"},
    {2, "libs/libmc_dec_dv100.so", "libmc_dec_dv100.so"},
    {3, "libs/libmc_dec_dv100_64.so", "libmc_dec_dv100_64.so"},
    {0, ZAV_INSTALL_PREFIX "/lib/zav/libs/libmc_enc_dv100.so", "libmc_enc_dv100.so"},
    {1, ZAV_INSTALL_PREFIX "/lib/zav/libs/libmc_enc_dv100_64.so", "libmc_enc_dv100_64.so"},
    {2, ZAV_INSTALL_PREFIX "/lib/zav/libs/libmc_dec_dv100.so", "libmc_dec_dv100.so"},
    {3, ZAV_INSTALL_PREFIX "/lib/zav/libs/libmc_dec_dv100_64.so", "libmc_dec_dv100_64.so"},
};

DynlibMainConcept::DynlibMainConcept() : m_decoder(false), m_handle(nullptr) {}

DynlibMainConcept::~DynlibMainConcept()
{
    // Must run here, while the handle and the decoder flag still exist; the base destructor can no
    // longer reach this class's override.
    DynlibMainConcept::Close();
}

void DynlibMainConcept::Unload()
{
    Close();
}

// Loads the library, then asks it for a coder handle. When the create entry is missing or yields
// null the result is false, but this method does not unload the library; Close does that.
bool DynlibMainConcept::Open(int variant)
{
    if (variant < 0 || variant > 3)
        return false;
    SetEntryNames(kEntryNames, kEntryCount);
    SetCandidates(kCandidates, kCandidateCount);
    // Variants 2 and 3 are decoders, so variant 3 picks kNewDec and variant 1 picks kNewEnc. Close
    // reads the same flag to choose the matching release entry.
    m_decoder = variant >= 2;
    if (!Load(variant))
        return false;
    auto create = entryAs<NewFn>(GetEntry(m_decoder ? kNewDec : kNewEnc));
    if (!create)
        return false;
    m_handle = create();
    return m_handle != nullptr;
}

void DynlibMainConcept::Close()
{
    if (m_handle) {
        // The release function lives inside the library, so it has to be called before the unload
        // below.
        if (auto done = entryAs<DoneFn>(GetEntry(m_decoder ? kDoneDec : kDoneEnc)))
            done(m_handle);
        // Cleared so that a repeated Close does not release the handle twice.
        m_handle = nullptr;
    }
    // The qualified name is essential: a plain Unload() would dispatch to this class's override,
    // which calls Close again without end.
    RynDynlib::Unload();
}

int DynlibMainConcept::CompressBuffer(const uint8_t* source, int pitch, uint8_t* target, int capacity, int width,
                                      int height, int flags, int encoderFormat, uint32_t pixelFormat, int reserved1,
                                      int reserved2)
{
    auto fn = entryAs<CompressFn>(GetEntry(kCompressBuffer));
    // An encoder library is needed here, so a decoder answers 0 without a call. The handle itself
    // is not tested; Open must have succeeded first.
    if (m_decoder || !fn)
        return 0;
    return fn(m_handle, source, pitch, target, capacity, width, height, flags, encoderFormat, pixelFormat,
              reserved1, reserved2);
}

int DynlibMainConcept::DecompressBuffer(const uint8_t* source, int size, uint8_t* target, int pitch, int width,
                                        int height, int flags, uint32_t pixelFormat, int reserved1, int reserved2)
{
    auto fn = entryAs<DecompressFn>(GetEntry(kDecompressBuffer));
    if (!m_decoder || !fn)
        return 0;
    return fn(m_handle, source, size, target, pitch, width, height, flags, pixelFormat, reserved1, reserved2);
}

int DynlibMainConcept::GetInfo(const uint8_t* source, int size, int* width, int* height, int* fiftyHz)
{
    auto fn = entryAs<InfoFn>(GetEntry(kGetInfoEx));
    if (!m_decoder || !fn)
        return 0;
    // Unlike the coding calls, this one passes no handle: the library reads the facts from the
    // given bytes alone.
    return fn(source, size, width, height, fiftyHz);
}
