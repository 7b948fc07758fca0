// The play-time reads of the movie module: one video frame straight into
// the image buffer, one frame's audio as channel planes, and one caption
// sample's CEA-608 pairs and CEA-708 packet. A sample that the file does
// not hold in full is not read at all, so no stale bytes pass for a frame.
#include "media/core/data/RynDataMedia.h"
#include "media/formats/movie/RynFileMov.h"

#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
} // namespace

bool RynFileMov::ReadVideoSample(uint64_t frame, void* buffer, uint64_t size)
{
    if (!m_read)
        return false;
    MovTrackRecord* t = FindTrack(0, mov::Code("vide"));
    if (!t || frame >= t->chunkOffsets.size())
        return false;
    const uint64_t offset = t->chunkOffsets[frame];
    if (offset > m_fileSize || size > m_fileSize - offset)
        return false;
    return Seek(true, offset) == 0 && ReadBytes(buffer, size, 0);
}

bool RynFileMov::ReadVideoSampleDirect(const MovTrackRecord* t, uint64_t frame, RynDataVideoImage* image,
                                       uint64_t readSize, uint64_t size)
{
    auto* io = dynamic_cast<RynIoFile*>(GetLib(1));
    const uint64_t a = io ? io->DirectReadAlignment() : 0;
    // Compressed samples and small frames keep the cached path: the disk's
    // latency would cost more than the copy saves.
    if (a == 0 || m_directOff || readSize < kAlignedFrameBytes || !RynFourcc(t->dataFormat).IsVideo())
        return false;
    const uint64_t offset = t->chunkOffsets[frame];
    const uint64_t head = offset % a;
    const uint64_t span = (head + readSize + a - 1) / a * a;
    // One capacity for every frame of the file whatever its sample's place
    // in a sector, so a pool's buffers are sized once.
    const uint64_t capacity = (std::max(size, readSize) + a - 1) / a * a + a;
    if (capacity > static_cast<uint64_t>(RynDataVideoImage::kMaxPixelBytes) || span > UINT32_MAX)
        return false;
    // The capacity first; the used size then keeps it (key 10 sets the
    // offset back to 0, so the offset comes last).
    if (image->SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(capacity)) != 0 ||
        image->SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(head + size)) != 0 ||
        image->SetType64(RynDataVideoImage::kBufferOffset, static_cast<int64_t>(head)) != 0)
        return false;
    auto* base = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(image->Get64(RynDataVideoImage::kBufferAddress)));
    if (!base)
        return false;
    const uint32_t got = io->ReadDirect(static_cast<int64_t>(offset - head), base, static_cast<uint32_t>(span));
    if (got < head + readSize) {
        // Whatever failed (the device, a file cut since it was opened), the
        // cached path answers for this frame; a refused read stops trying.
        if (got == 0 && !m_directOff) {
            m_directOff = true;
            Log("frame %llu: direct read failed; reading through the system cache",
                static_cast<unsigned long long>(frame));
        }
        return false;
    }
    if (readSize < size)
        memset(base + head + readSize, 0, size - readSize);
    return true;
}

