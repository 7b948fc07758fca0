// CineForm library binding: candidate table and entry wrappers.
#include "media/processing/codecs/DynlibCineform.h"

#ifndef ZAV_INSTALL_PREFIX
// Binds the CineForm entries by name and wraps them as bool methods. Open picks a library by
// variant, loads it through the base class, then opens a coder handle and, for a decoder, a
// metadata handle as well. The wrappers fetch their entry by enum index and pass those stored
// handles, so Open has to succeed before they are of use. Coding calls are gated by m_decoder and
// metadata calls by m_metadata. Close releases the handles while the library is still loaded and
// then unloads it.
#define ZAV_INSTALL_PREFIX "/usr/local"
#endif

// The order must match the Entry enum, because the wrappers look entries up by enum value:
// kOpenEncoder is 7, so its name has to be the eighth string here. Insert or move a name in both
// places together.
const char* const DynlibCineform::kEntryNames[kEntryCount] = {
    "CFHD_OpenDecoder", "CFHD_OpenMetadata", "CFHD_PrepareToDecode", "CFHD_InitSampleMetadata",
    "CFHD_DecodeSample", "CFHD_CloseMetadata", "CFHD_CloseDecoder", "CFHD_OpenEncoder", "CFHD_PrepareToEncode",
    "CFHD_EncodeSample", "CFHD_GetSampleData", "CFHD_CloseEncoder", "CFHD_GetOutputFormats",
    "CFHD_GetInputFormats", "CFHD_SetActiveMetadata", "CFHD_ClearActiveMetadata", "CFHD_AddMetadata",
    "CFHD_AttachMetadata", "CFHD_ReadMetadataFromSample", "CFHD_ReadMetadata", "CFHD_FindMetadata",
};

// Per variant: the "libs" subfolder of the program's folder, then the
// vendor's tool folder and the third-party folder under the install prefix.
// There is no bare-name row.
const RynDynlibCandidate DynlibCineform::kCandidates[kCandidateCount] = {
    {0, "libs/libCFHDEncoder.so", "libCFHDEncoder.so"},
    {1, "libs/libCFHDEncoder64.so", "libCFHDEncoder64.so"},
    {2, "libs/libCFHDDecoder.so", "libCFHDDecoder.so"},
    {3, "libs/libCFHDDecoder64.so", "libCFHDDecoder64.so"},
    {0, ZAV_INSTALL_PREFIX "/lib/cineform/tools/libCFHDEncoder.so", "libCFHDEncoder.so"},
    {1, ZAV_INSTALL_PREFIX "/lib/cineform/tools/libCFHDEncoder64.so", "libCFHDEncoder64.so"},
    {2, ZAV_INSTALL_PREFIX "/lib/cineform/tools/libCFHDDecoder.so", "libCFHDDecoder.so"},
    {3, ZAV_INSTALL_PREFIX "/lib/cineform/tools/libCFHDDecoder64.so", "libCFHDDecoder64.so"},
    {0, ZAV_INSTALL_PREFIX "/lib/zav/third-party/cineform/tools/libCFHDEncoder.so", "libCFHDEncoder.so"},
    {1, ZAV_INSTALL_PREFIX "/lib/zav/third-party/cineform/tools/libCFHDEncoder64.so", "libCFHDEncoder64.so"},
    {2, ZAV_INSTALL_PREFIX "/lib/zav/third-party/cineform/tools/libCFHDDecoder.so", "libCFHDDecoder.so"},
    {3, ZAV_INSTALL_PREFIX "/lib/zav/third-party/cineform/tools/libCFHDDecoder64.so", "libCFHDDecoder64.so"},
};

// Fn is written out at each call because the looked-up address carries no type. The cast checks
// nothing, so a signature that differs from the library's own would compile and then corrupt the
// call. Args only have to convert to Fn's parameters, which is how a plain nullptr can stand for a
// void*.
template <typename Fn, typename... Args>
bool DynlibCineform::Call(int entry, Args... args)
{
    auto fn = reinterpret_cast<Fn>(static_cast<uintptr_t>(GetEntry(entry)));
    // A missing entry gives false without a call, so callers can't tell it from an entry that
    // answered with an error code.
    return fn && fn(args...) == 0;
}

DynlibCineform::DynlibCineform() : m_decoder(false), m_handle(nullptr), m_metadata(nullptr) {}

DynlibCineform::~DynlibCineform()
{
    // The qualified name fixes which Close runs; a virtual call in a destructor would not reach a
    // derived override anyway.
    DynlibCineform::Close();
}

void DynlibCineform::Unload()
{
    Close();
}

bool DynlibCineform::Open(int variant)
{
    // Checked before the names and candidates are set, so a bad variant leaves the loader as it
    // was.
    if (variant < 0 || variant > 3)
        return false;
    SetEntryNames(kEntryNames, kEntryCount);
    SetCandidates(kCandidates, kCandidateCount);
    // Variants 0 and 1 are encoders, 2 and 3 decoders. This is set before any handle is opened
    // because it selects the open entry here and the matching close entry in Close.
    m_decoder = variant >= 2;
    if (!Load(variant))
        return false;
    // A failure from here on returns with the library still loaded; Close or the destructor
    // releases it.
    if (!Call<int (*)(void**, void*)>(m_decoder ? kOpenDecoder : kOpenEncoder, &m_handle, nullptr))
        return false;
    if (!m_decoder)
        return true;
    // If this fails, Open answers false although the decoder handle is already held; Close then
    // frees that handle.
    return Call<int (*)(void**)>(kOpenMetadata, &m_metadata);
}

