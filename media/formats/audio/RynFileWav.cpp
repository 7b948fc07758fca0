// WAV and RF64 file module: the header writer (plain RIFF, switched to RF64
// at close when the sizes outgrow 32 bits), the chunk parser, and per-frame
// sample reads bounded by the "data" chunk.
#include "media/formats/audio/RynFileWav.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/processing/RynAudioConv.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t kRiff = RynFourcc::Code("RIFF");
constexpr uint32_t kRf64 = RynFourcc::Code("RF64");
constexpr uint32_t kList = RynFourcc::Code("LIST");
constexpr uint32_t kWave = RynFourcc::Code("WAVE");
constexpr uint32_t kFmt = RynFourcc::Code("fmt ");
constexpr uint32_t kData = RynFourcc::Code("data");
constexpr uint32_t kDs64 = RynFourcc::Code("ds64");
constexpr uint32_t kJunk = RynFourcc::Code("JUNK");
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
// Payload of the reserve chunk: the ds64 fields riffSize, dataSize,
// sampleCount (64-bit each) and an empty table length (32-bit).
constexpr uint32_t kDs64Payload = 28;
// Nested RIFF/LIST chunks deeper than this are skipped, bounding recursion.
constexpr int kMaxLevel = 16;
// Bytes 2..7 of the PCM sub-format identifier (bytes 0..1 hold the tag).
const uint8_t kGuidTail[6] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
} // namespace

RynFileWav::RynFileWav()
    : m_dataPosition(0), m_dataSize(0), m_dataEnd(0), m_fileSize(0), m_ds64DataSize(0), m_ds64Samples(0),
      m_haveDs64(false), m_haveFormat(false), m_rf64(false), m_riffLimit(kRiffSizeLimit)
{
    SetName("RynFileWav");
    AddExtension("wav", "WAV File", 11, nullptr);
    AddToolkit("ZAV WAV File Parser");
    AddFourcc(false, "wav", RynFourcc::Code("sowt"));
    AddFourcc(false, "wav", RynFourcc::Code("42ni"));
    AddFourcc(false, "wav", RynFourcc::Code("23ni"));
}

RynFileWav::~RynFileWav() = default;

int RynFileWav::Open()
{
    if (const int status = BeginOpen())
        return status;
    return OpenWriteAndRead(OpenBoth::kReadAfterWrite);
}

int RynFileWav::Close()
{
    if (!m_open)
        return kRynNotOpen;
    // A failed rewrite leaves a file whose sizes do not match its samples;
    // the caller must learn of it.
    int result = 0;
    if (m_file.GetBool(RynDataFile::kWrite)) {
        if (m_keeper)
            m_keeper->Abandon();
        m_interim = false;
        result = WriteRiffHeader();
        if (result == 0 && m_keeper && !m_keeper->SyncNow())
            result = 5;
        m_keeper.reset();
    }
    RynLib::Close();
    m_open = 0;
    return result;
}

int RynFileWav::OpenWrite()
{
    m_dataPosition = 0;
    m_rf64 = false;
    m_committedBytes = -1;
    m_keeper = std::make_unique<RynIndexKeeper>(GetLib(1));
    m_keeper->SetInterval(m_indexInterval);
    return WriteRiffHeader();
}

bool RynFileWav::SnapshotSizes()
{
    m_committedBytes = m_dataPosition;
    return m_dataPosition > 0;
}

bool RynFileWav::CommitSizes()
{
    if (m_committedBytes < 0)
        return false;
    // The header for the samples the disk holds (the pad byte of an odd
    // count is not written: the next samples go there), then back to the
    // end of the samples written since.
    const int64_t written = m_dataPosition;
    const int64_t end = Tell();
    m_dataPosition = m_committedBytes;
    m_interim = true;
    const bool ok = WriteRiffHeader() == 0;
    m_interim = false;
    m_dataPosition = written;
    m_committedBytes = -1;
    return Seek(true, static_cast<uint64_t>(end)) == 0 && ok;
}

bool RynFileWav::UseRf64() const
{
    const uint64_t data = static_cast<uint64_t>(m_dataPosition);
    return kHeaderBytes - 8 + data + (data & 1) > m_riffLimit;
}

int RynFileWav::WriteRiffHeader()
{
    m_rf64 = UseRf64();
    if (Seek(true, 0) != 0)
        return 5;
    return WriteChunk(kRiff, kWave) ? 0 : 5;
}

