// The writing side of the movie module: samples go straight into one
// 'mdat' as they arrive (video frames unswapped from the image buffer, audio
// gathered per 16 blocks into one chunk per channel group, captions per 32
// records). Before it, a reserve holds the index of the samples written so
// far, renewed every few seconds by the index keeper (a snapshot into the
// area readers do not look at, then, once the disk holds it, a one-unit
// switch), so that a kill or a power cut leaves a standard movie that every
// reader opens. The close writes the whole index the same way and sizes
// 'mdat'.
#include "media/core/data/RynDataMedia.h"
#include "media/formats/movie/RynFileMov.h"

#include "base/system/ZAVMemory.h"
#include "media/core/CopyStrided.h"
#include "media/core/file/RynIndexKeeper.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataVideoImage.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// A growing big-endian byte image of one atom body.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v >> 8));
        u8(uint8_t(v));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v >> 16));
        u16(uint16_t(v));
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v >> 32));
        u32(uint32_t(v));
    }
    void raw(const void* p, size_t n)
    {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        b.insert(b.end(), q, q + n);
    }
    void pascal(const std::string& s)
    {
        const size_t n = std::min<size_t>(s.size(), 255);
        u8(uint8_t(n));
        raw(s.data(), n);
    }
    // The start the header atoms (mvhd, tkhd, mdhd) share: version and
    // flags, the two times, their own 32-bit words and the duration; times
    // and duration take 64 bits (version 1) once any of them needs it.
    void times(uint32_t versionFlags, uint64_t created, uint64_t modified, std::initializer_list<uint32_t> words,
               uint64_t duration)
    {
        const bool v1 = ((created | modified | duration) >> 32) != 0;
        u32(v1 ? (versionFlags | 0x01000000) : (versionFlags & 0x00FFFFFF));
        auto time = [&](uint64_t v) { v1 ? u64(v) : u32(uint32_t(v)); };
        time(created);
        time(modified);
        for (uint32_t w : words)
            u32(w);
        time(duration);
    }
};

void IdentityMatrix(uint8_t m[36])
{
    memset(m, 0, 36);
    const uint32_t one = 0x00010000, w = 0x40000000;
    auto put = [&](int at, uint32_t v) {
        m[at] = uint8_t(v >> 24);
        m[at + 1] = uint8_t(v >> 16);
        m[at + 2] = uint8_t(v >> 8);
        m[at + 3] = uint8_t(v);
    };
    put(0, one);
    put(16, one);
    put(32, w);
}

uint64_t DurationIn(uint64_t timeScale, double seconds)
{
    const double v = static_cast<double>(timeScale) * seconds;
    return v > 0 ? static_cast<uint64_t>(v) : 0;
}

// The header fields every new track starts with.
void StartTrackHeader(MovTrackRecord* t, uint32_t trackId, uint64_t now, uint32_t mediaTimeScale, uint32_t handler)
{
    t->tkhdVersionFlags = 0x0000000F;
    t->trackId = trackId;
    t->tkhdCreationTime = t->tkhdModificationTime = now;
    IdentityMatrix(t->matrix);
    t->mdhdCreationTime = t->mdhdModificationTime = now;
    t->mediaTimeScale = mediaTimeScale;
    t->SetHandler(handler);
}

// After a frame of a video or time-code track: the movie's and the track's
// durations, from the frames the track holds at its rate.
void SetFrameDurations(MovMovieRecord& m, MovTrackRecord* t, const ZAVTimeBase& rate)
{
    const double seconds = rate.FramesToSeconds(t->writtenCount);
    m.duration = DurationIn(m.timeScale, seconds);
    m.selectionDuration = static_cast<uint32_t>(m.duration);
    t->tkhdDuration = t->mediaDuration = DurationIn(static_cast<uint64_t>(rate.GetFrameTimeScale()), seconds);
}

// Indexes the track's next chunk (its sample count and file offset); sound
// and caption tracks write one chunk per flush.
void IndexChunk(MovTrackRecord* t, uint32_t samples, uint64_t offset)
{
    const uint32_t k = t->writtenCount;
    if (t->sampleToChunk.size() <= k)
        t->sampleToChunk.resize(k + 1);
    t->sampleToChunk[k] = {k + 1, samples, 1};
    if (t->chunkOffsets.size() <= k)
        t->chunkOffsets.resize(k + 1);
    t->chunkOffsets[k] = offset;
}

// The time-code track spans the track it stamps.
void SpanTimecode(MovTrackRecord* tc, const MovTrackRecord* stamped)
{
    tc->tkhdDuration = stamped->tkhdDuration;
    tc->mediaDuration = stamped->mediaDuration;
    tc->timeToSample[0].duration = static_cast<uint32_t>(stamped->tkhdDuration);
}

// The sound description's 'wave' atom: its header (8), 'frma' (12), 'enda'
// (10) and the terminating atom (8).
constexpr uint32_t kWaveAtomBytes = 8 + 12 + 10 + 8;

// Field count and detail from the framework's field mode (1 lower field
// first, 2 upper field first): detail 6 and 1 say which field is shown
// first the same way to every reader (9 and 14 are read both ways).
void FieldInfo(int64_t mode, uint8_t* count, uint8_t* detail)
{
    *count = (mode == 1 || mode == 2) ? 2 : 1;
    *detail = mode == 1 ? 6 : mode == 2 ? 1 : 0;
}

} // namespace

bool RynFileMov::PutBytes(const std::vector<uint8_t>& bytes)
{
    if (m_sink) {
        m_sink->insert(m_sink->end(), bytes.begin(), bytes.end());
        return true;
    }
    return bytes.empty() || WriteBytes(const_cast<uint8_t*>(bytes.data()), bytes.size(), 0, false);
}

bool RynFileMov::AlignForFrame(uint64_t frameBytes)
{
    // Through the unbuffered I/O module a frame that starts on a sector goes
    // from the frame's own memory straight to the file (no copy, no page
    // cache). Into the page cache a large frame that starts on a page is
    // copied in whole pages (measured: 10-20% less time than a frame that
    // straddles them). The bytes skipped stay zero inside 'mdat', where
    // nothing indexes them; small frames are not padded.
    // Direct writes go on whole file-system blocks too (4,096 bytes; a file
    // system that takes 512-byte direct I/O still serialises and zero-fills
    // writes that split its blocks: measured 2.6 times slower).
    const auto* io = dynamic_cast<const RynIoFileUnbuffered*>(GetLib(1));
    const uint64_t sector = io ? std::max<uint64_t>(io->SectorSize(), 4096)
                               : (frameBytes >= kAlignedFrameBytes ? 4096 : 0);
    if (sector == 0)
        return true;
    const uint64_t at = static_cast<uint64_t>(Tell());
    const uint64_t pad = (sector - at % sector) % sector;
    return pad == 0 || PutBytes(std::vector<uint8_t>(pad, 0));
}

int RynFileMov::OpenWrite()
{
    m_read = false;
    const auto* direct = dynamic_cast<const RynIoFileUnbuffered*>(GetLib(1));
    m_unit = direct ? std::max<uint64_t>(direct->SectorSize(), 4096) : 4096;
    m_reserveBase = 0;
    m_reserveSize = 2 * std::max<uint64_t>((m_firstArea + m_unit - 1) / m_unit * m_unit, m_unit);
    m_activeArea = m_pendingArea = -1;
    m_pendingLink = m_linkOwed = false;
    m_pendingFlip.clear();
    m_hidden.clear();
    m_keeper = std::make_unique<RynIndexKeeper>(GetLib(1));
    m_keeper->SetInterval(m_indexInterval);
    // The reserve is one 'free' atom until the first index. Its blocks are
    // the file's from the start: an index written into a hole would need
    // new ones, which a disk the samples filled has not (the take's whole
    // index lost). The samples' 'mdat' runs to the end of the file (size 0)
    // until the close; the 'wide' before it makes room for a 64-bit size
    // then.
    if (!AllocateReserve(m_reserveBase, m_reserveSize) || !WriteImageAt(m_reserveBase, FreeHeader(m_reserveSize)) ||
        Seek(true, m_reserveBase + m_reserveSize) != 0)
        return 5;
    m_mdatHeader = m_reserveBase + m_reserveSize;
    return PutBytes(MdatHeader()) ? 0 : 5;
}

