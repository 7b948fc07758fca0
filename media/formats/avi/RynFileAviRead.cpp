// AVI reading: the chunk tree parsed into stream and file records, one
// video and one audio data index rebuilt from the OpenDML standard indexes
// or else from "idx1", the media description, and frame and audio reads
// that seek through those indexes. Every count and size taken from the file
// is bounded by the chunk that holds it and by the file's length, so a
// damaged file costs no more memory or time than its own size.
#include "media/core/data/RynDataMedia.h"
#include "media/formats/avi/RynFileAvi.h"
#include "base/common/ZAVTimeCode.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/formats/avi/AviBytes.h"

#include <algorithm>
#include <cstring>

using namespace avibytes;

namespace {
constexpr uint32_t kRiff = RynFourcc::Code("RIFF");
constexpr uint32_t kList = RynFourcc::Code("LIST");
constexpr uint32_t kAvix = RynFourcc::Code("AVIX");
constexpr uint32_t kHdrl = RynFourcc::Code("hdrl");
constexpr uint32_t kStrl = RynFourcc::Code("strl");
constexpr uint32_t kOdml = RynFourcc::Code("odml");
constexpr uint32_t kInfo = RynFourcc::Code("INFO");
constexpr uint32_t kTdat = RynFourcc::Code("Tdat");
constexpr uint32_t kMovi = RynFourcc::Code("movi");
constexpr uint32_t kAvih = RynFourcc::Code("avih");
constexpr uint32_t kStrh = RynFourcc::Code("strh");
constexpr uint32_t kStrf = RynFourcc::Code("strf");
constexpr uint32_t kIndx = RynFourcc::Code("indx");
constexpr uint32_t kVprp = RynFourcc::Code("vprp");
constexpr uint32_t kDmlh = RynFourcc::Code("dmlh");
constexpr uint32_t kIdx1 = RynFourcc::Code("idx1");
constexpr uint32_t kTcO = RynFourcc::Code("tc_O");
constexpr uint32_t kTcA = RynFourcc::Code("tc_A");
constexpr uint32_t kStrn = RynFourcc::Code("strn");
constexpr uint32_t kVids = RynFourcc::Code("vids");
constexpr uint32_t kAuds = RynFourcc::Code("auds");
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
// Bytes 2..15 of the integer PCM sub-format identifier (0..1 hold the tag).
const uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Lists nested deeper than this are skipped, bounding the recursion.
constexpr int kMaxLevel = 16;
// Payloads read whole (headers, formats, texts) are at most this long;
// longer ones are read in part.
constexpr uint64_t kMaxRecord = 1 << 20;
constexpr uint64_t kMaxInfoText = 2048;
// Rates above this are no PCM any recorder makes; a damaged header with
// one would size every audio block in hundreds of megabytes.
constexpr uint32_t kMaxSampleRate = 1536000;
// Index entries are read in pieces of this many bytes.
constexpr uint64_t kIndexPiece = 1 << 20;

bool IsInfoText(uint32_t id)
{
    static const uint32_t kTags[] = {RynFourcc::Code("IART"), RynFourcc::Code("ICMT"), RynFourcc::Code("ICOP"),
                                     RynFourcc::Code("ICRD"), RynFourcc::Code("IGNR"), RynFourcc::Code("ILNG"),
                                     RynFourcc::Code("INAM"), RynFourcc::Code("IPRD"), RynFourcc::Code("IPRT"),
                                     RynFourcc::Code("ISFT"), RynFourcc::Code("ITCH"), kStrn};
    return std::find(std::begin(kTags), std::end(kTags), id) != std::end(kTags);
}

bool IsStandardIndexId(uint32_t id)
{
    return id == RynFourcc::Code("ix00") || id == RynFourcc::Code("ix01") || id == RynFourcc::Code("00ix") ||
           id == RynFourcc::Code("01ix");
}

// Compressed codes the framework's codec collection decodes frame by frame
// (DV and DVCPRO, CineForm, DNxHD): their chunks are handed on as they are.
bool IsCodecCode(uint32_t code)
{
    static const uint32_t kCodes[] = {RynFourcc::Code("dvc "), RynFourcc::Code("dv25"), RynFourcc::Code("dvsd"),
                                      RynFourcc::Code("dvcp"), RynFourcc::Code("dv5n"), RynFourcc::Code("dv5p"),
                                      RynFourcc::Code("dvh5"), RynFourcc::Code("dvh6"), RynFourcc::Code("dvhq"),
                                      RynFourcc::Code("CFHD"), RynFourcc::Code("AVdn"), RynFourcc::Code("AVdh")};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// The stream number of a chunk id ("01wb" is 1), or -1 when its first two
// characters are not digits.
int StreamNumber(uint32_t code)
{
    const int a = static_cast<int>(code >> 24) - '0';
    const int b = static_cast<int>((code >> 16) & 0xFF) - '0';
    return (a >= 0 && a <= 9 && b >= 0 && b <= 9) ? 10 * a + b : -1;
}

void CopyBytes(const std::vector<uint8_t>& from, void* to, size_t size)
{
    memset(to, 0, size);
    if (!from.empty())
        memcpy(to, from.data(), std::min(size, from.size()));
}
} // namespace

AviFileState& RynFileAvi::StateForReading()
{
    if (!m_state)
        m_state = std::make_unique<AviFileState>();
    return *m_state;
}

bool RynFileAvi::ReadChunkHeader(uint32_t* id, uint64_t* size, uint32_t* formType)
{
    uint8_t b[8];
    if (!ReadBytes(b, 8, 0))
        return false;
    *id = GetCode(b);
    const uint32_t s = Get32(b + 4);
    *size = static_cast<uint64_t>(s) + (s & 1);
    *formType = 0;
    if (*id == kRiff || *id == kList) {
        uint8_t t[4];
        if (!ReadBytes(t, 4, 0))
            return false;
        *formType = GetCode(t);
    }
    return true;
}

bool RynFileAvi::ReadPayload(uint64_t size, std::vector<uint8_t>* bytes)
{
    // Never more than the file still holds, nor than a record can be.
    const uint64_t at = static_cast<uint64_t>(Tell());
    const uint64_t available = m_fileSize > at ? m_fileSize - at : 0;
    const uint64_t n = std::min({size, available, kMaxRecord});
    bytes->resize(static_cast<size_t>(n));
    return n == 0 || ReadBytes(bytes->data(), n, 0);
}

bool RynFileAvi::ParseStreamFormat(AviStream* stream, const std::vector<uint8_t>& p)
{
    if (stream->header.fccType == kVids) {
        uint8_t raw[40];
        CopyBytes(p, raw, sizeof raw);
        AviStream::VideoFormat& v = stream->video;
        v.biSize = Get32(raw);
        v.biWidth = static_cast<int32_t>(Get32(raw + 4));
        v.biHeight = static_cast<int32_t>(Get32(raw + 8));
        v.biPlanes = Get16(raw + 12);
        v.biBitCount = Get16(raw + 14);
        v.biCompression = GetCode(raw + 16);
        v.biSizeImage = Get32(raw + 20);
        v.biXPelsPerMeter = static_cast<int32_t>(Get32(raw + 24));
        v.biYPelsPerMeter = static_cast<int32_t>(Get32(raw + 28));
        v.biClrUsed = Get32(raw + 32);
        v.biClrImportant = Get32(raw + 36);
    } else if (stream->header.fccType == kAuds) {
        uint8_t raw[40];
        CopyBytes(p, raw, sizeof raw);
        AviStream::AudioFormat& a = stream->audio;
        a.wFormatTag = Get16(raw);
        a.nChannels = Get16(raw + 2);
        a.nSamplesPerSec = Get32(raw + 4);
        a.nAvgBytesPerSec = Get32(raw + 8);
        a.nBlockAlign = Get16(raw + 12);
        a.wBitsPerSample = p.size() >= 16 ? Get16(raw + 14) : 0;
        a.cbSize = p.size() >= 18 ? Get16(raw + 16) : 0;
        // The extensible form names its sample kind in a sub-format
        // identifier at byte 24; only integer PCM is usable here.
        a.pcmSubFormat = a.wFormatTag == kTagExtensible && a.cbSize >= 22 && p.size() >= 40 && raw[24] == 1 &&
                         raw[25] == 0 && memcmp(raw + 26, kPcmGuidTail, sizeof kPcmGuidTail) == 0;
    }
    return true;
}

bool RynFileAvi::ParseIndexChunk(AviStream* stream, const std::vector<uint8_t>& p)
{
    if (p.size() < 12)
        return true;
    AviStream::IndexHeader& h = stream->index;
    h.wLongsPerEntry = Get16(p.data());
    h.bIndexSubType = p[2];
    h.bIndexType = p[3];
    h.nEntriesInUse = Get32(p.data() + 4);
    h.dwChunkId = GetCode(p.data() + 8);
    if (p.size() < 24)
        return true;
    // Counts from the file are bounded by the bytes the chunk really holds.
    const size_t room = p.size() - 24;
    const uint8_t* e = p.data() + 24;
    if (h.bIndexType == 0 && (h.bIndexSubType == 0 || h.bIndexSubType == 1)) {
        const size_t n = std::min<size_t>(h.nEntriesInUse, room / 16);
        stream->superEntries.resize(n);
        for (size_t i = 0; i < n; ++i, e += 16)
            stream->superEntries[i] = {Get64(e), Get32(e + 8), Get32(e + 12)};
    } else if (h.bIndexType == 1) {
        stream->qwBaseOffset = Get64(p.data() + 12);
        if (h.bIndexSubType == 1) {
            const size_t n = std::min<size_t>(h.nEntriesInUse, room / 12);
            stream->fieldEntries.resize(n);
            for (size_t i = 0; i < n; ++i, e += 12)
                stream->fieldEntries[i] = {Get32(e), Get32(e + 4), Get32(e + 8)};
        } else if (h.bIndexSubType == 0) {
            const size_t n = std::min<size_t>(h.nEntriesInUse, room / 8);
            stream->standardEntries.resize(n);
            for (size_t i = 0; i < n; ++i, e += 8)
                stream->standardEntries[i] = {Get32(e), Get32(e + 4)};
        }
    }
    return true;
}

bool RynFileAvi::ParseOldIndex(uint64_t size)
{
    AviFileState& st = StateForReading();
    const uint64_t at = static_cast<uint64_t>(Tell());
    const uint64_t available = m_fileSize > at ? m_fileSize - at : 0;
    uint64_t left = std::min(size, available) / 16 * 16;
    st.idx1.clear();
    std::vector<uint8_t> piece;
    while (left > 0) {
        const uint64_t n = std::min(left, kIndexPiece);
        piece.resize(static_cast<size_t>(n));
        if (!ReadBytes(piece.data(), n, 0))
            return false;
        for (size_t i = 0; i < n; i += 16) {
            const uint8_t* e = piece.data() + i;
            // The id is kept as read: classified later by its characters.
            st.idx1.push_back({Get32(e), Get32(e + 4), Get32(e + 8), Get32(e + 12)});
        }
        left -= n;
    }
    return true;
}

bool RynFileAvi::ParseChunks(int level, AviStream* stream)
{
    const uint64_t position = static_cast<uint64_t>(Tell());
    uint32_t id = 0, form = 0;
    uint64_t size = 0;
    if (!ReadChunkHeader(&id, &size, &form))
        return false;
    const uint64_t end = position + 8 + size;
    bool ok = true;
    bool descend = false;
    AviStream* child = stream;
    if (id == kRiff) {
        if (form == kAvix)
            m_openDml = 1;
        descend = true;
    } else if (id == kList) {
        if (form == kHdrl || form == kInfo || form == kTdat || form == kOdml) {
            descend = true;
        } else if (form == kStrl) {
            if (m_streamCount >= static_cast<uint32_t>(kMaxStreams))
                return false;   // a 17th stream ends the parse
            m_streams[m_streamCount] = std::make_unique<AviStream>();
            child = m_streams[m_streamCount++].get();
            descend = true;
        } else if (form == kMovi) {
            AviFileState& st = StateForReading();
            if (st.moviPosition == 0) {
                st.moviPosition = position + 8;
                st.moviEnd = end;
            }
        }
    } else if (id == kIdx1) {
        ok = ParseOldIndex(size);
    } else if (id == kAvih || id == kStrh || id == kStrf || id == kIndx || id == kVprp || id == kDmlh ||
               id == kTcO || id == kTcA || IsInfoText(id)) {
        std::vector<uint8_t> p;
        ok = ReadPayload(size, &p);
        AviFileState& st = StateForReading();
        if (!ok) {
        } else if (id == kAvih) {
            uint8_t raw[56];
            CopyBytes(p, raw, sizeof raw);
            uint32_t* fields[] = {&st.main.dwMicroSecPerFrame, &st.main.dwMaxBytesPerSec,
                                  &st.main.dwPaddingGranularity, &st.main.dwFlags, &st.main.dwTotalFrames,
                                  &st.main.dwInitialFrames, &st.main.dwStreams, &st.main.dwSuggestedBufferSize,
                                  &st.main.dwWidth, &st.main.dwHeight, &st.main.dwReserved[0],
                                  &st.main.dwReserved[1], &st.main.dwReserved[2], &st.main.dwReserved[3]};
            for (size_t i = 0; i < 14; ++i)
                *fields[i] = Get32(raw + 4 * i);
        } else if (id == kStrh && stream) {
            uint8_t raw[56];
            CopyBytes(p, raw, sizeof raw);
            AviStream::Header& h = stream->header;
            h.fccType = GetCode(raw);
            h.fccHandler = GetCode(raw + 4);
            h.dwFlags = Get32(raw + 8);
            h.wPriority = Get16(raw + 12);
            h.wLanguage = Get16(raw + 14);
            uint32_t* fields[] = {&h.dwInitialFrames, &h.dwScale, &h.dwRate, &h.dwStart, &h.dwLength,
                                  &h.dwSuggestedBufferSize, &h.dwQuality, &h.dwSampleSize};
            for (size_t i = 0; i < 8; ++i)
                *fields[i] = Get32(raw + 16 + 4 * i);
            for (int i = 0; i < 4; ++i)
                h.rcFrame[i] = static_cast<int16_t>(Get16(raw + 48 + 2 * i));
        } else if (id == kStrf && stream) {
            ParseStreamFormat(stream, p);
        } else if (id == kIndx && stream) {
            ParseIndexChunk(stream, p);
        } else if (id == kVprp) {
            uint8_t raw[9 * 4 + 2 * 32];
            CopyBytes(p, raw, sizeof raw);
            for (int i = 0; i < 9; ++i)
                st.vprp.values[i] = Get32(raw + 4 * i);
            const uint32_t fieldCount = std::min<uint32_t>(st.vprp.values[8], 2);
            for (uint32_t f = 0; f < fieldCount; ++f) {
                for (int i = 0; i < 8; ++i)
                    st.vprp.fields[f][i] = Get32(raw + 36 + 32 * f + 4 * i);
            }
            st.haveVprp = true;
        } else if (id == kDmlh) {
            if (p.size() >= 4)
                st.dmlhTotalFrames = Get32(p.data());
        } else if (id == kTcO || id == kTcA) {
            if (size <= 12) {
                const std::string text(p.begin(), std::find(p.begin(), p.end(), uint8_t(0)));
                (id == kTcO ? st.startTimeCode : st.secondTimeCode) = text;
            }
        } else {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(p.size(), kMaxInfoText));
            st.info.push_back({id, std::string(p.begin(), p.begin() + static_cast<long>(n))});
        }
    }
    if (ok && descend && level < kMaxLevel) {
        while (ok && static_cast<uint64_t>(Tell()) < end && static_cast<uint64_t>(Tell()) < m_fileSize) {
            if (!ParseChunks(level + 1, child))
                return false;
        }
    }
    if (!ok)
        return false;
    return Seek(true, end) == 0;
}

