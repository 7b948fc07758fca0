// DNxHD library binding: candidate table, entry wrappers, coder caches.
#include "media/processing/codecs/DynlibDnxHd.h"

#include "media/core/RynData.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/converters/PixelConverters.h"

#ifndef ZAV_INSTALL_PREFIX
// Binds the DNxHD library and codes single frames between image objects, keeping created coders
// for reuse. Open loads the library, creates the two cache vectors and runs the library's
// initialise entry; Compress and Decompress refuse to work without those vectors. Both derive a
// settings record from the images, look for a cached coder with equal settings, create one if
// there is none, and then run the frame through it. Results are 0 for success, the library's own
// status, or kMissing when an entry, buffer or argument is lacking. Close deletes the cached
// coders, finalises the library and unloads it, in that order.
#define ZAV_INSTALL_PREFIX "/usr/local"
#endif

namespace {

using InitFn = int (*)();
using VersionFn = int (*)(int*, int*, int*, int*, int*);
using BufferSizeFn = int (*)(int, int, int);
using CreateEncoderFn = int (*)(int, int, int, int, int, int, int, int, int, int, int, void**);
using CreateDecoderFn = int (*)(int, int, int, int, int, int, int, int, int, int, int, int, void**);
using EncodeFn = int (*)(void*, const void*, void*, unsigned, unsigned, unsigned*);
using DecodeFn = int (*)(void*, const void*, void*, unsigned, unsigned);
using InfoFn = int (*)(const void*, unsigned, int*, int*, int*, int*, int*, int*);
using ErrorFn = int (*)(int, char*);
using DeleteFn = int (*)(void*);

// Turns a looked-up address into a typed function pointer. A zero address becomes a null pointer,
// which callers test before calling; the signature itself is not checked.
template <typename Fn>
Fn entryAs(uint64_t address)
{
    return reinterpret_cast<Fn>(static_cast<uintptr_t>(address));
}

// The query's own result is dropped, so a value it doesn't write reads as 0. Callers rely on that,
// for example by treating a zero pixel address as no buffer.
int64_t get(RynData* d, int key)
{
    int64_t v = 0;
    d->QueryType64(key, &v);
    return v;
}

} // namespace

// Indexed by the Entry enum through GetEntry, so names and enum values must stay in the same
// order.
const char* const DynlibDnxHd::kEntryNames[kEntryCount] = {
    "DNX_Initialize", "DNX_Finalize", "DNX_GetVersion", "DNX_GetCompressedBufferSize", "DNX_CreateEncoder",
    "DNX_CreateDecoder", "DNX_EncodeFrame", "DNX_DecodeFrame", "DNX_GetInfoFromCompressedFrame",
    "DNX_GetErrorString", "DNX_DeleteEncoder", "DNX_DeleteDecoder",
};

// Per variant: the program's folder, its "libs" and "bin" subfolders, the
// install prefix's library folders, this system's own folder, the system's.
const RynDynlibCandidate DynlibDnxHd::kCandidates[kCandidateCount] = {
    {0, "libDNxHDCodec.so", "libDNxHDCodec.so"},
    {1, "libDNxHDCodec64.so", "libDNxHDCodec64.so"},
    {0, "libs/libDNxHDCodec.so", "libDNxHDCodec.so"},
    {1, "libs/libDNxHDCodec64.so", "libDNxHDCodec64.so"},
    {0, "bin/libDNxHDCodec.so", "libDNxHDCodec.so"},
    {1, "bin/libDNxHDCodec64.so", "libDNxHDCodec64.so"},
    {0, ZAV_INSTALL_PREFIX "/lib/zav/libs/libDNxHDCodec.so", "libDNxHDCodec.so"},
    {1, ZAV_INSTALL_PREFIX "/lib/zav/libs/libDNxHDCodec64.so", "libDNxHDCodec64.so"},
    {0, ZAV_INSTALL_PREFIX "/lib/libDNxHDCodec.so", "libDNxHDCodec.so"},
    {1, ZAV_INSTALL_PREFIX "/lib/libDNxHDCodec64.so", "libDNxHDCodec64.so"},
    {0, "/opt/ravedo/bin/libDNxHDCodec.so", "libDNxHDCodec.so"},
    {1, "/opt/ravedo/bin/libDNxHDCodec64.so", "libDNxHDCodec64.so"},
    {0, "/usr/lib/libDNxHDCodec.so", "libDNxHDCodec.so"},
    {1, "/usr/lib/libDNxHDCodec64.so", "libDNxHDCodec64.so"},
};