MovTrackRecord* RynFileMov::NewTrack()
{
    if (m_trackCount >= kMaxTracks)
        return nullptr;
    auto* t = new MovTrackRecord;
    m_tracks[m_trackCount++] = t;
    return t;
}

void RynFileMov::SetMovieHeaderForTrack(uint32_t timeScale)
{
    MovMovieRecord& m = *m_movie;
    m.creationTime = m.modificationTime = static_cast<uint64_t>(m_created1904);
    m.timeScale = timeScale;
    m.preferredRate = 0x00010000;
    m.preferredVolume = 0x0100;
}

MovTrackRecord* RynFileMov::CreateVideoTrack(RynDataVideoImage* image)
{
    MovTrackRecord* t = NewTrack();
    if (!t)
        return nullptr;
    const uint64_t now = static_cast<uint64_t>(m_created1904);
    const int64_t width = image->Get64(RynDataVideoImage::kWidth), height = image->Get64(RynDataVideoImage::kHeight);
    const ZAVTimeBase rate = image->GetTimeBase(RynDataVideoImage::kFrameRate);
    StartTrackHeader(t, static_cast<uint32_t>(m_trackCount), now, static_cast<uint32_t>(rate.GetFrameTimeScale()),
                     mov::Code("vide"));
    t->width = static_cast<uint32_t>(width) << 16;
    t->height = static_cast<uint32_t>(height) << 16;
    t->layer = 1;
    t->volume = 0;
    t->vmhdVersionFlags = 0x00000001;
    t->vmhdGraphicsMode = 0x0040;
    t->vmhdOpcolor[0] = t->vmhdOpcolor[1] = t->vmhdOpcolor[2] = 0x8000;
    const uint32_t format = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kPixelFormat));
    t->dataFormat = format == mov::Code("rgb ") ? 0x00000018u : format;
    t->dataReferenceIndex = 1;
    t->vendor = mov::Code("ZAVv");
    t->sdWidth = static_cast<uint16_t>(width);
    t->sdHeight = static_cast<uint16_t>(height);
    t->horizontalResolution = t->verticalResolution = 0x00480000;
    t->frameCount = 1;
    const RynFourcc row(format);
    if (row.GetRow() != 0) {
        char name[256] = {};
        row.GetDescription(name);
        const size_t n = strlen(name);
        if (n < 32) {
            t->compressorName[0] = static_cast<uint8_t>(n);
            memcpy(t->compressorName + 1, name, n);
        }
    }
    const int bits = row.GetRow() != 0 ? row.GetBitsPerPixel() : 0;
    t->depth = static_cast<uint16_t>(bits ? bits : 24);
    t->colorTableId = 0xFFFF;
    FieldInfo(m_media.Get64(RynDataMedia::kFieldMode), &t->fieldCount, &t->fieldDetail);
    const RynRect aspect = m_media.GetRect(RynDataMedia::kPixelAspect);
    t->hSpacing = static_cast<uint32_t>(std::abs(aspect.right - aspect.left));
    t->vSpacing = static_cast<uint32_t>(std::abs(aspect.bottom - aspect.top));
    t->uniformSize = 0;
    t->sampleToChunk.push_back({1, 1, 1});
    t->edits.push_back({0, 0, 0});
    return t;
}

MovTrackRecord* RynFileMov::FrameTrack(RynDataVideoImage* image, uint32_t handler, const ZAVTimeBase& rate)
{
    if (MovTrackRecord* t = FindTrack(0, handler))
        return t;
    MovTrackRecord* t = handler == mov::Code("vide") ? CreateVideoTrack(image) : CreateTimecodeTrack(image);
    if (!t)
        return nullptr;
    SetMovieHeaderForTrack(static_cast<uint32_t>(rate.GetFrameTimeScale()));
    t->timeToSample.push_back({0, 0});
    return t;
}

int RynFileMov::WriteFrame(RynDataVideoImage* image)
{
    ZAVTimeBase rate;
    image->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &rate);
    MovTrackRecord* t = FrameTrack(image, mov::Code("vide"), rate);
    if (!t)
        return 4;
    int64_t address = 0, size = 0;
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    image->QueryType64(RynDataVideoImage::kPixelBytes, &size);
    const uint64_t before = static_cast<uint64_t>(Tell());
    if (!AlignForFrame(static_cast<uint64_t>(std::max<int64_t>(size, 0)))) {
        Seek(true, before);
        return 5;
    }
    const uint64_t p = static_cast<uint64_t>(Tell());
    if (size > 0 && (!address || !WriteBytes(reinterpret_cast<void*>(static_cast<intptr_t>(address)),
                                             static_cast<uint64_t>(size), 0, false))) {
        // A frame that did not reach the file (a full disk) is not indexed,
        // and its partial bytes are given back to the index written at close,
        // so the frames before it stay readable.
        Seek(true, p);
        return 5;
    }
    t->chunkOffsets.push_back(p);
    t->sampleSizes.push_back(static_cast<uint32_t>(std::max<int64_t>(size, 0)));
    ++t->writtenCount;
    t->timeToSample[0] = {t->writtenCount, static_cast<uint32_t>(rate.GetFrameDuration())};
    SetFrameDurations(*m_movie, t, rate);
    FieldInfo(image->Get64(RynDataVideoImage::kFieldMode), &t->fieldCount, &t->fieldDetail);
    const RynRect aspect = image->GetRect(RynDataVideoImage::kPixelAspect);
    t->hSpacing = static_cast<uint32_t>(std::abs(aspect.right - aspect.left));
    t->vSpacing = static_cast<uint32_t>(std::abs(aspect.bottom - aspect.top));
    if (image->Get64(RynDataVideoImage::kFrameNumber) == 0) {
        int64_t descSize = 0, desc = 0;
        image->QueryType64(RynDataVideoImage::kAttachmentBytes, &descSize);
        image->QueryType64(RynDataVideoImage::kAttachmentAddress, &desc);
        if (desc && descSize > 0) {
            const uint8_t* d = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(desc));
            t->rawVideoDescription.assign(d, d + descSize);
        }
    }
    // The time-code track starts with the file's first frame and follows
    // every frame after it.
    if (image->Get64(RynDataVideoImage::kFrameNumber) == 0 || FindTrack(0, mov::Code("tmcd")))
        return WriteTimecodeSample(image);
    return 0;
}

MovTrackRecord* RynFileMov::CreateTimecodeTrack(RynDataVideoImage* image)
{
    MovTrackRecord* t = NewTrack();
    if (!t)
        return nullptr;
    const uint64_t now = static_cast<uint64_t>(m_created1904);
    const ZAVTimeBase rate = image->GetTimeBase(RynDataVideoImage::kFrameRate);
    t->singleSample = 1;
    StartTrackHeader(t, static_cast<uint32_t>(m_trackCount), now, static_cast<uint32_t>(rate.GetFrameTimeScale()),
                     mov::Code("tmcd"));
    t->width = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kWidth)) << 16;
    t->height = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kHeight)) << 16;
    t->layer = 0;
    t->gminVersionFlags = 0;
    t->gminGraphicsMode = 0x0024;
    t->gminOpcolor[0] = t->gminOpcolor[1] = t->gminOpcolor[2] = 0xFFFF;
    t->gminBalance = 0;
    MovTimecodeDescription d;
    d.dataReferenceIndex = 1;
    d.flags = image->Get64(RynDataVideoImage::kDropFrame) != 0 ? 1 : 0;
    d.timeScale = static_cast<uint32_t>(rate.GetFrameTimeScale());
    d.frameDuration = static_cast<uint32_t>(rate.GetFrameDuration());
    if (rate.GetFrameDuration() != 0)
        d.numberOfFrames = static_cast<uint8_t>(
            static_cast<double>(rate.GetFrameTimeScale()) / static_cast<double>(rate.GetFrameDuration()) + 0.5);
    d.reelName = "Untitled";
    t->timecodeDescriptions.push_back(d);
    t->uniformSize = 4;
    t->sampleToChunk.push_back({1, 1, 1});
    t->edits.push_back({0, 0, 0});
    t->SetTimecodeMediaInfo();
    return t;
}