void DynlibCineform::Close()
{
    // Handles go before the library because their close entries live in it. Each one is nulled
    // after use, so a second Close, such as the destructor's after an explicit one, skips both.
    if (m_metadata) {
        Call<int (*)(void*)>(kCloseMetadata, m_metadata);
        m_metadata = nullptr;
    }
    if (m_handle) {
        Call<int (*)(void*)>(m_decoder ? kCloseDecoder : kCloseEncoder, m_handle);
        m_handle = nullptr;
    }
    // The base version is named on purpose: a plain Unload() would dispatch to the override above,
    // which calls Close again without end.
    RynDynlib::Unload();
}

// The three actual* pointers are handed to the library unchanged; on an encoder loader the call
// stops at the m_decoder test and they are not written.
bool DynlibCineform::PrepareToDecode(int outputWidth, int outputHeight, uint32_t format, int resolution, int flags,
                                     const void* sample, int size, int* actualWidth, int* actualHeight,
                                     uint32_t* actualFormat)
{
    return m_decoder &&
           Call<int (*)(void*, int, int, uint32_t, int, int, const void*, int, int*, int*, uint32_t*)>(
               kPrepareToDecode, m_handle, outputWidth, outputHeight, format, resolution, flags, sample, size,
               actualWidth, actualHeight, actualFormat);
}

bool DynlibCineform::DecodeSample(const void* sample, int size, void* output, int pitch)
{
    return m_decoder &&
           Call<int (*)(void*, const void*, int, void*, int)>(kDecodeSample, m_handle, sample, size, output, pitch);
}

bool DynlibCineform::GetOutputFormats(const void* sample, int size, uint32_t* list, int capacity, int* count)
{
    return m_decoder && Call<int (*)(void*, const void*, int, uint32_t*, int, int*)>(
                            kGetOutputFormats, m_handle, sample, size, list, capacity, count);
}

bool DynlibCineform::PrepareToEncode(int width, int height, uint32_t format, int encodedFormat, int flags,
                                     int quality)
{
    return !m_decoder && Call<int (*)(void*, int, int, uint32_t, int, int, int)>(
                             kPrepareToEncode, m_handle, width, height, format, encodedFormat, flags, quality);
}

bool DynlibCineform::EncodeSample(const void* frame, int pitch)
{
    return !m_decoder && Call<int (*)(void*, const void*, int)>(kEncodeSample, m_handle, frame, pitch);
}

// Nothing is copied here: the address and length written by the library go straight to the caller.
bool DynlibCineform::GetSampleData(void** sample, int* size)
{
    return !m_decoder && Call<int (*)(void*, void**, int*)>(kGetSampleData, m_handle, sample, size);
}

bool DynlibCineform::GetInputFormats(uint32_t* list, int capacity, int* count)
{
    return !m_decoder &&
           Call<int (*)(void*, uint32_t*, int, int*)>(kGetInputFormats, m_handle, list, capacity, count);
}

// Open fills m_metadata for decoder variants alone, so testing it also keeps encoder loaders out
// of this and the other metadata wrappers.
bool DynlibCineform::InitSampleMetadata(int track, const void* sample, int size)
{
    return m_metadata &&
           Call<int (*)(void*, int, const void*, int)>(kInitSampleMetadata, m_metadata, track, sample, size);
}

// Takes both the decoder handle and the metadata handle, whereas AddMetadata passes the metadata
// handle alone. The two also order data and size differently, so arguments can't be moved from one
// to the other unchanged.
bool DynlibCineform::SetActiveMetadata(uint32_t tag, uint32_t type, const void* data, int size)
{
    return m_metadata && Call<int (*)(void*, void*, uint32_t, uint32_t, const void*, int)>(
                             kSetActiveMetadata, m_handle, m_metadata, tag, type, data, size);
}

bool DynlibCineform::ClearActiveMetadata()
{
    return m_metadata && Call<int (*)(void*, void*)>(kClearActiveMetadata, m_handle, m_metadata);
}

bool DynlibCineform::AddMetadata(uint32_t tag, uint32_t type, int size, const void* data, int temporary)
{
    return m_metadata && Call<int (*)(void*, uint32_t, uint32_t, int, const void*, int)>(
                             kAddMetadata, m_metadata, tag, type, size, data, temporary);
}

bool DynlibCineform::AttachMetadata()
{
    return m_metadata && Call<int (*)(void*, void*)>(kAttachMetadata, m_handle, m_metadata);
}

bool DynlibCineform::ReadMetadataFromSample(const void* sample, int size)
{
    return m_metadata && Call<int (*)(void*, const void*, int)>(kReadMetadataFromSample, m_metadata, sample, size);
}

bool DynlibCineform::ReadMetadata(uint32_t* tag, uint32_t* type, const void** data, int* size)
{
    return m_metadata && Call<int (*)(void*, uint32_t*, uint32_t*, const void**, int*)>(kReadMetadata, m_metadata,
                                                                                          tag, type, data, size);
}

bool DynlibCineform::FindMetadata(uint32_t tag, uint32_t* type, const void** data, int* size)
{
    return m_metadata &&
           Call<int (*)(void*, uint32_t, uint32_t*, const void**, int*)>(kFindMetadata, m_metadata, tag, type, data,
                                                                          size);
}