int RynFileMov::ReadFrame(RynDataVideoImage* image)
{
    int64_t frame = 0;
    image->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    image->Restamp();
    image->SetType64(RynDataVideoImage::kFrameNumber, frame);
    MovTrackRecord* t = FindTrack(0, mov::Code("vide"));
    if (!t || frame < 0)
        return 3;
    image->SetTypeTimeBase(RynDataVideoImage::kFrameRate, m_media.GetTimeBase(RynDataMedia::kFrameRate));
    image->SetType64(RynDataVideoImage::kDropFrame, m_media.Get64(RynDataMedia::kDropFrame) != 0 ? 1 : 0);
    const uint64_t n = static_cast<uint64_t>(frame);
    uint64_t lineBytes = RynFourcc(t->dataFormat).GetLineBytes(t->sdWidth);
    const uint64_t sampleSize = t->SampleSize(n);
    // Writers align uncompressed rows (v210 to whole 48-pixel groups at any
    // width): a sample of exactly one padded row per line is read with its
    // own row length, never as a picture sheared by the padding.
    if (lineBytes && t->sdHeight > 0 && sampleSize % t->sdHeight == 0) {
        const uint64_t row = sampleSize / t->sdHeight;
        if (row > lineBytes && row - lineBytes < 128)
            lineBytes = row;
    }
    // The sample must lie wholly inside the file: a truncated capture's
    // last frame is missing, not half a frame over old buffer bytes.
    if (n >= t->chunkOffsets.size() || t->chunkOffsets[n] > m_fileSize ||
        sampleSize > m_fileSize - t->chunkOffsets[n])
        return 3;
    const uint64_t size = std::max(lineBytes * t->sdHeight, sampleSize);
    if (size == 0 || size > static_cast<uint64_t>(RynDataVideoImage::kMaxPixelBytes))
        return 4;
    // Only the sample's bytes come from the file; the rest of a larger
    // buffer (an uncompressed raster of a short sample) is cleared.
    const uint64_t readSize = sampleSize ? sampleSize : size;
    if (readSize > m_fileSize - t->chunkOffsets[n])
        return 3;
    if (!ReadVideoSampleDirect(t, n, image, readSize, size)) {
        if (image->SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(size)) != 0)
            return 4;
        int64_t address = 0;
        image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
        if (!address)
            return 4;
        uint8_t* pixels = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
        if (!ReadVideoSample(n, pixels, readSize))
            return 3;
        if (readSize < size)
            memset(pixels + readSize, 0, size - readSize);
    }
    image->SetTypeRect(RynDataVideoImage::kPixelAspect, m_media.GetRect(RynDataMedia::kPixelAspect));
    image->SetType64(RynDataVideoImage::kWidth, t->sdWidth);
    image->SetType64(RynDataVideoImage::kHeight, t->sdHeight);
    image->SetType64(RynDataVideoImage::kRowBytes, static_cast<int64_t>(lineBytes));
    image->SetType64(RynDataVideoImage::kPixelFormat, t->dataFormat);
    image->SetType64(RynDataVideoImage::kFieldMode, m_media.Get64(RynDataMedia::kFieldMode));
    image->SetType64(RynDataVideoImage::kBottomUp, 0);
    // The frame's own time code: its time-code sample's code plus the
    // frames since that sample began (a new sample follows a lost frame).
    const auto after = std::upper_bound(m_timecodeRuns.begin(), m_timecodeRuns.end(), n,
                                        [](uint64_t f, const TimecodeRun& r) { return f < r.firstFrame; });
    if (after != m_timecodeRuns.begin()) {
        const TimecodeRun& r = *(after - 1);
        image->SetType64(RynDataVideoImage::kTimeCode,
                         static_cast<int64_t>(static_cast<uint32_t>(r.value + (n - r.firstFrame))));
    } else {
        image->SetType64(RynDataVideoImage::kTimeCode, m_media.Get64(RynDataMedia::kFirstTimeCode) + frame);
    }
    const size_t descSize = t->rawVideoDescription.size();
    if (image->SetType64(RynDataVideoImage::kAttachmentBytes, static_cast<int64_t>(descSize)) == 0 && descSize) {
        int64_t desc = 0;
        image->QueryType64(RynDataVideoImage::kAttachmentAddress, &desc);
        if (desc)
            memcpy(reinterpret_cast<void*>(static_cast<intptr_t>(desc)), t->rawVideoDescription.data(), descSize);
    }
    return 0;
}