int RynFileMov::WriteTimecodeSample(RynDataVideoImage* image)
{
    ZAVTimeBase rate;
    image->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &rate);
    MovTrackRecord* t = FrameTrack(image, mov::Code("tmcd"), rate);
    if (!t)
        return 4;
    const uint32_t v = static_cast<uint32_t>(image->Get64(RynDataVideoImage::kTimeCode));
    // A frame whose code does not follow the last one starts a new sample,
    // so that every frame reads back its own code. A code that repeats the
    // previous frame's is a writer that stamps only the start: it runs on.
    bool runsOn = false;
    if (!m_timecodeRuns.empty()) {
        const TimecodeRun& r = m_timecodeRuns.back();
        runsOn = v == r.value + r.frames || v == m_previousTimecode;
    }
    m_previousTimecode = v;
    if (!runsOn)
        m_timecodeRuns.push_back({t->writtenCount, v, 0});
    ++m_timecodeRuns.back().frames;
    ++t->writtenCount;
    const uint32_t frameDuration = static_cast<uint32_t>(rate.GetFrameDuration());
    t->timeToSample.clear();
    for (const TimecodeRun& r : m_timecodeRuns)
        t->timeToSample.push_back({1, r.frames * frameDuration});
    SetFrameDurations(*m_movie, t, rate);
    return 0;
}

void RynFileMov::IndexTimecodeChunk(MovTrackRecord* tc, uint64_t at)
{
    // The samples lie in one chunk beside the index (never between the
    // frames' large aligned writes).
    tc->chunkOffsets.assign(1, at);
    tc->sampleSizes.assign(m_timecodeRuns.size(), 4);
    tc->sampleToChunk.assign(1, {1, static_cast<uint32_t>(m_timecodeRuns.size()), 1});
}

MovTrackRecord* RynFileMov::CreateSoundTrack(RynDataBlip* block, int channels)
{
    MovTrackRecord* t = NewTrack();
    if (!t)
        return nullptr;
    const uint64_t now = static_cast<uint64_t>(m_created1904);
    const ZAVAudioBase format = block->GetAudioBase(RynDataBlip::kAudioFormat);
    const int bytes = format.GetBytesPerSample();
    StartTrackHeader(t, static_cast<uint32_t>(m_trackCount), now, static_cast<uint32_t>(format.GetSampleRate()),
                     mov::Code("soun"));
    t->layer = 0;
    t->volume = 0x0100;
    t->dataReferenceIndex = 1;
    t->sdVersion = 1;
    t->channelCount = static_cast<uint16_t>(channels);
    t->sampleSizeBits = 16;
    t->compressionId = 0xFFFF;
    t->sampleRate = static_cast<uint32_t>(format.GetSampleRate()) << 16;
    t->samplesPerPacket = 1;
    t->bytesPerPacket = static_cast<uint32_t>(bytes);
    t->bytesPerFrame = static_cast<uint32_t>(bytes * channels);
    t->bytesPerSample = static_cast<uint32_t>(bytes);
    RynFourcc code;
    t->dataFormat = code.SetAudio(bytes, format.GetBigEndian(), format.GetFloat());
    t->endianness = 1;
    if (!format.GetBigEndian()) {
        t->endianness = 2;
        if (bytes != 2)
            t->dataFormat = code.SetAudio(bytes, 1, format.GetFloat());
    }
    t->wrappedFormat = t->dataFormat;
    t->uniformSize = 1;
    t->sampleSizes.assign(1, 0);
    t->timeToSample.push_back({0, 1});
    return t;
}

int RynFileMov::FlushSound()
{
    std::vector<RynDataBlip*>& queue = m_movie->audioQueue;
    if (queue.empty())
        return 0;
    const ZAVAudioBase format = queue[0]->GetAudioBase(RynDataBlip::kAudioFormat);
    const int C = static_cast<int>(queue[0]->Get64(RynDataBlip::kChannels));
    if (C <= 0)
        return 0;
    const uint64_t B = static_cast<uint64_t>(std::max(0, format.GetBytesPerSample()));
    const uint64_t F = B * static_cast<uint64_t>(C);
    uint64_t total = 0;
    for (RynDataBlip* b : queue)
        total += static_cast<uint64_t>(std::max<int64_t>(0, b->Get64(RynDataBlip::kSampleBytes)));
    const uint64_t P = total / static_cast<uint64_t>(C);
    const uint64_t N = B ? P / B : 0;
    if (N == 0)
        return 0;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(2 * P);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    int status = 0;
    int g = 0;
    for (int ch = 0; ch < C;) {
        // A pair needs its partner in the block; a last odd channel is mono.
        const int w = (ch % 2 == 0 && ch < 16 && ch + 1 < C && format.GetChannelPaired(ch)) ? 2 : 1;
        if (ch < 16 && format.GetChannelEnabled(ch)) {
            MovTrackRecord* t = FindTrack(g, mov::Code("soun"));
            if (!t) {
                t = CreateSoundTrack(queue[0], w);
                if (!t)
                    return 4;   // queue kept: tried again with the next block
            }
            uint64_t at = 0;
            for (RynDataBlip* b : queue) {
                const int64_t address = b->Get64(RynDataBlip::kSampleAddress);
                const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(0, b->Get64(RynDataBlip::kSampleBytes)));
                if (!address || size == 0)
                    continue;
                const uint8_t* src = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
                const uint64_t p = size / static_cast<uint64_t>(C);
                const uint64_t n = size / F;
                uint8_t* dst = buffer.data() + at;
                if (b->GetAudioBase(RynDataBlip::kAudioFormat).GetInterleaved()) {
                    CopyStrided(dst, src + static_cast<uint64_t>(ch) * B, static_cast<size_t>(w * B),
                                static_cast<size_t>(n), static_cast<ptrdiff_t>(w * B), static_cast<ptrdiff_t>(F));
                } else if (w == 1) {
                    memcpy(dst, src + p * static_cast<uint64_t>(ch), p);
                } else {
                    CopyStrided(dst, src + p * static_cast<uint64_t>(ch), B, n, static_cast<ptrdiff_t>(2 * B),
                                static_cast<ptrdiff_t>(B));
                    CopyStrided(dst + B, src + p * static_cast<uint64_t>(ch + 1), B, n,
                                static_cast<ptrdiff_t>(2 * B), static_cast<ptrdiff_t>(B));
                }
                at += p * static_cast<uint64_t>(w);
            }
            const uint64_t p0 = static_cast<uint64_t>(Tell());
            if (!WriteBytes(buffer.data(), P * static_cast<uint64_t>(w), 0, false)) {
                // Not indexed, and its part given back: what follows (the
                // close's index) goes where it began.
                Seek(true, p0);
                status = 5;
                break;
            }
            t->timeToSample[0].count += static_cast<uint32_t>(N);
            IndexChunk(t, static_cast<uint32_t>(N), p0);
            t->sampleSizes[0] += static_cast<uint32_t>(N);
            if (ch == 0) {
                m_movie->audioSampleFrames += N;
                const int rate = format.GetSampleRate();
                if (rate > 0) {
                    const uint64_t candidate = static_cast<uint64_t>(
                        static_cast<double>(m_movie->timeScale) *
                        (static_cast<double>(m_movie->audioSampleFrames) / static_cast<double>(rate)));
                    if (candidate > m_movie->duration) {
                        m_movie->duration = candidate;
                        m_movie->selectionDuration = static_cast<uint32_t>(candidate);
                    }
                }
            }
            t->tkhdDuration = m_movie->duration;
            // The media duration counts the track's own samples, in its
            // own time scale (the sample rate).
            t->mediaDuration = t->sampleSizes[0];
            ++t->writtenCount;
            ++g;
        }
        ch += w;
    }
    m_movie->ClearAudioQueue();
    return status;
}