void RynFileAvi::BuildOpenDmlIndex(AviStream* stream, std::vector<AviIndexEntry>* index, bool audio)
{
    if (!stream)
        return;
    // A real entry names a chunk of at least 8 bytes of the file, so no
    // file has more; this bounds super indexes that repeat one index.
    const uint64_t maxEntries = m_fileSize / 8;
    uint64_t number = 0;
    std::vector<uint8_t> piece;
    for (const AviSuperIndexEntry& super : stream->superEntries) {
        if (Seek(true, super.qwOffset) != 0)
            continue;
        uint8_t head[32];
        if (!ReadBytes(head, 32, 0) || !IsStandardIndexId(GetCode(head)))
            return;
        const uint32_t chunkSize = Get32(head + 4);
        const uint16_t longs = std::max<uint16_t>(Get16(head + 8), 2);
        const uint32_t inUse = Get32(head + 12);
        const uint64_t base = Get64(head + 20);
        const uint64_t stride = 4u * longs;
        const uint64_t at = super.qwOffset + 32;
        const uint64_t available = m_fileSize > at ? m_fileSize - at : 0;
        const uint64_t room = std::min<uint64_t>(chunkSize > 24 ? chunkSize - 24 : 0, available);
        uint64_t left = std::min<uint64_t>(inUse, room / stride);
        while (left > 0 && index->size() < maxEntries) {
            const uint64_t n = std::min<uint64_t>(left, std::max<uint64_t>(1, kIndexPiece / stride));
            piece.resize(static_cast<size_t>(n * stride));
            if (!ReadBytes(piece.data(), piece.size(), 0))
                return;
            for (uint64_t i = 0; i < n && index->size() < maxEntries; ++i) {
                const uint8_t* e = piece.data() + i * stride;
                const uint32_t size = Get32(e + 4) & 0x7FFFFFFFu;
                index->push_back({base + Get32(e), size, number});
                number += audio ? size : 1;
            }
            left -= n;
        }
    }
}