bool RynFileWav::WriteRaw(const void* bytes, uint64_t size)
{
    return WriteBytes(const_cast<void*>(bytes), size, 0, false);
}
bool RynFileWav::WriteU16(uint16_t v) { return WriteRaw(&v, 2); }
bool RynFileWav::WriteU32(uint32_t v) { return WriteRaw(&v, 4); }
bool RynFileWav::WriteU64(uint64_t v) { return WriteRaw(&v, 8); }
bool RynFileWav::ReadU16(uint16_t* v) { return ReadBytes(v, 2, 0); }
bool RynFileWav::ReadU32(uint32_t* v) { return ReadBytes(v, 4, 0); }
bool RynFileWav::ReadU64(uint64_t* v) { return ReadBytes(v, 8, 0); }

namespace {
void CodeBytes(uint32_t code, uint8_t out[4])
{
    out[0] = uint8_t(code >> 24);
    out[1] = uint8_t(code >> 16);
    out[2] = uint8_t(code >> 8);
    out[3] = uint8_t(code);
}
} // namespace

bool RynFileWav::WriteChunk(uint32_t id, uint32_t formType)
{
    const uint64_t start = static_cast<uint64_t>(Tell());
    const uint32_t written = (id == kRiff && m_rf64) ? kRf64 : id;
    uint8_t idBytes[4];
    CodeBytes(written, idBytes);
    if (!WriteRaw(idBytes, 4) || !WriteU32(0))
        return false;
    const uint64_t payload = start + 8;
    ZAVAudioBase format;
    m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format);
    const uint32_t blockAlign = static_cast<uint32_t>(std::max(0, format.GetChannels() * format.GetBytesPerSample()));
    const uint64_t data = static_cast<uint64_t>(m_dataPosition);
    bool ok = true;
    if (id == kRiff) {
        uint8_t form[4];
        CodeBytes(formType, form);
        ok = WriteRaw(form, 4) && WriteChunk(m_rf64 ? kDs64 : kJunk, 0) && WriteChunk(kFmt, 0) &&
             WriteChunk(kData, 0);
    } else if (id == kJunk) {
        const uint8_t zeros[kDs64Payload] = {};
        ok = WriteRaw(zeros, sizeof zeros);
    } else if (id == kDs64) {
        ok = WriteU64(kHeaderBytes - 8 + data + (data & 1)) && WriteU64(data) &&
             WriteU64(blockAlign ? data / blockAlign : 0) && WriteU32(0);
    } else if (id == kFmt) {
        const uint32_t rate = static_cast<uint32_t>(format.GetSampleRate());
        // Float samples are declared as such: under the integer tag every
        // reader would play them as noise.
        const uint16_t tag = format.GetFloat() ? kTagFloat : kTagPcm;
        ok = WriteU16(tag) && WriteU16(static_cast<uint16_t>(format.GetChannels())) && WriteU32(rate) &&
             WriteU32(rate * blockAlign) && WriteU16(static_cast<uint16_t>(blockAlign)) &&
             WriteU16(static_cast<uint16_t>(8 * format.GetBytesPerSample())) && WriteU16(0);
    } else if (id == kData) {
        // Step over the samples already written so they stay untouched.
        ok = data == 0 || Seek(false, data) == 0;
    }
    if (!ok)
        return false;
    const uint64_t end = static_cast<uint64_t>(Tell());
    if ((end & 1) != 0 && !(m_interim && (id == kData || id == kRiff))) {
        const uint8_t pad = 0;
        if (!WriteRaw(&pad, 1))
            return false;
    }
    const uint64_t after = static_cast<uint64_t>(Tell());
    const uint64_t size = end - payload;
    // In RF64 the 64-bit sizes live in "ds64"; the 32-bit fields say so.
    const uint32_t field = (m_rf64 && (id == kRiff || id == kData)) ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    return Seek(true, start + 4) == 0 && WriteU32(field) && Seek(true, after) == 0;
}

int RynFileWav::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataBlip"))
        return kRynNotSupported;
    int64_t address = 0;
    int64_t size = 0;
    data->QueryType64(RynDataBlip::kSampleAddress, &address);
    data->QueryType64(RynDataBlip::kSampleBytes, &size);
    ZAVAudioBase format;
    const bool described = data->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &format) == 0;
    // A WAV file holds little-endian samples, interleaved: a block in any
    // other layout is rearranged, not stored as if it were one.
    ZAVAudioBase stored(format);
    stored.SetInterleaved(1);
    stored.SetBigEndian(0);
    if (described)
        m_media.SetTypeAudioBase(RynDataMedia::kAudioFormat, stored);
    if (size <= 0)
        return kRynOk;
    if (!address)
        return kRynNotSupported;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
    std::vector<uint8_t> rearranged;
    if (described && stored != format) {
        const int64_t frameBytes = static_cast<int64_t>(format.GetChannels()) * format.GetBytesPerSample();
        if (frameBytes <= 0 || size % frameBytes != 0)
            return kRynNotSupported;
        rearranged.resize(static_cast<size_t>(size));
        if (!RynAudioConv::Convert(format, bytes, stored, rearranged.data(), static_cast<uint64_t>(size / frameBytes)))
            return kRynNotSupported;
        bytes = rearranged.data();
    }
    // A block the disk did not take whole (a full disk) is a failed write,
    // and its part is given back: the next block, and the header's sizes,
    // follow the last whole one.
    const int64_t start = Tell();
    if (!WriteBytes(const_cast<uint8_t*>(bytes), static_cast<uint64_t>(size), 0, false)) {
        Seek(true, static_cast<uint64_t>(start));
        return kRynIoFailure;
    }
    m_dataPosition += size;
    // The header on the disk follows the samples every few seconds.
    if (m_keeper)
        m_keeper->Tick([this] { return SnapshotSizes(); }, [this] { return CommitSizes(); });
    return kRynOk;
}