MovTrackRecord* RynFileMov::CreateCaptionTrack(bool is708)
{
    MovTrackRecord* t = NewTrack();
    if (!t)
        return nullptr;
    const uint64_t now = static_cast<uint64_t>(m_created1904);
    const ZAVTimeBase rate = m_media.GetTimeBase(RynDataMedia::kFrameRate);
    t->is708 = is708 ? 1 : 0;
    StartTrackHeader(t, static_cast<uint32_t>(m_trackCount), now, static_cast<uint32_t>(rate.GetFrameTimeScale()),
                     mov::Code("clcp"));
    t->width = 640u << 16;
    t->height = 480u << 16;
    t->layer = 0;
    t->gminGraphicsMode = 0x0024;
    t->gminOpcolor[0] = t->gminOpcolor[1] = t->gminOpcolor[2] = 0xFFFF;
    t->sampleToChunk.push_back({1, 1, 1});
    t->edits.push_back({0, 0, 0});
    t->timeToSample.push_back({0, 0});
    // A movie that already has a time scale keeps it: every duration
    // written so far is counted in it.
    if (m_movie->timeScale == 0)
        SetMovieHeaderForTrack(static_cast<uint32_t>(rate.GetFrameTimeScale()));
    return t;
}

int RynFileMov::FlushCaptions()
{
    std::vector<RynDataAncillary*>& queue = m_movie->ancillaryQueue;
    const size_t n = queue.size();
    if (n == 0)
        return 0;
    std::vector<uint32_t> sizes(n);
    uint64_t total = 0;
    bool last708 = false;
    for (size_t i = 0; i < n; ++i) {
        const int64_t packet = queue[i]->Get64(RynDataAncillary::kPacketAddress);
        const int64_t length = queue[i]->Get64(RynDataAncillary::kPacketBytes);
        last708 = packet != 0 && length > 0;
        sizes[i] = last708 ? static_cast<uint32_t>(length + 8) : 20;
        total += sizes[i];
    }
    uint8_t* buffer = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(total, 4096));
    if (!buffer)
        return 4;
    MovTrackRecord* t = FindTrack(0, mov::Code("clcp"));
    if (!t)
        t = CreateCaptionTrack(last708);
    if (!t) {
        ZAVMemory::FreeAligned(buffer);
        return 4;
    }
    uint8_t* at = buffer;
    auto be32 = [](uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    };
    for (size_t i = 0; i < n; ++i) {
        RynDataAncillary* a = queue[i];
        const uint32_t pairs = static_cast<uint32_t>(a->Get64(RynDataAncillary::kCaptionBytes));
        if (sizes[i] == 20) {
            be32(at, 10);
            be32(at + 4, mov::Code("cdat"));
            at[8] = uint8_t(pairs);
            at[9] = uint8_t(pairs >> 8);
            be32(at + 10, 10);
            be32(at + 14, mov::Code("cdt2"));
            at[18] = uint8_t(pairs >> 16);
            at[19] = uint8_t(pairs >> 24);
        } else {
            be32(at, sizes[i]);
            be32(at + 4, mov::Code("ccdp"));
            memcpy(at + 8,
                   reinterpret_cast<const void*>(static_cast<intptr_t>(a->Get64(RynDataAncillary::kPacketAddress))),
                   sizes[i] - 8);
        }
        at += sizes[i];
    }
    const uint64_t p0 = static_cast<uint64_t>(Tell());
    const bool ok = WriteBytes(buffer, total, 0, false);
    ZAVMemory::FreeAligned(buffer);
    if (!ok) {
        Seek(true, p0);
        return 5;   // records stay queued
    }
    // Samples of differing sizes (CEA-708 packets vary) need the size list;
    // one uniform size would misplace every sample after the first change.
    const uint64_t before = t->sampleSizes.empty() ? 0 : (t->uniformSize ? t->sampleSizes[0] : t->sampleSizes.size());
    bool uniform = t->uniformSize != 0 || before == 0;
    for (uint32_t s : sizes)
        uniform = uniform && (before == 0 ? s == sizes[0] : s == t->uniformSize);
    if (uniform) {
        t->uniformSize = sizes[0];
        if (t->sampleSizes.empty())
            t->sampleSizes.push_back(0);
        t->sampleSizes.resize(1);
        t->sampleSizes[0] += static_cast<uint32_t>(n);
    } else {
        if (t->uniformSize != 0) {
            const uint32_t old = t->uniformSize;
            t->sampleSizes.assign(before, old);
            t->uniformSize = 0;
        }
        t->sampleSizes.insert(t->sampleSizes.end(), sizes.begin(), sizes.end());
    }
    if (t->timeToSample.empty())
        t->timeToSample.push_back({0, 0});
    t->timeToSample.resize(1);
    t->timeToSample[0].count += static_cast<uint32_t>(n);
    IndexChunk(t, static_cast<uint32_t>(n), p0);
    m_movie->captionSamples += n;
    t->tkhdDuration = t->mediaDuration = m_movie->duration;
    ++t->writtenCount;
    m_movie->ClearAncillaryQueue();
    return 0;
}

int RynFileMov::CloseWrite()
{
    // The last sound and captions. Through the unbuffered module they wait
    // in its blocks: written back now, so that a disk without room for them
    // (full) loses them alone, never a frame for their room.
    const uint64_t flushedFrom = static_cast<uint64_t>(Tell());
    const int sound = FlushSound();
    const int r = FlushCaptions();
    auto* direct = dynamic_cast<RynIoFileUnbuffered*>(GetLib(1));
    if (sound != 0 || r != 0 || (direct && !direct->WriteBack())) {
        DropSamplesFrom(flushedFrom);
        SetFileLength(flushedFrom);
        Seek(true, flushedFrom);
        Message("Close: %s: no room for the last sound and captions; the file ends with the last frame\n",
                m_typeName);
    }
    if (m_keeper)
        m_keeper->Abandon();
    m_pendingArea = -1;
    m_pendingLink = false;
    uint64_t e = static_cast<uint64_t>(Tell());
    bool indexed = FinishIndex(e);
    // No room for the index (a full disk): the last frames give up their
    // place to it, so that every frame before them stays readable.
    while (!indexed) {
        MovTrackRecord* video = FindTrack(0, mov::Code("vide"));
        if (!video || video->chunkOffsets.empty())
            break;
        e = video->chunkOffsets.back();
        DropSamplesFrom(e);
        Message("Close: %s: no room for the index, the last frame gives its place\n", m_typeName);
        indexed = FinishIndex(e);
    }
    m_keeper.reset();
    // A file indexed to its last frame is finished, readable: what the disk
    // could not take (a frame, the last sound) its writer has heard of as
    // the write failed.
    return indexed ? 0 : 5;
}