int RynFileMov::ReadSoundBytes(MovTrackRecord* track, uint64_t position, uint8_t* buffer, uint64_t size)
{
    if (!track || track->chunkTable.empty())
        return 3;
    memset(buffer, 0, size);
    const uint64_t end = position + size;
    for (size_t k = 0; k < track->chunkTable.size() && k < track->chunkOffsets.size(); ++k) {
        const MovChunkEntry& c = track->chunkTable[k];
        const uint64_t chunkEnd = c.position + c.value;
        if (chunkEnd <= position)
            continue;
        if (c.position >= end)
            break;
        const uint64_t from = std::max(c.position, position);
        const uint64_t to = std::min(chunkEnd, end);
        const uint64_t fileAt = track->chunkOffsets[k] + (from - c.position);
        if (Seek(true, fileAt) != 0 || !ReadBytes(buffer + (from - position), to - from, 0))
            return 5;
    }
    return 0;
}

int RynFileMov::ReadBlock(RynDataBlip* block)
{
    int64_t frame = 0;
    block->QueryType64(RynDataBlip::kFrameNumber, &frame);
    block->Restamp();
    block->SetType64(RynDataBlip::kFrameNumber, frame);
    const ZAVAudioBase format = m_media.GetAudioBase(RynDataMedia::kAudioFormat);
    const ZAVTimeBase rate = m_media.GetTimeBase(RynDataMedia::kFrameRate);
    block->SetTypeAudioBase(RynDataBlip::kAudioFormat, format);
    block->SetTypeTimeBase(RynDataBlip::kFrameRate, rate);
    const int64_t scale = rate.GetFrameTimeScale();
    const int64_t duration = rate.GetFrameDuration();
    const int channels = format.GetChannels();
    const uint64_t bps = static_cast<uint64_t>(std::max(0, format.GetBytesPerSample()));
    if (!m_read || frame < 0 || channels <= 0 || bps == 0)
        return 3;
    const uint64_t n = format.SamplesInFrame(frame, scale, duration);
    const uint64_t total = static_cast<uint64_t>(channels) * bps * n;
    if (n == 0 || total > static_cast<uint64_t>(RynDataBlip::kMaxBytes))
        return 3;
    if (block->SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(total)) != 0)
        return 4;
    int64_t address = 0;
    block->QueryType64(RynDataBlip::kSampleAddress, &address);
    if (!address)
        return 4;
    uint8_t* data = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
    const uint64_t first = scale ? static_cast<uint64_t>(frame) * static_cast<uint64_t>(duration) *
                                       static_cast<uint64_t>(format.GetSampleRate()) / static_cast<uint64_t>(scale)
                                 : 0;
    int c = 0;
    int status = 3;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t*> planes;
    for (int i = 0; i < m_trackCount && c < channels; ++i) {
        MovTrackRecord* t = m_tracks[i];
        if (!t || !m_soundUsed[i])
            continue;
        const int k = t->channelCount;
        if (k == 0 || c + k > channels)
            break;
        uint8_t* place = data + static_cast<uint64_t>(c) * n * bps;
        if (k == 1) {
            status = ReadSoundBytes(t, first * bps, place, n * bps);
        } else {
            scratch.resize(static_cast<size_t>(k) * n * bps);
            status = ReadSoundBytes(t, first * k * bps, scratch.data(), scratch.size());
            if (status == 0) {
                planes.resize(static_cast<size_t>(k));
                for (int p = 0; p < k; ++p)
                    planes[static_cast<size_t>(p)] = place + static_cast<uint64_t>(p) * n * bps;
                DeinterleaveSamples(planes.data(), scratch.data(), n, k, static_cast<int>(bps));
            }
        }
        if (status != 0)
            return status;
        c += k;
    }
    return status;
}