namespace {
// Whether a chunk id (read little-endian, first character lowest) names
// video or audio data.
bool IsVideoChunk(uint32_t chunkId)
{
    const char c2 = static_cast<char>((chunkId >> 16) & 0xFF);
    const char c3 = static_cast<char>(chunkId >> 24);
    return (c2 == 'd' && (c3 == 'b' || c3 == 'c')) || (c2 == 'I' && c3 == 'Y') || (c2 == 'x' && c3 == 'x');
}
bool IsAudioChunk(uint32_t chunkId)
{
    return static_cast<char>((chunkId >> 16) & 0xFF) == 'w' && static_cast<char>(chunkId >> 24) == 'b';
}
uint32_t Swapped(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
} // namespace

void RynFileAvi::ScanMovi()
{
    // A file without any index (a recording cut off before its index was
    // written) is read for the whole chunks its "movi" list still holds.
    AviFileState& st = *m_state;
    if (st.moviPosition == 0)
        return;
    const uint64_t end = std::min(st.moviEnd, m_fileSize);
    uint64_t at = st.moviPosition + 4;
    uint64_t frame = 0, audioBytes = 0;
    while (at + 8 <= end) {
        uint8_t head[8];
        if (Seek(true, at) != 0 || !ReadBytes(head, 8, 0))
            break;
        const uint32_t code = GetCode(head);
        const uint32_t size = Get32(head + 4);
        if (code == kList) {
            at += 12;   // a "rec " list: its chunks follow
            continue;
        }
        if (size > end - at - 8)
            break;   // the chunk's bytes are not all in the file
        const uint32_t chunkId = Swapped(code);
        const int stream = StreamNumber(code);
        if (IsVideoChunk(chunkId) && m_videoStream && (stream < 0 || stream == m_videoSlot)) {
            st.videoIndex.push_back({at + 8, size, frame++});
        } else if (IsAudioChunk(chunkId) && m_audioStream && (stream < 0 || stream == m_audioSlot)) {
            st.audioIndex.push_back({at + 8, size, audioBytes});
            audioBytes += size;
        }
        at += 8 + static_cast<uint64_t>(size) + (size & 1);
    }
}

uint64_t RynFileAvi::OldIndexBase()
{
    // Most writers count idx1 offsets from the "movi" list-type code, some
    // (GStreamer's muxer among them) from the file's start. The first data
    // chunk's id, looked for at both places, tells which; where neither or
    // both hold it, the common base stands.
    AviFileState& st = *m_state;
    const uint64_t movi = st.moviPosition;
    for (const AviFileState::OldIndexEntry& e : st.idx1) {
        if (!IsVideoChunk(e.chunkId) && !IsAudioChunk(e.chunkId))
            continue;
        if (!ChunkIdAt(movi + e.offset, e.chunkId) && ChunkIdAt(e.offset, e.chunkId))
            return 0;
        break;
    }
    return movi;
}

bool RynFileAvi::ChunkIdAt(uint64_t at, uint32_t rawId)
{
    uint8_t b[4];
    if (at > m_fileSize || m_fileSize - at < 8 || Seek(true, at) != 0 || !ReadBytes(b, 4, 0))
        return false;
    return Get32(b) == rawId;
}

void RynFileAvi::BuildOldIndex()
{
    AviFileState& st = *m_state;
    const bool fillVideo = st.videoIndex.empty() && m_videoStream;
    const bool fillAudio = st.audioIndex.empty() && m_audioStream;
    const uint64_t base = OldIndexBase();
    uint64_t frame = 0, audioBytes = 0;
    for (const AviFileState::OldIndexEntry& e : st.idx1) {
        // Read unswapped: the first character is the lowest byte.
        const uint32_t code = Swapped(e.chunkId);
        const bool video = IsVideoChunk(e.chunkId);
        const bool audio = IsAudioChunk(e.chunkId);
        // With several streams of a kind, only the chosen stream's chunks.
        const int stream = StreamNumber(code);
        const uint64_t position = base + e.offset + 8;
        if (video && fillVideo && (stream < 0 || stream == m_videoSlot)) {
            st.videoIndex.push_back({position, e.size, frame++});
        } else if (audio && fillAudio && (stream < 0 || stream == m_audioSlot)) {
            st.audioIndex.push_back({position, e.size, audioBytes});
            audioBytes += e.size;
        }
    }
}

void RynFileAvi::DescribeVideo()
{
    AviFileState& st = *m_state;
    AviStream* s = m_videoStream;
    uint32_t code = s->header.fccHandler;
    if (code == 0)
        code = s->video.biCompression;
    if (code == 0)
        code = s->video.biBitCount == 32 ? RynFourcc::Code("BGRA")
               : s->video.biBitCount == 24 ? RynFourcc::Code("24BG")
                                           : 0;
    // Only pictures the framework can hold or its codecs can decode are
    // handed on; other compressed video is left out, as if the file had none.
    const RynFourcc fourcc(code);
    if (!(fourcc.IsKnown() && fourcc.IsVideo()) && !IsCodecCode(code)) {
        char name[8] = {};
        RynFourcc::ToText(code, name, sizeof name);
        Message("AVI video '%s' is not supported\n", name);
        m_videoStream = nullptr;
        m_videoSlot = -1;
        st.videoIndex.clear();
        return;
    }
    const int32_t width = static_cast<int32_t>(std::min<uint32_t>(st.main.dwWidth, 0x7FFFFFFF));
    const int32_t height = static_cast<int32_t>(std::min<uint32_t>(st.main.dwHeight, 0x7FFFFFFF));
    m_media.SetTypeRect(RynDataMedia::kRaster, RynRect(0, 0, width, height));
    m_media.SetType64(RynDataMedia::kVideoCode, code);
    m_media.SetType64(RynDataMedia::kRowBytes, fourcc.GetLineBytes(static_cast<unsigned>(width)));
    // The frames are those the file holds: a header's count may be missing,
    // a placeholder (0xFFFFFFFF) or larger than a cut-off recording kept.
    const uint64_t frames = st.videoIndex.size();
    m_media.SetType64(RynDataMedia::kFrameCount, static_cast<int64_t>(frames));
    m_media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(s->header.dwRate, s->header.dwScale));
    int numerator = 1, denominator = 1, storedWidth = width, storedHeight = height;
    ZAVVideoFormat::GetStoredRaster(width, height, &storedWidth, &storedHeight);
    if (!ZAVVideoFormat::GetPixelAspect(storedWidth, storedHeight, &numerator, &denominator, 0)) {
        numerator = 1;
        denominator = 1;
    }
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, numerator, denominator));
    int mode = 0;
    if (!ZAVVideoFormat::GetFieldModeForRaster(code, width, height, &mode))
        mode = 0;
    m_media.SetType64(RynDataMedia::kFieldMode, mode);
}