DynlibDnxHd::DynlibDnxHd() : m_encoders(nullptr), m_decoders(nullptr) {}

DynlibDnxHd::~DynlibDnxHd()
{
    DynlibDnxHd::Close();
}

void DynlibDnxHd::Unload()
{
    Close();
}

bool DynlibDnxHd::Open(int variant)
{
    SetEntryNames(kEntryNames, kEntryCount);
    SetCandidates(kCandidates, kCandidateCount);
    if (!Load(variant))
        return false;
    // The vectors double as the mark of an opened library, tested by Compress, Decompress and
    // Close. Existing ones are kept, so a repeated Open doesn't drop cached coders.
    if (!m_encoders)
        m_encoders = new std::vector<DnxSettingsState>;
    if (!m_decoders)
        m_decoders = new std::vector<DnxSettingsState>;
    auto init = entryAs<InitFn>(GetEntry(kInitialize));
    return init && init() == 0;
}

void DynlibDnxHd::Close()
{
    // Coders are deleted first, then the library is finalised, and unloading comes last because
    // all of these entries live inside it. After a Close the vectors are null, so calling it again
    // skips this block.
    if (m_encoders && m_decoders) {
        if (auto del = entryAs<DeleteFn>(GetEntry(kDeleteEncoder))) {
            for (DnxSettingsState& s : *m_encoders)
                if (s.encoder)
                    del(s.encoder);
            m_encoders->clear();
        }
        if (auto del = entryAs<DeleteFn>(GetEntry(kDeleteDecoder))) {
            for (DnxSettingsState& s : *m_decoders)
                if (s.decoder)
                    del(s.decoder);
            m_decoders->clear();
        }
        if (auto fin = entryAs<InitFn>(GetEntry(kFinalize)))
            fin();
    }
    delete m_encoders;
    delete m_decoders;
    m_encoders = nullptr;
    m_decoders = nullptr;
    // Named with its class because the override of Unload calls Close, and an unqualified call
    // would recurse.
    RynDynlib::Unload();
}

bool DynlibDnxHd::GetVersion(int* major, int* minor, int* revision, int* build, int* library)
{
    auto fn = entryAs<VersionFn>(GetEntry(kGetVersion));
    return fn && fn(major, minor, revision, build, library) == 0;
}

bool DynlibDnxHd::GetErrorString(int code, char* text)
{
    auto fn = entryAs<ErrorFn>(GetEntry(kGetErrorString));
    return fn && fn(code, text) == 0;
}

// Builds the cache key. Size and field mode come from source, while the pixel layout comes from
// formatImage: Compress passes the source for both, Decompress passes its target, since there the
// uncompressed side is the output. A pixel format not listed keeps the defaults, 8-bit YCbCr
// 4:2:2.
DnxSettingsState DynlibDnxHd::Settings(RynData* source, RynData* formatImage, int compressionId, int threads)
{
    DnxSettingsState s;
    s.compressionId = compressionId;
    const int64_t field = get(source, RynDataVideoImage::kFieldMode);
    // Field modes 1 and 2 both count as interlaced; other values, including an unset 0, give
    // progressive.
    s.fieldOrderCode = (field == 1 || field == 2) ? 1 : 64;
    const uint32_t fourcc = uint32_t(get(formatImage, RynDataVideoImage::kPixelFormat));
    if (fourcc == RynFourcc::Code("v210")) {
        s.format1 = 1024;
        // Only v210 carries its row length into the key, so two v210 images with different row
        // bytes get separate coders; the other formats leave the pitch at 0.
        s.linePitch = int32_t(get(formatImage, RynDataVideoImage::kRowBytes));
    } else if (fourcc == RynFourcc::Code("ARGB")) {
        s.format3 = 4;
        s.format2 = 2;
    } else if (fourcc == RynFourcc::Code("b48r") || fourcc == RynFourcc::Code("R10k")) {
        s.format1 = 16;
        s.format3 = 64;
        s.format2 = 2;
    }
    s.threads = threads;
    s.width = int32_t(get(source, RynDataVideoImage::kWidth));
    s.height = int32_t(get(source, RynDataVideoImage::kHeight));
    return s;
}