int RynFileWav::OpenRead()
{
    m_dataPosition = 0;
    m_dataSize = 0;
    m_dataEnd = 0;
    m_ds64DataSize = 0;
    m_ds64Samples = 0;
    m_haveDs64 = false;
    m_haveFormat = false;
    const int64_t fileSize = GetFileSize();
    m_fileSize = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
    if (Seek(true, 0) == 0) {
        while (ParseChunks(0, m_fileSize)) {
        }
    }
    uint64_t dataBytes = m_dataSize;
    if (m_haveDs64 && m_dataSize == 0xFFFFFFFFu)
        dataBytes = m_ds64DataSize;
    ZAVAudioBase format;
    m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format);
    const uint64_t frameBytes = static_cast<uint64_t>(std::max(0, format.GetChannels() * format.GetBytesPerSample()));
    uint64_t length = 0;
    uint32_t code = 0;
    if (m_haveFormat && m_dataPosition > 0) {
        const uint64_t pos = static_cast<uint64_t>(m_dataPosition);
        m_dataEnd = pos + std::min(dataBytes, m_fileSize > pos ? m_fileSize - pos : 0);
        length = m_haveDs64 ? m_ds64Samples : (frameBytes ? dataBytes / frameBytes : 0);
        RynFourcc fourcc;
        code = fourcc.SetAudio(format.GetBytesPerSample(), 0, format.GetFloat());
        const int bps = format.GetBytesPerSample();
        if (bps < 2 || bps > 4)
            code = 0;
    }
    m_media.SetType64(RynDataMedia::kAudioSamples, static_cast<int64_t>(length));
    m_media.SetType64(RynDataMedia::kAudioCode, code);
    return 0;
}

bool RynFileWav::ParseFormat(uint64_t payloadEnd)
{
    const uint64_t start = static_cast<uint64_t>(Tell());
    const uint64_t payload = payloadEnd > start ? payloadEnd - start : 0;
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0, cbSize = 0;
    uint32_t rate = 0, avgBytes = 0;
    if (payload < 16 || !ReadU16(&tag))
        return false;
    if (tag != kTagPcm && tag != kTagFloat && tag != kTagExtensible)
        return false;
    bool isFloat = tag == kTagFloat;
    if (!ReadU16(&channels) || !ReadU32(&rate) || !ReadU32(&avgBytes) || !ReadU16(&blockAlign) || !ReadU16(&bits))
        return false;
    // Many writers end a plain PCM "fmt " after 16 bytes, without cbSize.
    if (payload >= 18 && !ReadU16(&cbSize))
        return false;
    if (tag == kTagExtensible) {
        // The sub-format decides what the samples are; without it, or when
        // it is not integer PCM (float, compressed), the audio is unusable.
        uint16_t validBits = 0;
        uint32_t mask = 0;
        uint8_t guid[8] = {};
        if (cbSize < 22 || payload < 40 || !ReadU16(&validBits) || !ReadU32(&mask) || !ReadBytes(guid, 8, 0))
            return false;
        if ((guid[0] != kTagPcm && guid[0] != kTagFloat) || guid[1] != 0 ||
            memcmp(guid + 2, kGuidTail, sizeof kGuidTail) != 0)
            return false;
        isFloat = guid[0] == kTagFloat;
    }
    // Only 32-bit floats have a conversion rule.
    if (isFloat && bits != 32)
        return false;
    // Offsets are computed from channels and sample width: both must be
    // what the samples really are, or every read would land on the wrong bytes.
    if (channels == 0 || channels > ZAVAudioBase::kMaxChannels || rate == 0 || bits == 0 || bits % 8 != 0 ||
        bits > 32)
        return false;
    ZAVAudioBase format;
    format.SetSampleRate(static_cast<int32_t>(std::min<uint32_t>(rate, 0x7FFFFFFF)));
    format.SetBytesPerSample(bits / 8);
    format.SetChannels(channels);
    format.SetFloat(isFloat);
    // The samples of a WAV file are interleaved, one sample of each channel
    // after the other.
    format.SetInterleaved(1);
    m_media.SetTypeAudioBase(RynDataMedia::kAudioFormat, format);
    m_haveFormat = true;
    return true;
}