void RynFileAvi::DescribeAudio()
{
    const AviStream::AudioFormat& a = m_audioStream->audio;
    const uint16_t bits = a.wBitsPerSample;
    // Integer PCM only, with a layout the byte arithmetic can trust; any
    // other audio is left out.
    const bool pcm = a.wFormatTag == kTagPcm || (a.wFormatTag == kTagExtensible && a.pcmSubFormat);
    if (!pcm || a.nChannels == 0 || a.nChannels > ZAVAudioBase::kMaxChannels || a.nSamplesPerSec == 0 ||
        a.nSamplesPerSec > kMaxSampleRate || bits == 0 || bits % 8 != 0 || bits > 32) {
        m_audioStream = nullptr;
        m_audioSlot = -1;
        m_state->audioIndex.clear();
        return;
    }
    ZAVAudioBase format;
    format.SetSampleRate(static_cast<int32_t>(a.nSamplesPerSec));
    format.SetBytesPerSample(bits / 8);
    format.SetChannels(a.nChannels);
    // AVI audio chunks hold the channels' samples interleaved.
    format.SetInterleaved(1);
    RynFourcc fourcc;
    uint32_t code = fourcc.SetAudio(bits / 8, 0, 0);
    if (bits < 16)
        code = 0;
    m_media.SetType64(RynDataMedia::kAudioCode, code);
    m_media.SetTypeAudioBase(RynDataMedia::kAudioFormat, format);
}