bool RynFileMov::FinishIndex(uint64_t end)
{
    auto* direct = dynamic_cast<RynIoFileUnbuffered*>(GetLib(1));
    // Bytes past the samples (a frame that failed to write, or the frames
    // that gave their place to the index) are cut; what remains must be in
    // the file.
    SetFileLength(end);
    if ((direct && !direct->WriteBack()) || Seek(true, end) != 0)
        return false;
    const int area = m_activeArea == 0 ? 1 : 0;
    const uint64_t half = m_reserveSize / 2;
    const uint64_t base = m_reserveBase + static_cast<uint64_t>(area) * half;
    std::vector<uint8_t> image;
    if (BuildIndexImage(base, m_reserveBase + m_reserveSize, base + half, &image)) {
        m_pendingArea = -1;
        if (!WriteArea(area, image) || !SyncFile() || !CommitIndex() || !PatchMdatSize(m_mdatHeader, end))
            return false;
    } else {
        // Too large for the reserve: after the samples, as a file without a
        // reserve has it (hidden inside 'mdat' until that is sized, so that
        // readers never meet two indexes); the reserve then holds none.
        if (!BuildIndexImage(end, 0, UINT64_MAX, &image) || Seek(true, end) != 0 || !PutBytes(image))
            return false;
        SetFileLength(end + image.size());
        if (!SyncFile() || !WriteImageAt(m_reserveBase, FreeHeader(m_reserveSize)) ||
            !PatchMdatSize(m_mdatHeader, end))
            return false;
        m_activeArea = -1;
    }
    // A larger reserve not linked to yet (the close came before the commit):
    // linked now that its index and 'mdat' are final.
    if (m_linkOwed) {
        if (!SyncFile() || !WriteImageAt(m_linkBase, FreeHeader(m_reserveBase - m_linkBase)))
            return false;
        m_linkOwed = false;
    }
    // The samples' earlier parts, hidden while the file grew: their 'mdat'
    // sizes first, then each reserve back to a plain 'free' before them.
    for (const Segment& g : m_hidden)
        if (!PatchMdatSize(g.header, g.end))
            return false;
    if (!m_hidden.empty() && !SyncFile())
        return false;
    for (const Segment& g : m_hidden)
        if (!WriteImageAt(g.reserveBase, FreeHeader(g.reserveSize)))
            return false;
    m_hidden.clear();
    // Through the unbuffered module the last bytes wait in its blocks:
    // written now, so that a disk without room for them shows here.
    if ((direct && !direct->WriteBack()) || Seek(true, end) != 0)
        return false;
    return SyncFile();
}

bool RynFileMov::SyncFile() { return !m_keeper || m_keeper->SyncNow(); }

bool RynFileMov::AllocateReserve(uint64_t at, uint64_t size)
{
    if (auto* file = dynamic_cast<RynIoFile*>(GetLib(1))) {
        const ZAVFileIO::AllocateResult r = file->Allocate(static_cast<int64_t>(at), static_cast<int64_t>(size));
        if (r != ZAVFileIO::kAllocateUnsupported)
            return r == ZAVFileIO::kAllocated;
    }
    // Zeros in whole units from aligned memory (straight to the disk through
    // the unbuffered module), a piece at a time.
    constexpr uint64_t kPieceBytes = 1u << 20;
    const uint64_t piece = std::max<uint64_t>(kPieceBytes / m_unit, 1) * m_unit;
    uint8_t* zeros = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(piece, m_unit));
    if (!zeros)
        return false;
    memset(zeros, 0, piece);
    bool ok = Seek(true, at) == 0;
    for (uint64_t done = 0; ok && done < size;) {
        const uint64_t n = std::min(piece, size - done);
        ok = WriteBytes(zeros, n, 0, false);
        done += n;
    }
    ZAVMemory::FreeAligned(zeros);
    return ok;
}

void RynFileMov::PrepareIndexRecords()
{
    MovMovieRecord& m = *m_movie;
    m.nextTrackId = static_cast<uint32_t>(m_trackCount + 1);
    IdentityMatrix(m.matrix);
    MovTrackRecord* video = FindTrack(0, mov::Code("vide"));
    MovTrackRecord* tc = FindTrack(0, mov::Code("tmcd"));
    MovTrackRecord* sound0 = FindTrack(0, mov::Code("soun"));
    MovTrackRecord* caption = FindTrack(0, mov::Code("clcp"));
    if (!video && sound0) {
        SetMovieHeaderForTrack(600);
        const double seconds = static_cast<double>(m.audioSampleFrames) / 48000.0;
        m.duration = DurationIn(600, seconds);
        for (int i = 0; i < m_trackCount; ++i) {
            MovTrackRecord* t = m_tracks[i];
            if (t->handlerType != mov::Code("soun"))
                continue;
            t->tkhdDuration = m.duration;
            t->mediaTimeScale = 48000;
            t->mediaDuration = DurationIn(48000, seconds);
        }
        if (tc && !tc->timeToSample.empty())
            SpanTimecode(tc, sound0);
    }
    if (m.timeScale == 0) {
        // No sample reached the file (a capture stopped before its first
        // frame): still a well-formed, empty movie, not a zero time scale
        // that players refuse.
        SetMovieHeaderForTrack(600);
        m.duration = 0;
    }
    if (video && tc && tc->timeToSample.size() == 1)
        SpanTimecode(tc, video);
    if (caption && video && !caption->timeToSample.empty()) {
        if (!video->timeToSample.empty())
            caption->timeToSample[0].duration = video->timeToSample[0].duration;
        caption->width = video->width;
        caption->height = video->height;
    }
}

bool RynFileMov::BuildIndexImage(uint64_t base, uint64_t freeEnd, uint64_t limit, std::vector<uint8_t>* image)
{
    PrepareIndexRecords();
    MovTrackRecord* codes = FindTrack(0, mov::Code("tmcd"));
    const bool timecodes = codes && !m_timecodeRuns.empty();
    // The time-code samples follow 'moov' in an 'mdat' of their own; where
    // that lies depends on the size of 'moov', which their offset's width
    // ('stco' or 'co64') may change: settled in a few rounds.
    uint64_t samples = base;
    for (int round = 0; round < 4; ++round) {
        if (timecodes)
            IndexTimecodeChunk(codes, samples);
        image->clear();
        m_sink = image;
        const bool built = WriteAtom(mov::Code("moov"), 0, nullptr, 0);
        m_sink = nullptr;
        if (!built)
            return false;
        const uint64_t at = base + image->size() + 8;
        if (!timecodes || at == samples)
            break;
        samples = at;
    }
    if (timecodes) {
        Bytes b;
        b.u32(static_cast<uint32_t>(8 + 4 * m_timecodeRuns.size()));
        b.u32(mov::Code("mdat"));
        for (const TimecodeRun& r : m_timecodeRuns)
            b.u32(r.value);
        image->insert(image->end(), b.b.begin(), b.b.end());
    }
    const uint64_t used = base + image->size();
    if (freeEnd != 0) {
        // The rest of the reserve is 'free' (8 bytes at least).
        if (freeEnd < used + 8)
            return false;
        const std::vector<uint8_t> free = FreeHeader(freeEnd - used);
        image->insert(image->end(), free.begin(), free.end());
    }
    return base + image->size() <= limit;
}

std::vector<uint8_t> RynFileMov::FreeHeader(uint64_t size)
{
    Bytes b;
    if (size > 0xFFFFFFFFull) {
        b.u32(1);
        b.u32(mov::Code("free"));
        b.u64(size);
    } else {
        b.u32(static_cast<uint32_t>(size));
        b.u32(mov::Code("free"));
    }
    return b.b;
}

std::vector<uint8_t> RynFileMov::MdatHeader()
{
    Bytes b;
    b.u32(8);
    b.u32(mov::Code("wide"));
    b.u32(0);
    b.u32(mov::Code("mdat"));
    return b.b;
}

bool RynFileMov::PatchMdatSize(uint64_t header, uint64_t end)
{
    // 'mdat' follows the 8-byte 'wide' at `header`; a size past 32 bits takes
    // the 'wide' for its extension.
    if (end < header + 16 || Seek(true, header) != 0)
        return false;
    Bytes b;
    const uint64_t size = end - (header + 8);
    if (size > 0xFFFFFFFFull) {
        b.u32(1);
        b.u32(mov::Code("mdat"));
        b.u64(end - header);
    } else {
        b.u32(8);
        b.u32(mov::Code("wide"));
        b.u32(static_cast<uint32_t>(size));
        b.u32(mov::Code("mdat"));
    }
    return PutBytes(b.b);
}