bool RynFileMov::LocateSample(const MovTrackRecord* t, uint64_t sample, uint64_t* offset) const
{
    const uint64_t chunks = t->chunkOffsets.size();
    uint64_t left = sample;
    uint64_t firstOfChunk = 0;   // sample number of the chunk's first sample
    for (size_t i = 0; i < t->sampleToChunk.size(); ++i) {
        const MovSampleToChunk& e = t->sampleToChunk[i];
        const uint64_t first = e.firstChunk;
        // Chunks beyond the offset list do not exist; capping here also
        // keeps the span below from overflowing.
        const uint64_t next = std::min<uint64_t>(
            i + 1 < t->sampleToChunk.size() ? t->sampleToChunk[i + 1].firstChunk : chunks + 1, chunks + 1);
        if (first == 0 || next <= first || e.samplesPerChunk == 0)
            continue;
        const uint64_t span = (next - first) * e.samplesPerChunk;
        if (left >= span) {
            left -= span;
            continue;
        }
        const uint64_t chunk = first + left / e.samplesPerChunk;   // 1-based
        const uint64_t place = left % e.samplesPerChunk;
        if (chunk > chunks)
            return false;
        uint64_t at = t->chunkOffsets[chunk - 1];
        if (t->uniformSize) {
            at += static_cast<uint64_t>(t->uniformSize) * place;
        } else {
            firstOfChunk = sample - place;
            for (uint64_t s = firstOfChunk; s < sample; ++s)
                at += t->SampleSize(s);
        }
        *offset = at;
        return true;
    }
    return false;
}

bool RynFileMov::ReadCaptionSample(uint64_t sample, uint8_t* buffer, uint64_t size)
{
    if (!m_read)
        return false;
    MovTrackRecord* t = FindTrack(0, mov::Code("clcp"));
    uint64_t offset = 0;
    if (!t || size == 0 || t->SampleSize(sample) == 0 || !LocateSample(t, sample, &offset))
        return false;
    if (offset > m_fileSize || size > m_fileSize - offset)
        return false;
    return Seek(true, offset) == 0 && ReadBytes(buffer, size, 0);
}

bool RynFileMov::LocateCaption(const MovTrackRecord* t, int64_t frame, uint64_t* sample, uint64_t* pair)
{
    // A caption sample may hold the pairs of several frames, one a frame
    // over its duration, and the track's edit list may start it late (an
    // empty edit): the frame's time, taken through the edits and the
    // sample times, finds the sample and the pair.
    const ZAVTimeBase rate = m_media.GetTimeBase(RynDataMedia::kFrameRate);
    const double scale = static_cast<double>(rate.GetFrameTimeScale());
    const double duration = static_cast<double>(rate.GetFrameDuration());
    const double movieScale = m_movie ? static_cast<double>(m_movie->timeScale) : 0.0;
    const double mediaScale = static_cast<double>(t->mediaTimeScale);
    if (t->timeToSample.empty() || scale <= 0 || duration <= 0 || mediaScale <= 0) {
        // Without timing, one sample a frame.
        *sample = static_cast<uint64_t>(frame);
        *pair = 0;
        return true;
    }
    const double frameSeconds = duration / scale;
    // A hair past the frame's start, so that rounding never lands before it.
    const double at = (static_cast<double>(frame) + 1e-4) * frameSeconds;
    double media = at;   // seconds of the track's media
    if (!t->edits.empty() && movieScale > 0) {
        double editStart = 0.0;
        bool found = false;
        for (size_t i = 0; i < t->edits.size(); ++i) {
            const MovEditEntry& e = t->edits[i];
            const double length = static_cast<double>(e.trackDuration) / movieScale;
            // A last edit of no length runs to the end of the movie.
            const bool open = i + 1 == t->edits.size() && e.trackDuration == 0;
            if (open || at < editStart + length) {
                const bool empty = e.mediaTime == 0xFFFFFFFFu || e.mediaTime == UINT64_MAX;
                if (empty)
                    return false;
                media = static_cast<double>(e.mediaTime) / mediaScale + (at - editStart);
                found = true;
                break;
            }
            editStart += length;
        }
        if (!found)
            return false;
    }
    const double units = media * mediaScale;
    if (units < 0)
        return false;
    // A sample of no duration (as writers leave a caption track's samples
    // when they do not know the next one's time) lasts a frame, the last
    // one until the track ends.
    const double frameUnits = frameSeconds * mediaScale;
    double start = 0.0;
    uint64_t first = 0;
    for (size_t i = 0; i < t->timeToSample.size(); ++i) {
        const MovTimeToSample& e = t->timeToSample[i];
        if (e.count == 0)
            continue;
        const double each = e.duration > 0 ? static_cast<double>(e.duration) : frameUnits;
        const double span = static_cast<double>(e.count) * each;
        const bool openEnd = i + 1 == t->timeToSample.size() && e.duration == 0;
        if (units < start + span || openEnd) {
            const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>((units - start) / each), e.count - 1);
            *sample = first + k;
            const double sampleStart = start + static_cast<double>(k) * each;
            *pair = static_cast<uint64_t>((units - sampleStart) / frameUnits);
            return true;
        }
        start += span;
        first += e.count;
    }
    return false;
}