int RynFileAvi::OpenRead()
{
    DeleteRecords();
    m_openDml = 0;
    const int64_t fileSize = GetFileSize();
    m_fileSize = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
    AviFileState& st = StateForReading();
    if (Seek(true, 0) == 0) {
        while (ParseChunks(0, nullptr)) {
        }
    }
    st.videoIndex.clear();
    st.audioIndex.clear();
    m_videoStream = FindStreamEntry(0, kVids);
    m_audioStream = FindStreamEntry(0, kAuds);
    for (int i = 0; i < kMaxStreams; ++i) {
        if (m_streams[i].get() == m_videoStream && m_videoStream)
            m_videoSlot = i;
        if (m_streams[i].get() == m_audioStream && m_audioStream)
            m_audioSlot = i;
    }
    BuildOpenDmlIndex(m_videoStream, &st.videoIndex, false);
    BuildOpenDmlIndex(m_audioStream, &st.audioIndex, true);
    if (!st.idx1.empty() && (st.videoIndex.empty() || st.audioIndex.empty()))
        BuildOldIndex();
    if (st.videoIndex.empty() && st.audioIndex.empty())
        ScanMovi();
    // An empty video chunk repeats the picture before it (ffmpeg keeps the
    // frame rate that way): it reads the last chunk that has bytes.
    for (size_t i = 1; i < st.videoIndex.size(); ++i) {
        if (st.videoIndex[i].size == 0) {
            st.videoIndex[i].position = st.videoIndex[i - 1].position;
            st.videoIndex[i].size = st.videoIndex[i - 1].size;
        }
    }
    if (m_videoStream)
        DescribeVideo();
    if (m_audioStream)
        DescribeAudio();
    MetadataFromInfo();
    int64_t start = 0;
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    if (!st.startTimeCode.empty() && timeBase.GetFrameTimeScale() > 0 && timeBase.GetFrameDuration() > 0)
        start = ZAVTimeCode(st.startTimeCode.c_str(), timeBase).GetFrame();
    m_media.SetType64(RynDataMedia::kFirstTimeCode, start);
    return 0;
}

