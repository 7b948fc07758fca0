// Audio sample converter. A conversion runs as a chain of single changes in
// a fixed order (channels, interleaving, number kind, then sample bytes),
// each into a temporary block, and ends in a byte rearrangement taken from a
// table: widening repeats the least significant byte, narrowing keeps the
// most significant ones.
#include "media/processing/RynAudioConv.h"

#include "media/core/RynData.h"
#include "media/core/data/RynDataBlip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One rule of kByteRows. The first four fields are its key: sample size in bytes and byte order (1
// for big-endian) of the input, then of the output. A one-byte sample has no order, so its flag is
// 0 in each row.
struct ByteRow {
    int8_t fromBytes, fromBig, toBytes, toBig;
    int8_t out[4];   // input byte of each output byte, -1 not written
};

// Indices count from the sample's first byte in memory. Little-endian 0x1234 is stored as 34 12,
// so the row {2, 0, 3, 0} with {0, 0, 1} writes 34 34 12, which is 0x123434. Beyond one byte there
// is no row for equal size and order; ConvertBytes copies such blocks when the two formats compare
// equal.
const ByteRow kByteRows[] = {
    {1, 0, 1, 0, {0, -1, -1, -1}}, {1, 0, 2, 0, {0, 0, -1, -1}},  {1, 0, 2, 1, {0, 0, -1, -1}},
    {1, 0, 3, 0, {0, 0, 0, -1}},   {1, 0, 3, 1, {0, 0, 0, -1}},   {1, 0, 4, 0, {0, 0, 0, 0}},
    {1, 0, 4, 1, {0, 0, 0, 0}},    {2, 0, 1, 0, {1, -1, -1, -1}}, {2, 1, 1, 0, {0, -1, -1, -1}},
    {2, 0, 2, 1, {1, 0, -1, -1}},  {2, 1, 2, 0, {1, 0, -1, -1}},  {2, 0, 3, 0, {0, 0, 1, -1}},
    {2, 1, 3, 0, {1, 1, 0, -1}},   {2, 0, 3, 1, {1, 0, 0, -1}},   {2, 1, 3, 1, {0, 1, 1, -1}},
    {2, 0, 4, 0, {0, 0, 0, 1}},    {2, 0, 4, 1, {1, 0, 0, 0}},    {2, 1, 4, 0, {1, 1, 1, 0}},
    {2, 1, 4, 1, {0, 1, 1, 1}},    {3, 0, 1, 0, {2, -1, -1, -1}}, {3, 1, 1, 0, {0, -1, -1, -1}},
    {3, 0, 2, 0, {1, 2, -1, -1}},  {3, 1, 2, 0, {1, 0, -1, -1}},  {3, 0, 2, 1, {2, 1, -1, -1}},
    {3, 1, 2, 1, {0, 1, -1, -1}},  {3, 0, 3, 1, {2, 1, 0, -1}},   {3, 1, 3, 0, {2, 1, 0, -1}},
    {3, 0, 4, 0, {0, 0, 1, 2}},    {3, 1, 4, 0, {2, 2, 1, 0}},    {3, 0, 4, 1, {2, 1, 0, 0}},
    {3, 1, 4, 1, {0, 1, 2, 2}},    {4, 0, 1, 0, {3, -1, -1, -1}}, {4, 1, 1, 0, {0, -1, -1, -1}},
    {4, 0, 2, 0, {2, 3, -1, -1}},  {4, 1, 2, 0, {1, 0, -1, -1}},  {4, 0, 2, 1, {3, 2, -1, -1}},
    {4, 1, 2, 1, {0, 1, -1, -1}},  {4, 0, 3, 0, {1, 2, 3, -1}},   {4, 0, 3, 1, {3, 2, 1, -1}},
    {4, 1, 3, 0, {2, 1, 0, -1}},   {4, 1, 3, 1, {0, 1, 2, -1}},   {4, 0, 4, 1, {3, 2, 1, 0}},
    {4, 1, 4, 0, {3, 2, 1, 0}},
};

// A row's rearrangement with the sample sizes fixed at compile time: the
// loop over a frame's samples (16 channels of 1,601) is a few moves each,
// where the general loop tested every output byte of every sample.
using Rearrange = void (*)(const uint8_t* p, uint8_t* q, uint64_t samples, const int8_t* out);