bool RynFileMov::WriteImageAt(uint64_t position, const std::vector<uint8_t>& bytes, size_t from)
{
    // Whole units from aligned memory: through the unbuffered module these
    // go straight to the disk, never through its cache blocks.
    if (from >= bytes.size())
        return true;
    const uint64_t n = bytes.size() - from;
    const uint64_t padded = (n + m_unit - 1) / m_unit * m_unit;
    uint8_t* buffer = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(padded, m_unit));
    if (!buffer)
        return false;
    memcpy(buffer, bytes.data() + from, n);
    memset(buffer + n, 0, padded - n);
    const bool ok = Seek(true, position + from) == 0 && WriteBytes(buffer, padded, 0, false);
    ZAVMemory::FreeAligned(buffer);
    return ok;
}

bool RynFileMov::WriteArea(int area, const std::vector<uint8_t>& image)
{
    // Area 0 starts the reserve: all but its first unit now (inside the
    // 'free' that readers skip), the first unit at the commit. Area 1 whole
    // (inside area 0's trailing 'free'), and at the commit a 'free' over area
    // 0 at the reserve's start.
    const uint64_t half = m_reserveSize / 2;
    bool ok;
    if (area == 0) {
        ok = WriteImageAt(m_reserveBase, image, static_cast<size_t>(m_unit));
        m_pendingFlip.assign(image.begin(), image.begin() + static_cast<long>(std::min<uint64_t>(image.size(), m_unit)));
    } else {
        ok = WriteImageAt(m_reserveBase + half, image);
        m_pendingFlip = FreeHeader(half);
    }
    m_pendingArea = ok ? area : -1;
    m_pendingLink = false;
    m_pendingFlipAt = m_reserveBase;
    return ok;
}

bool RynFileMov::SnapshotIndex()
{
    if (m_trackCount == 0)
        return false;
    auto* direct = dynamic_cast<RynIoFileUnbuffered*>(GetLib(1));
    // Every sample the index names must be in the file: the unbuffered
    // module's blocks hold the small ones.
    if (direct && !direct->WriteBack())
        return false;
    if (m_linkOwed)
        return SnapshotLinked();
    const uint64_t end = static_cast<uint64_t>(Tell());
    const int area = m_activeArea == 0 ? 1 : 0;
    const uint64_t half = m_reserveSize / 2;
    const uint64_t base = m_reserveBase + static_cast<uint64_t>(area) * half;
    std::vector<uint8_t> image;
    if (!BuildIndexImage(base, m_reserveBase + m_reserveSize, base + half, &image))
        return GrowReserve(end, image.size());   // the samples go on after the new reserve
    const bool ok = WriteArea(area, image);
    return Seek(true, end) == 0 && ok;
}

bool RynFileMov::CommitIndex()
{
    if (m_pendingArea < 0)
        return false;
    const uint64_t end = static_cast<uint64_t>(Tell());
    bool ok = WriteImageAt(m_pendingFlipAt, m_pendingFlip);
    ok = Seek(true, end) == 0 && ok;
    if (ok) {
        m_activeArea = m_pendingArea;
        if (m_pendingLink)
            m_linkOwed = false;
    }
    m_pendingArea = -1;
    m_pendingLink = false;
    return ok;
}

bool RynFileMov::GrowReserve(uint64_t end, uint64_t needed)
{
    // A larger reserve after the samples so far. Until it is linked to, the
    // 'mdat' readers see (size 0) hides it; its first index is a snapshot
    // like any other, and its commit is one unit written at the start of
    // the reserve readers look at: a 'free' over everything up to the new
    // one. The samples between stay where they are.
    auto* direct = dynamic_cast<RynIoFileUnbuffered*>(GetLib(1));
    const uint64_t half = std::max(4 * (m_reserveSize / 2), (2 * needed + m_unit - 1) / m_unit * m_unit);
    const uint64_t at = (end + m_unit - 1) / m_unit * m_unit;
    const Segment old{m_reserveBase, m_reserveSize, m_mdatHeader, at};
    // Its blocks first, as the first reserve's: a disk too full for them
    // leaves the file as it was (the close then writes the index after the
    // samples, giving up frames for its room where it must).
    if (!AllocateReserve(at, 2 * half)) {
        Seek(true, end);
        return false;
    }
    if (Seek(true, end) != 0 || !PutBytes(std::vector<uint8_t>(at - end, 0)) ||
        (direct && !direct->WriteBack()) || !WriteImageAt(at, FreeHeader(2 * half)) ||
        Seek(true, at + 2 * half) != 0 || !PutBytes(MdatHeader()))
        return false;
    // The close sizes the earlier samples' 'mdat' and frees the earlier
    // reserve whether or not the link was made.
    m_hidden.push_back(old);
    if (!m_linkOwed)
        m_linkBase = old.reserveBase;   // a reserve never linked to is passed over
    m_linkOwed = true;
    m_reserveBase = at;
    m_reserveSize = 2 * half;
    m_mdatHeader = at + 2 * half;
    m_activeArea = -1;
    m_pendingArea = -1;
    Message("Write: %s: the index outgrew its reserve; a larger one follows the first %llu bytes\n", m_typeName,
            static_cast<unsigned long long>(at));
    return SnapshotLinked();
}

bool RynFileMov::SnapshotLinked()
{
    // The reserve is not linked to yet: its index goes in whole (area 0),
    // and the commit writes the link.
    const uint64_t end = static_cast<uint64_t>(Tell());
    const uint64_t half = m_reserveSize / 2;
    std::vector<uint8_t> image;
    if (!BuildIndexImage(m_reserveBase, m_reserveBase + m_reserveSize, m_reserveBase + half, &image))
        return GrowReserve(end, image.size());
    const bool ok = WriteImageAt(m_reserveBase, image);
    m_pendingArea = ok ? 0 : -1;
    m_pendingLink = ok;
    m_pendingFlipAt = m_linkBase;
    m_pendingFlip = FreeHeader(m_reserveBase - m_linkBase);
    return Seek(true, end) == 0 && ok;
}

void RynFileMov::DropSamplesFrom(uint64_t cut)
{
    for (int i = 0; i < m_trackCount; ++i) {
        MovTrackRecord* t = m_tracks[i];
        if (t->handlerType == mov::Code("vide")) {
            size_t kept = 0;
            while (kept < t->chunkOffsets.size() && t->chunkOffsets[kept] < cut)
                ++kept;
            if (kept == t->chunkOffsets.size())
                continue;
            t->chunkOffsets.resize(kept);
            t->sampleSizes.resize(kept);
            t->writtenCount = static_cast<uint32_t>(kept);
            const uint32_t duration = t->timeToSample.empty() ? 0 : t->timeToSample[0].duration;
            t->timeToSample.assign(1, {t->writtenCount, duration});
            const ZAVTimeBase rate(static_cast<int64_t>(t->mediaTimeScale), static_cast<int64_t>(duration));
            // The time codes of the frames that went.
            uint64_t frames = 0;
            size_t runs = 0;
            for (; runs < m_timecodeRuns.size() && frames < kept; ++runs) {
                TimecodeRun& r = m_timecodeRuns[runs];
                r.frames = static_cast<uint32_t>(std::min<uint64_t>(r.frames, kept - frames));
                frames += r.frames;
            }
            m_timecodeRuns.resize(runs);
            if (MovTrackRecord* tc = FindTrack(0, mov::Code("tmcd"))) {
                tc->writtenCount = static_cast<uint32_t>(frames);
                tc->timeToSample.clear();
                for (const TimecodeRun& r : m_timecodeRuns)
                    tc->timeToSample.push_back({1, r.frames * duration});
                SetFrameDurations(*m_movie, tc, rate);
            }
            SetFrameDurations(*m_movie, t, rate);
        } else if (t->handlerType == mov::Code("soun") || t->handlerType == mov::Code("clcp")) {
            const bool sound = t->handlerType == mov::Code("soun");
            while (t->writtenCount > 0 && t->chunkOffsets.size() >= t->writtenCount &&
                   t->sampleToChunk.size() >= t->writtenCount && t->chunkOffsets[t->writtenCount - 1] >= cut) {
                const uint32_t k = t->writtenCount - 1;
                const uint32_t n = t->sampleToChunk[k].samplesPerChunk;
                t->chunkOffsets.resize(k);
                t->sampleToChunk.resize(k);
                t->writtenCount = k;
                if (!t->timeToSample.empty())
                    t->timeToSample[0].count -= std::min(t->timeToSample[0].count, n);
                if (t->uniformSize != 0 || sound) {
                    if (!t->sampleSizes.empty())
                        t->sampleSizes[0] -= std::min(t->sampleSizes[0], n);
                } else {
                    t->sampleSizes.resize(t->sampleSizes.size() - std::min<size_t>(t->sampleSizes.size(), n));
                }
                if (sound) {
                    t->mediaDuration = t->sampleSizes.empty() ? 0 : t->sampleSizes[0];
                    if (t == FindTrack(0, mov::Code("soun")))
                        m_movie->audioSampleFrames -= std::min<uint64_t>(m_movie->audioSampleFrames, n);
                } else {
                    m_movie->captionSamples -= std::min<uint64_t>(m_movie->captionSamples, n);
                }
            }
        }
    }
    // Sound and captions span no more than the movie now does.
    for (int i = 0; i < m_trackCount; ++i) {
        MovTrackRecord* t = m_tracks[i];
        if (t->handlerType == mov::Code("soun") || t->handlerType == mov::Code("clcp"))
            t->tkhdDuration = std::min<uint64_t>(t->tkhdDuration, m_movie->duration);
        if (t->handlerType == mov::Code("clcp"))
            t->mediaDuration = std::min<uint64_t>(t->mediaDuration, m_movie->duration);
    }
}