bool RynFileWav::ParseChunks(int level, uint64_t end)
{
    const uint64_t pos = static_cast<uint64_t>(Tell());
    if (end < 8 || pos > end - 8)
        return false;
    uint8_t idBytes[4];
    uint32_t size = 0;
    if (!ReadBytes(idBytes, 4, 0) || !ReadU32(&size))
        return false;
    const uint32_t id = (uint32_t(idBytes[0]) << 24) | (uint32_t(idBytes[1]) << 16) | (uint32_t(idBytes[2]) << 8) |
                        uint32_t(idBytes[3]);
    uint64_t chunkEnd = pos + 8 + size + (size & 1);
    if (id == kRf64)
        chunkEnd = end;
    if (id == kData && m_haveDs64 && size == 0xFFFFFFFFu)
        chunkEnd = pos + 8 + m_ds64DataSize + (m_ds64DataSize & 1);
    if (chunkEnd > end || chunkEnd < pos)
        chunkEnd = end;
    bool ok = true;
    if ((id == kRiff || id == kRf64 || id == kList) && level < kMaxLevel) {
        uint32_t form = 0;
        ok = chunkEnd - pos >= 12 && ReadU32(&form);
        // A tail too short for a chunk header (a pad byte) ends the list.
        while (ok && static_cast<uint64_t>(Tell()) + 8 <= chunkEnd)
            ok = ParseChunks(level + 1, chunkEnd);
    } else if (id == kData) {
        m_dataPosition = static_cast<int64_t>(pos + 8);
        m_dataSize = size;
    } else if (id == kDs64) {
        uint64_t riffSize = 0;
        ok = chunkEnd - pos >= 32 && ReadU64(&riffSize) && ReadU64(&m_ds64DataSize) && ReadU64(&m_ds64Samples);
        m_haveDs64 = ok;
    } else if (id == kFmt) {
        ok = ParseFormat(chunkEnd);
    }
    if (!ok)
        return false;
    return Seek(true, chunkEnd) == 0 && chunkEnd > pos;
}

int RynFileWav::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataBlip"))
        return kRynNotSupported;
    int64_t frame = 0;
    data->QueryType64(RynDataBlip::kFrameNumber, &frame);
    ZAVAudioBase format;
    m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format);
    data->SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
    ZAVTimeBase timeBase;
    if (m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase) != 0)
        return kRynNotSupported;
    const int64_t scale = timeBase.GetFrameTimeScale();
    const int64_t duration = timeBase.GetFrameDuration();
    if (scale <= 0 || duration <= 0 || frame < 0)
        return kRynNotSupported;
    const uint64_t frameBytes = static_cast<uint64_t>(std::max(0, format.GetChannels() * format.GetBytesPerSample()));
    const unsigned __int128 bytes128 =
        static_cast<unsigned __int128>(format.SamplesInFrame(frame, scale, duration)) * frameBytes;
    if (bytes128 > static_cast<unsigned __int128>(RynDataBlip::kMaxBytes))
        return kRynNotSupported;
    const uint64_t bytes = static_cast<uint64_t>(bytes128);
    if (data->SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(bytes)) != 0)
        return kRynNotSupported;
    int64_t address = 0;
    data->QueryType64(RynDataBlip::kSampleAddress, &address);
    if (!address)
        return kRynNotSupported;
    uint8_t* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    const unsigned __int128 first = static_cast<unsigned __int128>(duration) *
                                    static_cast<uint64_t>(format.GetSampleRate()) * static_cast<uint64_t>(frame) /
                                    static_cast<uint64_t>(scale);
    const unsigned __int128 at = static_cast<unsigned __int128>(m_dataPosition) + first * frameBytes;
    // Only bytes of the "data" chunk are read; the rest of the frame is
    // silence, and a frame wholly past the audio is not there at all.
    const uint64_t available = at < m_dataEnd ? static_cast<uint64_t>(m_dataEnd - at) : 0;
    const uint64_t take = std::min(bytes, available);
    if (bytes > take)
        memset(out + take, 0, bytes - take);
    if (take == 0)
        return kRynNotSupported;
    if (Seek(true, static_cast<uint64_t>(at)) != 0 || !ReadBytes(out, take, 0))
        return kRynNotSupported;
    return kRynOk;
}