int DynlibDnxHd::Compress(RynData* source, RynData* target, int compressionId, int threads)
{
    if (!m_encoders || !m_decoders || !source || !target)
        return kMissing;
    DnxSettingsState s = Settings(source, source, compressionId, threads);
    DnxSettingsState* coder = nullptr;
    // The pointer stays valid only until the vector grows, so it must not be kept beyond this
    // call.
    for (DnxSettingsState& e : *m_encoders)
        if (e.SameSettings(s))
            coder = &e;
    if (!coder) {
        auto create = entryAs<CreateEncoderFn>(GetEntry(kCreateEncoder));
        if (!create)
            return kMissing;
        // The handle is written into s before s is copied into the cache, so the cached copy owns
        // it and Close can delete it. A failed create caches nothing, and the next call tries
        // again.
        const int status = create(s.compressionId, s.format1, s.format2, s.format3, s.format4, s.fieldOrderCode,
                                  s.linePitch, 0, s.threads, s.width, s.height, &s.encoder);
        if (status != 0)
            return status;
        m_encoders->push_back(s);
        coder = &m_encoders->back();
    }
    auto encode = entryAs<EncodeFn>(GetEntry(kEncodeFrame));
    if (!encode)
        return kMissing;
    auto sizeFn = entryAs<BufferSizeFn>(GetEntry(kGetCompressedBufferSize));
    const int64_t capacity = sizeFn ? sizeFn(compressionId, s.width, s.height) : 0;
    // The target is sized before its pixel address is read below, so that the address belongs to
    // the image as resized.
    target->SetType64(RynDataVideoImage::kPixelBytes, capacity);
    const void* in =
        reinterpret_cast<const void*>(static_cast<intptr_t>(get(source, RynDataVideoImage::kPixelAddress)));
    void* out = reinterpret_cast<void*>(static_cast<intptr_t>(get(target, RynDataVideoImage::kPixelAddress)));
    const int64_t sourceBytes =
        int64_t(RynFourcc(uint32_t(get(source, RynDataVideoImage::kPixelFormat))).GetLineBytes(unsigned(s.width))) *
        s.height;
    // The source must hold at least line bytes times height, since that is the length the encoder
    // is told to read. A refusal at this point comes after the target was resized and a new
    // encoder cached.
    if (!in || !out || get(source, RynDataVideoImage::kPixelBytes) < sourceBytes)
        return kMissing;
    unsigned compressed = 0;
    const int status = encode(coder->encoder, in, out, unsigned(sourceBytes), unsigned(capacity), &compressed);
    // The stored frame is as long as what the encoder produced, not the
    // worst-case buffer it was given.
    if (status == 0)
        target->SetType64(RynDataVideoImage::kPixelBytes, compressed);
    return status;
}