int RynFileMov::ReadCaption(RynDataAncillary* anc)
{
    MovTrackRecord* t = FindTrack(0, mov::Code("clcp"));
    if (!t)
        return 3;
    int64_t index = 0;
    anc->QueryType64(RynDataAncillary::kValue2, &index);
    if (index < 0)
        return 3;
    anc->SetType64(RynDataAncillary::kCaptionBytes, 0x80808080);
    anc->SetType64(RynDataAncillary::kPacketBytes, 0);   // no packet of an earlier sample may pass for this one's
    uint64_t sampleNumber = 0, pairNumber = 0;
    if (!LocateCaption(t, index, &sampleNumber, &pairNumber))
        return 3;
    const uint64_t size = t->SampleSize(sampleNumber);
    if (size == 0 || size > m_fileSize)
        return 3;
    std::vector<uint8_t> sample(size);
    if (!ReadCaptionSample(sampleNumber, sample.data(), size))
        return 3;
    uint32_t pairs = 0x80808080;
    uint64_t at = 0;
    while (size - at >= 8) {
        const uint32_t atomSize = Be32(&sample[at]);
        const uint32_t type = Be32(&sample[at + 4]);
        // An atom smaller than its header or running past the sample is
        // damage: refused before anything is copied out of it.
        if (atomSize < 8 || atomSize > size - at) {
            anc->SetType64(RynDataAncillary::kCaptionBytes, pairs);
            return 3;
        }
        // The frame's pair of each field: a sample may carry one a frame.
        const uint64_t pairAt = at + 8 + 2 * pairNumber;
        const bool havePair = pairAt + 2 <= at + atomSize;
        if (type == mov::Code("cdat") && havePair) {
            pairs = (pairs & 0xFFFF0000u) | sample[pairAt] | (uint32_t(sample[pairAt + 1]) << 8);
        } else if (type == mov::Code("cdt2") && havePair) {
            pairs = (pairs & 0x0000FFFFu) | (uint32_t(sample[pairAt]) << 16) | (uint32_t(sample[pairAt + 1]) << 24);
        } else if (type == mov::Code("ccdp") && pairNumber == 0) {
            const uint64_t length = atomSize - 8;
            if (anc->SetType64(RynDataAncillary::kPacketBytes, static_cast<int64_t>(length)) != 0) {
                anc->SetType64(RynDataAncillary::kCaptionBytes, pairs);
                return 4;
            }
            int64_t address = 0;
            anc->QueryType64(RynDataAncillary::kPacketAddress, &address);
            if (address && length)
                memcpy(reinterpret_cast<void*>(static_cast<intptr_t>(address)), &sample[at + 8], length);
        }
        anc->SetType64(RynDataAncillary::kCaptionBytes, pairs);
        at += atomSize;
    }
    anc->SetType64(RynDataAncillary::kCaptionBytes, pairs);
    return size < 10 ? 3 : 0;
}