int RynFileAvi::ReadVideo(RynData* image)
{
    int64_t n = 0;
    image->QueryType64(RynDataVideoImage::kFrameNumber, &n);
    image->Restamp();
    image->SetType64(RynDataVideoImage::kFrameNumber, n);
    if (!m_state || !m_videoStream)
        return 3;
    int64_t width = 0, height = 0, code = 0, mode = 0, start = 0;
    m_media.QueryType64(RynDataMedia::kWidth, &width);
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kFieldMode, &mode);
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &start);
    image->SetType64(RynDataVideoImage::kTimeCode, start + n);
    const unsigned lineBytes = RynFourcc(static_cast<uint32_t>(code)).GetLineBytes(static_cast<unsigned>(width));
    const std::vector<AviIndexEntry>& index = m_state->videoIndex;
    if (n < 0 || static_cast<uint64_t>(n) >= index.size())
        return 3;
    const AviIndexEntry& entry = index[static_cast<size_t>(n)];
    // An entry the file cannot hold is a failed read, found before any
    // buffer is sized for it.
    if (entry.position > m_fileSize || entry.size > m_fileSize - entry.position)
        return 5;
    const uint64_t picture = static_cast<uint64_t>(lineBytes) * static_cast<uint64_t>(height);
    const uint64_t bytes = std::max<uint64_t>(picture, entry.size);
    if (bytes > static_cast<uint64_t>(RynDataVideoImage::kMaxPixelBytes))
        return 4;
    const int resized = image->SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(bytes));
    if (resized != 0)
        return resized;
    int64_t address = 0;
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    if (!address)
        return 4;
    uint8_t* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    if (Seek(true, entry.position) != 0)
        return 5;
    // A frame whose bytes cannot be read is a failed read, not a picture.
    if (entry.size != 0 && !ReadBytes(out, entry.size, 0))
        return 5;
    if (bytes > entry.size)
        memset(out + entry.size, 0, static_cast<size_t>(bytes - entry.size));
    image->SetType64(RynDataVideoImage::kWidth, width);
    image->SetType64(RynDataVideoImage::kHeight, height);
    image->SetType64(RynDataVideoImage::kRowBytes, lineBytes);
    image->SetType64(RynDataVideoImage::kPixelFormat, code);
    image->SetType64(RynDataVideoImage::kFieldMode, mode);
    RynRect aspect;
    m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    image->SetTypeRect(RynDataVideoImage::kPixelAspect, aspect);
    bool bottomUp = code == RynFourcc::Code("BGR ") || code == RynFourcc::Code("BGRA") ||
                    code == RynFourcc::Code("24BG");
    if (m_videoStream->video.biHeight < 0)
        bottomUp = !bottomUp;
    image->SetType64(RynDataVideoImage::kBottomUp, bottomUp ? 1 : 0);
    return 0;
}