bool RynFileMov::WriteAtom(uint32_t type, int depth, MovTrackRecord* track, uint32_t parentType)
{
    if (!m_sink) {
        // Built in memory whole, then written in one piece.
        std::vector<uint8_t> image;
        m_sink = &image;
        const bool built = WriteAtom(type, depth, track, parentType);
        m_sink = nullptr;
        return built && PutBytes(image);
    }
    const size_t s = m_sink->size();
    Bytes h;
    h.u32(0);
    h.u32(type);
    PutBytes(h.b);
    if (!WriteBody(type, track, parentType, depth))
        return false;
    const uint32_t size = static_cast<uint32_t>(m_sink->size() - s);
    uint8_t* p = m_sink->data() + s;
    p[0] = uint8_t(size >> 24);
    p[1] = uint8_t(size >> 16);
    p[2] = uint8_t(size >> 8);
    p[3] = uint8_t(size);
    return true;
}

bool RynFileMov::WriteBody(uint32_t type, MovTrackRecord* t, uint32_t parentType, int depth)
{
    auto child = [&](const char (&name)[5]) { return WriteAtom(mov::Code(name), depth + 1, t, type); };
    Bytes b;
    if (type == mov::Code("moov")) {
        if (!child("mvhd"))
            return false;
        for (int i = 0; i < m_trackCount; ++i) {
            if (!WriteAtom(mov::Code("trak"), depth + 1, m_tracks[i], type))
                return false;
        }
        return true;
    }
    if (type == mov::Code("mvhd")) {
        const MovMovieRecord& m = *m_movie;
        b.times(m.versionFlags, m.creationTime, m.modificationTime, {m.timeScale}, m.duration);
        b.u32(m.preferredRate);
        b.u16(m.preferredVolume);
        b.raw(m.reserved, 10);
        b.raw(m.matrix, 36);
        for (uint32_t v : {m.previewTime, m.previewDuration, m.posterTime, m.selectionTime, m.selectionDuration,
                           m.currentTime, m.nextTrackId})
            b.u32(v);
        return PutBytes(b.b);
    }
    if (type == mov::Code("trak")) {
        if (!child("tkhd") || !child("edts"))
            return false;
        if (t->handlerType == mov::Code("vide") && FindTrack(0, mov::Code("tmcd")) && !child("tref"))
            return false;
        return child("mdia");
    }
    if (type == mov::Code("tkhd")) {
        b.times(t->tkhdVersionFlags, t->tkhdCreationTime, t->tkhdModificationTime, {t->trackId, t->tkhdReserved1},
                t->tkhdDuration);
        b.raw(t->tkhdReserved2, 8);
        b.u16(t->layer);
        b.u16(t->alternateGroup);
        b.u16(t->volume);
        b.u16(t->tkhdReserved3);
        b.raw(t->matrix, 36);
        b.u32(t->width);
        b.u32(t->height);
        return PutBytes(b.b);
    }
    if (type == mov::Code("edts"))
        return child("elst");
    if (type == mov::Code("elst")) {
        b.u32(0);
        b.u32(1);
        b.u32(uint32_t(m_movie->duration));
        b.u32(0);
        b.u32(0x00010000);
        return PutBytes(b.b);
    }
    if (type == mov::Code("tref"))
        return child("tmcd");
    if (type == mov::Code("tmcd") && parentType == mov::Code("tref")) {
        const MovTrackRecord* tc = FindTrack(0, mov::Code("tmcd"));
        b.u32(tc ? tc->trackId : 0);
        return PutBytes(b.b);
    }
    if (type == mov::Code("mdia"))
        return child("mdhd") && child("hdlr") && child("minf");
    if (type == mov::Code("mdhd")) {
        b.times(t->mdhdVersionFlags, t->mdhdCreationTime, t->mdhdModificationTime, {t->mediaTimeScale},
                t->mediaDuration);
        b.u16(t->language);
        b.u16(t->quality);
        return PutBytes(b.b);
    }
    if (type == mov::Code("hdlr")) {
        if (parentType == mov::Code("mdia")) {
            b.u32(t->hdlrVersionFlags);
            b.u32(t->componentType);
            b.u32(t->handlerType);
            b.u32(t->manufacturer);
            b.u32(t->componentFlags);
            b.u16(t->componentMaskHigh);
            b.u16(t->componentMaskLow);
            b.pascal(t->componentName);
        } else {
            b.u32(0);
            b.u32(mov::Code("dhlr"));
            b.u32(mov::Code("alis"));
            b.u32(mov::Code("appl"));
            b.u32(t->handlerType == mov::Code("clcp") ? 0x10000001u : 1u);
            b.u16(1);
            b.u16(0);
            b.pascal("Apple Alias Data Handler");
        }
        return PutBytes(b.b);
    }
    if (type == mov::Code("minf")) {
        const uint32_t header = t->handlerType == mov::Code("vide")   ? mov::Code("vmhd")
                                : t->handlerType == mov::Code("soun") ? mov::Code("smhd")
                                                                      : mov::Code("gmhd");
        return WriteAtom(header, depth + 1, t, type) && child("hdlr") && child("dinf") && child("stbl");
    }
    if (type == mov::Code("vmhd")) {
        b.u32(t->vmhdVersionFlags);
        b.u16(t->vmhdGraphicsMode);
        for (uint16_t c : t->vmhdOpcolor)
            b.u16(c);
        return PutBytes(b.b);
    }
    if (type == mov::Code("smhd")) {
        b.u32(0);
        b.u16(0);
        b.u16(0);
        return PutBytes(b.b);
    }
    if (type == mov::Code("gmhd")) {
        if (!child("gmin"))
            return false;
        return t->handlerType != mov::Code("tmcd") || child("tmcd");
    }
    if (type == mov::Code("gmin")) {
        b.u32(t->gminVersionFlags);
        b.u16(t->gminGraphicsMode);
        for (uint16_t c : t->gminOpcolor)
            b.u16(c);
        b.u16(t->gminBalance);
        b.u16(t->gminReserved);
        return PutBytes(b.b);
    }
    if (type == mov::Code("tmcd") && parentType == mov::Code("gmhd"))
        return child("tcmi");
    if (type == mov::Code("tcmi")) {
        b.u32(t->tcmiVersionFlags);
        b.u16(t->textFont);
        b.u16(t->textFace);
        b.u16(t->textSize);
        b.u16(t->tcmiReserved);
        for (uint16_t c : t->textColor)
            b.u16(c);
        for (uint16_t c : t->backgroundColor)
            b.u16(c);
        b.pascal(t->fontName);
        return PutBytes(b.b);
    }
    if (type == mov::Code("dinf"))
        return child("dref");
    if (type == mov::Code("dref")) {
        b.u32(0);
        b.u32(1);
        return PutBytes(b.b) && child("alis");
    }
    if (type == mov::Code("alis")) {
        b.u32(0x00000001);
        return PutBytes(b.b);
    }
    if (type == mov::Code("stbl")) {
        if (!child("stsd") || !child("stts") || !child("stsc") || !child("stsz"))
            return false;
        if (t->chunkOffsets.empty())
            return true;
        return (t->chunkOffsets.back() >> 32) != 0 ? child("co64") : child("stco");
    }
    if (type == mov::Code("stsd"))
        return WriteSampleDescription(t);
    if (type == mov::Code("stts")) {
        b.u32(t->sttsVersionFlags);
        b.u32(static_cast<uint32_t>(t->timeToSample.size()));
        for (const MovTimeToSample& e : t->timeToSample) {
            b.u32(e.count);
            b.u32(e.duration);
        }
        return PutBytes(b.b);
    }
    if (type == mov::Code("stsc")) {
        b.u32(t->stscVersionFlags);
        b.u32(static_cast<uint32_t>(t->sampleToChunk.size()));
        for (const MovSampleToChunk& e : t->sampleToChunk) {
            b.u32(e.firstChunk);
            b.u32(e.samplesPerChunk);
            b.u32(e.descriptionId);
        }
        return PutBytes(b.b);
    }
    if (type == mov::Code("stsz")) {
        b.u32(t->stszVersionFlags);
        b.u32(t->uniformSize);
        if (t->uniformSize == 0) {
            b.u32(static_cast<uint32_t>(t->sampleSizes.size()));
            for (uint32_t s : t->sampleSizes)
                b.u32(s);
        } else if (t->handlerType == mov::Code("tmcd")) {
            b.u32(static_cast<uint32_t>(std::max<size_t>(t->sampleSizes.size(), 1)));
        } else {
            b.u32(t->sampleSizes.empty() ? 0 : t->sampleSizes[0]);
        }
        return PutBytes(b.b);
    }
    if (type == mov::Code("stco") || type == mov::Code("co64")) {
        const bool wide = type == mov::Code("co64");
        b.u32(t->chunkOffsetVersionFlags);
        b.u32(static_cast<uint32_t>(t->chunkOffsets.size()));
        for (uint64_t o : t->chunkOffsets) {
            if (wide)
                b.u64(o);
            else
                b.u32(uint32_t(o));
        }
        return PutBytes(b.b);
    }
    return true;
}