int DynlibDnxHd::Decompress(RynData* source, RynData* target, int compressionId, int threads)
{
    if (!m_encoders || !m_decoders || !source || !target)
        return kMissing;
    DnxSettingsState s = Settings(source, target, compressionId, threads);
    const void* in =
        reinterpret_cast<const void*>(static_cast<intptr_t>(get(source, RynDataVideoImage::kPixelAddress)));
    const int64_t inSize = get(source, RynDataVideoImage::kPixelBytes);
    if (!in || inSize <= 0)
        return kMissing;
    // The id found in the frame itself replaces the caller's, which stays in use only if the entry
    // is missing or fails. This has to happen before the cache search because the id is part of
    // the key. The other reported values are discarded; width and height still come from source.
    if (auto info = entryAs<InfoFn>(GetEntry(kGetInfoFromCompressedFrame))) {
        int id = 1274, w = 0, h = 0, il = 0, depth = 0, rgb = 0;
        if (info(in, unsigned(inSize), &id, &w, &h, &il, &depth, &rgb) == 0)
            s.compressionId = id;
    }
    DnxSettingsState* coder = nullptr;
    for (DnxSettingsState& e : *m_decoders)
        if (e.SameSettings(s))
            coder = &e;
    if (!coder) {
        auto create = entryAs<CreateDecoderFn>(GetEntry(kCreateDecoder));
        if (!create)
            return kMissing;
        // Unlike the encoder's create call, this one takes format5, placed before the field order.
        const int status = create(s.compressionId, s.format1, s.format2, s.format3, s.format4, s.format5,
                                  s.fieldOrderCode, s.linePitch, 0, s.threads, s.width, s.height, &s.decoder);
        if (status != 0)
            return status;
        m_decoders->push_back(s);
        coder = &m_decoders->back();
    }
    auto decode = entryAs<DecodeFn>(GetEntry(kDecodeFrame));
    if (!decode)
        return kMissing;
    void* out = reinterpret_cast<void*>(static_cast<intptr_t>(get(target, RynDataVideoImage::kPixelAddress)));
    const int64_t outSize = get(target, RynDataVideoImage::kPixelBytes);
    if (!out)
        return kMissing;
    // Every format but R10k is decoded straight into the target.
    if (uint32_t(get(target, RynDataVideoImage::kPixelFormat)) != RynFourcc::Code("R10k"))
        return decode(coder->decoder, in, out, unsigned(inSize), unsigned(outSize));
    // R10k is decoded as 48-bit RGB, 6 bytes a pixel, then packed to 4. At 1920 by 1080 the
    // scratch needs 12441600 bytes and the target 8294400. The product is taken in 64 bits and
    // must fit the 32-bit size given to Resize, and the target is checked here because the packer
    // has no bounds of its own.
    const int64_t scratchSize = int64_t(s.width) * s.height * 6;
    if (scratchSize <= 0 || scratchSize > UINT32_MAX || int64_t(s.width) * 4 * s.height > outSize)
        return kMissing;
    m_scratch.Resize(uint32_t(scratchSize));
    if (!m_scratch.data)
        return kMissing;
    const int status = decode(coder->decoder, in, m_scratch.data, unsigned(inSize), unsigned(scratchSize));
    // The target is written only after a successful decode. Rows are tightly packed on both sides:
    // for a width of 1920, 7680 bytes out and 11520 in.
    if (status == 0)
        SSE_Frame(&DynlibDnxHd::PackRgb48ToR10k, out, s.width * 4, m_scratch.data, s.width * 6, s.width, s.height);
    return status;
}

// Converts one run of pixels from little-endian 16-bit R, G, B to a big-endian 32-bit word with 10
// bits each. The caller provides 6 source and 4 target bytes per pixel.
void DynlibDnxHd::PackRgb48ToR10k(void* target, const void* source, int pixels)
{
    auto* out = static_cast<uint8_t*>(target);
    const auto* in = static_cast<const uint8_t*>(source);
    for (int i = 0; i < pixels; ++i, in += 6, out += 4) {
        // Shifting by 6 keeps the top 10 of 16 bits without rounding: 0xFFFF becomes 1023 and
        // 0x8000 becomes 512.
        const uint32_t r = (uint32_t(in[0]) | uint32_t(in[1]) << 8) >> 6;
        const uint32_t g = (uint32_t(in[2]) | uint32_t(in[3]) << 8) >> 6;
        const uint32_t b = (uint32_t(in[4]) | uint32_t(in[5]) << 8) >> 6;
        // Red fills bits 31 to 22, green 21 to 12, blue 11 to 2, and the lowest two stay 0. With
        // all three at 512 the word is 0x80200800.
        const uint32_t word = r << 22 | g << 12 | b << 2;
        // Writing byte by byte, highest first, fixes the order whatever the machine's endianness:
        // the word above is stored as 80 20 08 00.
        out[0] = uint8_t(word >> 24);
        out[1] = uint8_t(word >> 16);
        out[2] = uint8_t(word >> 8);
        out[3] = uint8_t(word);
    }
}