// The two blocks must not overlap: a byte swap overwrites the sample's first byte before it is
// read for the last output byte, so an in-place run would lose it.
template <int From, int To>
void RearrangeSamples(const uint8_t* p, uint8_t* q, uint64_t samples, const int8_t* out)
{
    int8_t map[To];
    for (int k = 0; k < To; ++k)
        map[k] = out[k];   // every row names an input byte for each output byte
    for (uint64_t i = 0; i < samples; ++i, p += From, q += To)
        for (int k = 0; k < To; ++k)
            q[k] = p[map[k]];
}

template <int From>
Rearrange RearrangeFrom(int toBytes)
{
    switch (toBytes) {
    case 1: return &RearrangeSamples<From, 1>;
    case 2: return &RearrangeSamples<From, 2>;
    case 3: return &RearrangeSamples<From, 3>;
    default: return &RearrangeSamples<From, 4>;
    }
}

// fromBytes and toBytes are 1 to 4 (a table row matched them).
Rearrange RearrangeFor(int fromBytes, int toBytes)
{
    switch (fromBytes) {
    case 1: return RearrangeFrom<1>(toBytes);
    case 2: return RearrangeFrom<2>(toBytes);
    case 3: return RearrangeFrom<3>(toBytes);
    default: return RearrangeFrom<4>(toBytes);
    }
}

// Copies `count` samples of the sample size, one every `fromStep` bytes
// from p to one every `toStep` bytes at q. The size is fixed at compile
// time for the sizes samples have, so each sample is a move or two, not a
// call (a frame's 16 channels of 1,601 samples went through a call each).
using StridedCopy = void (*)(const uint8_t* p, uint64_t fromStep, uint8_t* q, uint64_t toStep, uint64_t count);

template <int Bytes>
void CopySamples(const uint8_t* p, uint64_t fromStep, uint8_t* q, uint64_t toStep, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i, p += fromStep, q += toStep)
        std::memcpy(q, p, Bytes);
}

StridedCopy StridedCopyFor(uint64_t bytes)
{
    switch (bytes) {
    case 1: return &CopySamples<1>;
    case 2: return &CopySamples<2>;
    case 3: return &CopySamples<3>;
    case 4: return &CopySamples<4>;
    case 8: return &CopySamples<8>;
    default: return nullptr;
    }
}

// Steps and size are in bytes. Pulling one channel out of interleaved 16-bit stereo uses fromStep
// 4, toStep 2 and bytes 2. Source and destination must not overlap, as memcpy requires.
void CopyStrided(const uint8_t* p, uint64_t fromStep, uint8_t* q, uint64_t toStep, uint64_t count, uint64_t bytes)
{
    if (StridedCopy copy = StridedCopyFor(bytes)) {
        copy(p, fromStep, q, toStep, count);
        return;
    }
    for (uint64_t i = 0; i < count; ++i, p += fromStep, q += toStep)
        std::memcpy(q, p, bytes);
}

uint64_t BlockBytes(const ZAVAudioBase& f, uint64_t frames)
{
    // Each factor is widened before the product, so a large block does not overflow int: 1,601
    // frames of 16 channels at 4 bytes are 102,464 bytes. Negative counts would turn into huge
    // ones here, which is why Do refuses them first.
    return frames * static_cast<uint64_t>(f.GetChannels()) * static_cast<uint64_t>(f.GetBytesPerSample());
}

// Copies the block to another channel count with everything else unchanged, then hands it to
// Convert for the remaining differences. Channels present on both sides keep their index, surplus
// input channels are dropped, and added ones keep the zeros the block starts with, which are
// silence for signed integers and floats.
bool ConvertChannels(const ZAVAudioBase& a, const uint8_t* p, const ZAVAudioBase& b, uint8_t* q, uint64_t frames)
{
    ZAVAudioBase mid(a);
    mid.SetChannels(std::min(b.GetChannels(), ZAVAudioBase::kMaxChannels));
    const uint64_t bytes = static_cast<uint64_t>(a.GetBytesPerSample());
    const uint64_t from = static_cast<uint64_t>(a.GetChannels());
    const uint64_t to = static_cast<uint64_t>(mid.GetChannels());
    std::vector<uint8_t> tmp(BlockBytes(mid, frames), 0);
    // Interleaved samples move one channel at a time because the frame stride changes: 16-bit
    // stereo to four channels reads every 4 bytes and writes every 8. The loop's test of frames
    // and bytes keeps it from indexing an empty vector.
    if (a.GetInterleaved()) {
        for (uint64_t c = 0; frames > 0 && bytes > 0 && c < to && c < from; ++c)
            CopyStrided(p + c * bytes, from * bytes, &tmp[c * bytes], to * bytes, frames, bytes);
    } else {
        // Separate channels lie one after another, each frames * bytes long, so the shared ones
        // form a single run at the start of both blocks.
        const uint64_t blocks = std::min(from, to);
        if (blocks)
            std::memcpy(tmp.data(), p, blocks * frames * bytes);
    }
    return RynAudioConv::Convert(mid, tmp.data(), b, q, frames);
}