bool RynFileMov::WriteSampleDescription(MovTrackRecord* t)
{
    Bytes b;
    b.u32(0);
    b.u32(1);
    const size_t entry = b.b.size();
    if (t->handlerType == mov::Code("vide") && t->rawVideoDescription.size() >= 86) {
        // A codec's description: fixed fields from host order back to the
        // file's big-endian order, the name and the extension atoms as given.
        const uint8_t* r = t->rawVideoDescription.data();
        auto h16 = [&](size_t at) {
            uint16_t v;
            memcpy(&v, r + at, 2);
            return v;
        };
        auto h32 = [&](size_t at) {
            uint32_t v;
            memcpy(&v, r + at, 4);
            return v;
        };
        b.u32(h32(0));
        b.u32(h32(4));
        b.u32(h32(8));
        b.u16(h16(12));
        b.u16(h16(14));
        b.u16(h16(16));
        b.u16(h16(18));
        b.u32(h32(20));
        b.u32(h32(24));
        b.u32(h32(28));
        b.u16(h16(32));
        b.u16(h16(34));
        b.u32(h32(36));
        b.u32(h32(40));
        b.u32(h32(44));
        b.u16(h16(48));
        b.raw(r + 50, 32);
        b.u16(h16(82));
        b.u16(h16(84));
        b.raw(r + 86, t->rawVideoDescription.size() - 86);
    } else if (t->handlerType == mov::Code("vide")) {
        b.u32(0);
        b.u32(t->dataFormat);
        b.raw(t->sdReserved, 6);
        b.u16(t->dataReferenceIndex);
        b.u16(t->sdVersion);
        b.u16(t->sdRevision);
        b.u32(t->vendor);
        b.u32(t->temporalQuality);
        b.u32(t->spatialQuality);
        b.u16(t->sdWidth);
        b.u16(t->sdHeight);
        b.u32(t->horizontalResolution);
        b.u32(t->verticalResolution);
        b.u32(t->dataSize);
        b.u16(t->frameCount);
        b.raw(t->compressorName, 32);
        b.u16(t->depth);
        b.u16(t->colorTableId);
        b.u32(10);
        b.u32(mov::Code("fiel"));
        b.u8(t->fieldCount);
        b.u8(t->fieldDetail);
        b.u32(16);
        b.u32(mov::Code("pasp"));
        b.u32(t->hSpacing);
        b.u32(t->vSpacing);
        b.u32(0);
    } else if (t->handlerType == mov::Code("soun")) {
        b.u32(0);
        b.u32(t->dataFormat);
        b.raw(t->sdReserved, 6);
        b.u16(t->dataReferenceIndex);
        b.u16(t->sdVersion);
        b.u16(t->sdRevision);
        b.u32(t->vendor);
        b.u16(t->channelCount);
        b.u16(t->sampleSizeBits);
        b.u16(t->compressionId);
        b.u16(t->packetSize);
        b.u32(t->sampleRate);
        if (t->sdVersion == 1) {
            b.u32(t->samplesPerPacket);
            b.u32(t->bytesPerPacket);
            b.u32(t->bytesPerFrame);
            b.u32(t->bytesPerSample);
        }
        if (t->endianness != 0) {
            // Readers that trust the size find 'enda' only when it is exact.
            b.u32(kWaveAtomBytes);
            b.u32(mov::Code("wave"));
            b.u32(12);
            b.u32(mov::Code("frma"));
            b.u32(t->wrappedFormat);
            b.u32(10);
            b.u32(mov::Code("enda"));
            b.u16(t->endianness == 2 ? 1 : 0);
            b.u32(8);
            b.u32(0);
        }
    } else if (t->handlerType == mov::Code("tmcd")) {
        const MovTimecodeDescription d =
            t->timecodeDescriptions.empty() ? MovTimecodeDescription() : t->timecodeDescriptions[0];
        b.u32(0);
        b.u32(mov::Code("tmcd"));
        b.u32(d.reserved1);
        b.u32(d.dataReferenceIndex);
        b.u32(d.reserved2);
        b.u32(d.flags);
        b.u32(d.timeScale);
        b.u32(d.frameDuration);
        b.u8(d.numberOfFrames);
        b.u8(d.reserved3);
        const size_t n = std::min<size_t>(d.reelName.size(), 255);
        b.u32(static_cast<uint32_t>(12 + n));
        b.u32(mov::Code("name"));
        b.u16(static_cast<uint16_t>(n));
        b.u16(0);
        b.raw(d.reelName.data(), n);
    } else if (t->handlerType == mov::Code("clcp")) {
        b.u32(16);
        b.u32(t->is708 ? mov::Code("c708") : mov::Code("c608"));
        b.u32(0);
        b.u32(1);
    } else {
        b.b.assign(8, 0);   // count 0: nothing to describe
    }
    // Patch the entry's size now that it is complete.
    const uint32_t size = static_cast<uint32_t>(b.b.size() - entry);
    if (b.b.size() > entry) {
        b.b[entry] = uint8_t(size >> 24);
        b.b[entry + 1] = uint8_t(size >> 16);
        b.b[entry + 2] = uint8_t(size >> 8);
        b.b[entry + 3] = uint8_t(size);
    }
    return PutBytes(b.b);
}