int RynFileAvi::ReadAudio(RynData* block)
{
    int64_t n = 0;
    block->QueryType64(RynDataBlip::kFrameNumber, &n);
    block->Restamp();
    block->SetType64(RynDataBlip::kFrameNumber, n);
    if (!m_state || !m_audioStream)
        return 3;
    ZAVAudioBase format;
    m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format);
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    block->SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
    block->SetTypeTimeBase(RynDataBlip::kFrameRate, timeBase);
    const int64_t scale = timeBase.GetFrameTimeScale();
    const int64_t duration = timeBase.GetFrameDuration();
    if (scale <= 0 || duration <= 0 || n < 0)
        return 3;
    const uint64_t frameBytes = static_cast<uint64_t>(format.GetChannels()) * format.GetBytesPerSample();
    const unsigned __int128 wanted128 =
        static_cast<unsigned __int128>(format.SamplesInFrame(n, scale, duration)) * frameBytes;
    if (wanted128 > static_cast<unsigned __int128>(RynDataBlip::kMaxBytes))
        return 4;
    uint64_t wanted = static_cast<uint64_t>(wanted128);
    const int resized = block->SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(wanted));
    if (resized != 0)
        return resized;
    int64_t address = 0;
    block->QueryType64(RynDataBlip::kSampleAddress, &address);
    if (wanted == 0 || !address)
        return 0;
    uint8_t* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    memset(out, 0, static_cast<size_t>(wanted));
    // The first sample's byte position in the stream, in 64 bits: long
    // recordings pass 4 GiB of audio.
    const unsigned __int128 first = static_cast<unsigned __int128>(static_cast<uint64_t>(format.GetSampleRate())) *
                                    static_cast<uint64_t>(n) * static_cast<uint64_t>(duration) /
                                    static_cast<uint64_t>(scale);
    const unsigned __int128 start128 = first * frameBytes;
    if (start128 > static_cast<unsigned __int128>(UINT64_MAX / 2))
        return 0;
    uint64_t start = static_cast<uint64_t>(start128);
    const std::vector<AviIndexEntry>& index = m_state->audioIndex;
    // Entries hold rising byte positions: find the one holding the start.
    auto e = std::upper_bound(index.begin(), index.end(), start,
                              [](uint64_t s, const AviIndexEntry& x) { return s < x.number; });
    if (e != index.begin())
        --e;
    bool got = false;
    for (; e != index.end() && wanted > 0; ++e) {
        if (start < e->number || start >= e->number + e->size)
            continue;
        const uint64_t skip = start - e->number;
        const uint64_t take = std::min<uint64_t>(e->size - skip, wanted);
        // Bytes the index names but the file cannot give are a failed read.
        if (e->position > m_fileSize || e->size > m_fileSize - e->position)
            return 5;
        if (Seek(true, e->position + skip) != 0 || !ReadBytes(out, take, 0))
            return 5;
        got = true;
        out += take;
        start += take;
        wanted -= take;
    }
    // A frame wholly past the audio the file holds is not there; the tail of
    // the last frame, past the end of the audio, is silence.
    return got ? 0 : 3;
}