bool ConvertInterleaving(const ZAVAudioBase& a, const uint8_t* p, const ZAVAudioBase& b, uint8_t* q,
                         uint64_t frames)
{
    ZAVAudioBase mid(a);
    mid.SetInterleaved(b.GetInterleaved());
    const uint64_t bytes = static_cast<uint64_t>(a.GetBytesPerSample());
    const uint64_t channels = static_cast<uint64_t>(a.GetChannels());
    std::vector<uint8_t> tmp(BlockBytes(mid, frames));
    // Channel by channel: an interleaved channel steps over the others.
    for (uint64_t c = 0; frames > 0 && bytes > 0 && c < channels; ++c) {
        // Channel c starts at inter when samples are interleaved and at block when channels lie
        // apart. For 100 frames of 16-bit stereo, channel 1 starts at byte 2 or at byte 200.
        const uint64_t inter = c * bytes, block = c * frames * bytes;
        if (a.GetInterleaved())
            CopyStrided(p + inter, channels * bytes, &tmp[block], bytes, frames, bytes);
        else
            CopyStrided(p + block, bytes, &tmp[inter], channels * bytes, frames, bytes);
    }
    return RynAudioConv::Convert(mid, tmp.data(), b, q, frames);
}

uint32_t Load32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24
                     : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store32(uint8_t* q, uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        q[bigEndian ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

// Goes through 32-bit little-endian integers in both directions. From float, the samples are
// scaled here and Convert then brings them to the size and order of b. To float, Convert first
// widens the integers and this method writes the output itself. Convert has already evened out
// channels and interleaving by this point.
bool ConvertNumberKind(const ZAVAudioBase& a, const uint8_t* p, const ZAVAudioBase& b, uint8_t* q,
                       uint64_t frames)
{
    ZAVAudioBase mid(a);
    mid.SetBytesPerSample(4);
    mid.SetBigEndian(0);
    mid.SetFloat(0);
    const uint64_t samples = frames * static_cast<uint64_t>(a.GetChannels());
    std::vector<uint8_t> tmp(samples * 4);
    if (a.GetFloat()) {
        if (a.GetBytesPerSample() != 4)
            return false;   // only 32-bit floats are known
        for (uint64_t i = 0; i < samples; ++i) {
            const uint32_t bits = Load32(p + i * 4, a.GetBigEndian() != 0);
            float f;
            std::memcpy(&f, &bits, 4);
            // Full scale is 2^31, so 0.5 becomes 1073741824. The product is a double because a
            // float cannot hold 2147483647 exactly.
            double v = static_cast<double>(f) * 2147483648.0;
            // Tested before the clamp, since ordered comparisons with a NaN are false and it would
            // pass through min and max into the integer cast.
            if (std::isnan(v))
                v = 0.0;   // a NaN has no integer; silence is the harmless answer
            // 1.0 scales to 2147483648, one above the largest int32_t, and a cast out of range is
            // undefined; the clamp makes it 2147483647.
            v = std::min(std::max(v, -2147483648.0), 2147483647.0);
            Store32(&tmp[i * 4], static_cast<uint32_t>(static_cast<int32_t>(v)), false);
        }
        return RynAudioConv::Convert(mid, tmp.data(), b, q, frames);
    }
    if (b.GetBytesPerSample() != 4)
        return false;
    mid.SetChannels(a.GetChannels());
    mid.SetInterleaved(a.GetInterleaved());
    // Both sides are integers now, so this call ends in ConvertBytes. A 16-bit 0x4000 arrives as
    // 0x40000000 and leaves the loop below as 0.5.
    if (!RynAudioConv::Convert(a, p, mid, tmp.data(), frames))
        return false;
    for (uint64_t i = 0; i < samples; ++i) {
        const int32_t v = static_cast<int32_t>(Load32(&tmp[i * 4], false));
        float f = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        f = std::min(std::max(f, -1.0f), 1.0f);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Store32(q + i * 4, bits, b.GetBigEndian() != 0);
    }
    return true;
}

bool ConvertBytes(const ZAVAudioBase& a, const uint8_t* p, const ZAVAudioBase& b, uint8_t* q, uint64_t frames)
{
    if (a == b) {
        const uint64_t n = BlockBytes(a, frames);
        if (n)
            std::memcpy(q, p, n);
        return true;
    }
    const int fromBytes = a.GetBytesPerSample(), toBytes = b.GetBytesPerSample();
    // The order flag of a one-byte sample is ignored, as the table lists such samples under 0
    // only.
    const int fromBig = fromBytes == 1 ? 0 : a.GetBigEndian();
    const int toBig = toBytes == 1 ? 0 : b.GetBigEndian();
    for (const ByteRow& row : kByteRows) {
        if (row.fromBytes != fromBytes || row.fromBig != fromBig || row.toBytes != toBytes || row.toBig != toBig)
            continue;
        const uint64_t samples = frames * static_cast<uint64_t>(a.GetChannels());
        RearrangeFor(fromBytes, toBytes)(p, q, samples, row.out);
        return true;
    }
    return false;
}

} // namespace

RynAudioConv::RynAudioConv()
{
    SetName("RynAudioConv");
}

int RynAudioConv::Query(RynData*)
{
    return kRynNotSupported;
}

int RynAudioConv::Set(RynData*)
{
    return kRynNotSupported;
}

int RynAudioConv::Read(RynData*)
{
    return kRynNotSupported;
}

// Each test sends one difference to a helper, which calls back here with a changed format, so the
// order of the tests is the order of the steps. Going from interleaved 16-bit stereo to four
// separate float channels passes through ConvertChannels, ConvertInterleaving and
// ConvertNumberKind, which comes back once more to widen the samples.
bool RynAudioConv::Convert(const ZAVAudioBase& a, const uint8_t* p, const ZAVAudioBase& b, uint8_t* q,
                           uint64_t frames)
{
    if (a.GetChannels() != b.GetChannels())
        return ConvertChannels(a, p, b, q, frames);
    if (a.GetInterleaved() != b.GetInterleaved())
        return ConvertInterleaving(a, p, b, q, frames);
    if ((a.GetFloat() != 0) != (b.GetFloat() != 0))
        return ConvertNumberKind(a, p, b, q, frames);
    return ConvertBytes(a, p, b, q, frames);
}

int RynAudioConv::Do(RynData* source, RynData* target)
{
    if (!source || !target || !source->IsName("RynDataBlip") || !target->IsName("RynDataBlip"))
        return kRynNotSupported;
    ZAVAudioBase a, b;
    if (source->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &a) != 0 ||
        target->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &b) != 0)
        return kRynNotSupported;
    if (a.GetSampleRate() != b.GetSampleRate())
        return kRynNotSupported;
    // Sample sizes outside 1..4 bytes have no rule (and no table row).
    if (a.GetBytesPerSample() < 0 || b.GetBytesPerSample() < 0 || a.GetChannels() < 0 || b.GetChannels() < 0)
        return kRynNotSupported;
    int64_t used = 0;
    source->QueryType64(RynDataBlip::kSampleBytes, &used);
    const int64_t frameBytes = static_cast<int64_t>(a.GetChannels()) * a.GetBytesPerSample();
    // An incomplete frame at the end is dropped: 1,003 bytes of 4-byte frames give 250 frames. A
    // format with zero channels or zero bytes per sample gives 0 frames instead of a division by
    // zero.
    const int64_t frames = frameBytes > 0 && used > 0 ? used / frameBytes : 0;
    // Setting the size gives the target its sample block, so its address is fetched only after
    // this succeeds.
    const int status = target->SetType64(RynDataBlip::kSampleBytes,
                                         static_cast<int64_t>(b.GetChannels()) * b.GetBytesPerSample() * frames);
    if (status != 0)
        return status;
    int64_t from = 0, to = 0;
    source->QueryType64(RynDataBlip::kSampleAddress, &from);
    target->QueryType64(RynDataBlip::kSampleAddress, &to);
    if (!from || !to)
        return kRynNotSupported;
    if (!Convert(a, reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(from)), b,
                 reinterpret_cast<uint8_t*>(static_cast<intptr_t>(to)), static_cast<uint64_t>(frames)))
        return kRynNotSupported;
    // Copied only once the samples are converted. The target's audio format is left alone, since
    // it was the request.
    target->CopyKeyFrom(source, RynDataBlip::kFrameNumber);
    target->CopyKeyFrom(source, RynDataBlip::kFrameRate);
    return kRynOk;
}
