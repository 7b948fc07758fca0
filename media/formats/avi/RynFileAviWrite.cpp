// AVI writing: the header written at open, video and audio chunks appended
// straight from the callers' buffers, segments closed past 1 GiB with their
// standard indexes (and "idx1" for the first), and the final rewrite of the
// first header with totals, super indexes and "odml". Every rewrite lands
// on the bytes it replaces: the reserves keep the header's size fixed.
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/avi/RynFileAvi.h"
#include "base/common/ZAVTimeCode.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "media/processing/RynAudioConv.h"
#include "media/core/RynFourcc.h"
#include "media/formats/avi/AviBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace avibytes;

namespace {
// These codes are the whole vocabulary of WriteBody, which picks a chunk's payload by its id, or
// by its list type when the id is "RIFF" or "LIST". A new chunk kind needs a branch there as well
// as a code here.
constexpr uint32_t kRiff = RynFourcc::Code("RIFF");
constexpr uint32_t kList = RynFourcc::Code("LIST");
constexpr uint32_t kAvi = RynFourcc::Code("AVI ");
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
constexpr uint32_t kDmlh = RynFourcc::Code("dmlh");
constexpr uint32_t kJunk = RynFourcc::Code("JUNK");
constexpr uint32_t kIdx1 = RynFourcc::Code("idx1");
// The digits in "ix00" and "ix01", like those in "00dc" and "01wb", are the stream's number. Video
// therefore has to stay in slot 0 of m_streams and sound in slot 1, since the loops over the slots
// choose their codes by slot.
constexpr uint32_t kIx00 = RynFourcc::Code("ix00");
constexpr uint32_t kIx01 = RynFourcc::Code("ix01");
constexpr uint32_t kTcO = RynFourcc::Code("tc_O");
constexpr uint32_t kTcA = RynFourcc::Code("tc_A");
constexpr uint32_t kVids = RynFourcc::Code("vids");
constexpr uint32_t kAuds = RynFourcc::Code("auds");
constexpr uint32_t kVideoChunk = RynFourcc::Code("00dc");
constexpr uint32_t kAudioChunk = RynFourcc::Code("01wb");
// Set in the main header's dwFlags; kKeyFrame has the same value but belongs to the flags of an
// "idx1" entry, so the two are not interchangeable.
constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kKeyFrame = 0x10;
// "odml" and the "JUNK" that stands for it take the same 268 bytes.
constexpr uint32_t kOdmlJunk = 260;
// The "odml" list takes 12 bytes for its own header and type, 8 for the "dmlh" header and 248 of
// payload, 268 in all; the "JUNK" takes 8 + 260 = 268. Changing one number without the other would
// move "movi" in the rewrite.
constexpr uint32_t kDmlhBytes = 248;
// Eleven characters of "hh:mm:ss:ff" and a closing zero.
constexpr size_t kTimeCodeBytes = 12;

// WriteBody asks this for ids it has no branch for. Only the tags in the table get their text
// looked up; a chunk with another unknown id is written with an empty payload.
bool IsInfoText(uint32_t id)
{
    static const uint32_t kTags[] = {RynFourcc::Code("IART"), RynFourcc::Code("ICMT"), RynFourcc::Code("ICOP"),
                                     RynFourcc::Code("ICRD"), RynFourcc::Code("IGNR"), RynFourcc::Code("ILNG"),
                                     RynFourcc::Code("INAM"), RynFourcc::Code("IPRD"), RynFourcc::Code("IPRT"),
                                     RynFourcc::Code("ISFT"), RynFourcc::Code("ITCH"), RynFourcc::Code("strn")};
    return std::find(std::begin(kTags), std::end(kTags), id) != std::end(kTags);
}

// Saturates instead of wrapping, so a value too large for a 32-bit header field reads as the
// maximum rather than as a small number.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }
} // namespace

// The video stream's description and the start time code, from the media
// as it stands, and where the media does not say, from `picture` (the
// first frame, when there is one). The header on the disk is written again
// from them at the close (and whenever the index is kept), so pictures
// described after the file was opened, or only by the frames themselves,
// are still described in the file.
void RynFileAvi::DescribeWrittenVideo(RynData* picture)
{
    AviFileState& st = *m_state;
    AviStream& video = *m_streams[0];
    // A zero from the media counts as not given, just like a failed query, so a field left at 0
    // still falls through to the picture. Without a picture the result stays with what the media
    // gave.
    auto value = [&](int mediaKey, int pictureKey) {
        int64_t v = 0;
        if ((m_media.QueryType64(mediaKey, &v) != 0 || v == 0) && picture)
            picture->QueryType64(pictureKey, &v);
        return v;
    };
    // A media that gives no picture size does not describe the pictures: its
    // rate may be the default one, and the picture's own is taken.
    int64_t mediaWidth = 0;
    m_media.QueryType64(RynDataMedia::kWidth, &mediaWidth);
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    ZAVTimeBase pictureRate;
    if (mediaWidth <= 0 && picture && picture->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &pictureRate) == 0 &&
        pictureRate.GetFrameTimeScale() > 0 && pictureRate.GetFrameDuration() > 0)
        timeBase = pictureRate;
    const int64_t scale = timeBase.GetFrameTimeScale();
    const int64_t duration = timeBase.GetFrameDuration();
    // Guards both the division below and the time code text. With no usable rate the file gets 0
    // microseconds per frame and the start code "00:00:00:00".
    const bool validRate = scale > 0 && duration > 0;
    int64_t start = 0;
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &start);
    st.startTimeCode = "00:00:00:00";
    if (validRate)
        ZAVTimeCode(static_cast<uint32_t>(start)).QueryString(st.startTimeCode, timeBase, false);
    const int64_t code = value(RynDataMedia::kVideoCode, RynDataVideoImage::kPixelFormat);
    const int64_t width = value(RynDataMedia::kWidth, RynDataVideoImage::kWidth);
    const int64_t height = value(RynDataMedia::kHeight, RynDataVideoImage::kHeight);
    // Multiplied before dividing to keep the precision: a duration of 1001 at scale 30000 gives
    // 1001 * 1000000 / 30000 = 33366, the fraction dropped. The exact rate is kept by dwRate /
    // dwScale in the stream header.
    st.main.dwMicroSecPerFrame =
        validRate ? Clamp32(static_cast<uint64_t>(duration) * 1000000u / static_cast<uint64_t>(scale)) : 0;
    st.main.dwWidth = static_cast<uint32_t>(width);
    st.main.dwHeight = static_cast<uint32_t>(height);
    video.header.fccHandler = static_cast<uint32_t>(code);
    video.header.dwScale = Clamp32(static_cast<uint64_t>(std::max<int64_t>(duration, 0)));
    video.header.dwRate = Clamp32(static_cast<uint64_t>(std::max<int64_t>(scale, 0)));
    video.video.biWidth = static_cast<int32_t>(width);
    video.video.biHeight = static_cast<int32_t>(height);
    const int bits = RynFourcc(static_cast<uint32_t>(code)).GetBitsPerPixel();
    // A code with no known pixel depth, such as a compressed one, is declared as 24 bits so that
    // the field is never 0.
    video.video.biBitCount = static_cast<uint16_t>(bits > 0 ? bits : 24);
    video.video.biCompression = static_cast<uint32_t>(code);
}

// Builds the stream records first and writes last: SplitRiffSegment(true, false) at the end puts
// the header and the first reserve on the disk from the state gathered here. The number of streams
// must be settled by then, because it fixes the header's size and the reserve's layout.
int RynFileAvi::OpenWrite()
{
    DeleteRecords();
    m_state = std::make_unique<AviFileState>();
    AviFileState& st = *m_state;
    InfoFromMetadata();

    st.secondTimeCode = "00:00:00:00";
    m_streams[0] = std::make_unique<AviStream>();
    m_streams[0]->header.fccType = kVids;
    m_streams[0]->video.biSize = 40;
    m_streams[0]->video.biPlanes = 1;
    st.main.dwFlags = kHasIndex;
    // No picture is known yet, so only the media describes the stream here. WriteVideo repeats the
    // call with the first frame.
    DescribeWrittenVideo(nullptr);
    const uint32_t code = m_streams[0]->header.fccHandler;
    const int64_t width = m_streams[0]->video.biWidth, height = m_streams[0]->video.biHeight;
    m_streamCount = 1;

    ZAVAudioBase format;
    m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &format);
    if (format.GetChannels() > 0) {
        // The stream is declared as little-endian integer PCM: samples of
        // any other kind would be stored under a false description.
        const int bytes = format.GetBytesPerSample();
        if (format.GetFloat() || format.GetBigEndian() || bytes < 2 || bytes > 4 || format.GetSampleRate() <= 0)
            return 18;
        const uint16_t blockAlign = static_cast<uint16_t>(format.GetChannels() * bytes);
        const uint32_t rate = static_cast<uint32_t>(format.GetSampleRate());
        auto audio = std::make_unique<AviStream>();
        audio->header.fccType = kAuds;
        // Scale and rate are in bytes, so their quotient is the sample rate: 16-bit stereo at
        // 48000 Hz has a block of 4 bytes and a dwRate of 192000, and 192000 / 4 = 48000. One unit
        // of dwLength is then one block, which is how WriteAudioChunk counts.
        audio->header.dwScale = blockAlign;
        audio->header.dwRate = blockAlign * rate;
        audio->header.dwQuality = 0x10000;
        audio->header.dwSampleSize = blockAlign;
        audio->audio.wFormatTag = 1;
        audio->audio.nChannels = static_cast<uint16_t>(format.GetChannels());
        audio->audio.nSamplesPerSec = rate;
        audio->audio.nAvgBytesPerSec = rate * blockAlign;
        audio->audio.nBlockAlign = blockAlign;
        audio->audio.wBitsPerSample = static_cast<uint16_t>(8 * bytes);
        m_streams[1] = std::move(audio);
        m_streamCount = 2;
    }
    st.main.dwStreams = m_streamCount;
    // Room in each segment's reserve for twice the frames of uncompressed
    // pictures a segment holds (a compressed or unknown picture size: the
    // most); a chunk of sound goes with every 16 frames.
    const uint64_t picture = uint64_t(RynFourcc(static_cast<uint32_t>(code)).GetLineBytes(
                                 static_cast<unsigned>(std::max<int64_t>(width, 0)))) *
                             static_cast<uint64_t>(std::max<int64_t>(height, 0));
    // With a limit of 1 GiB and pictures of 8294400 bytes this is 2147483648 / 8294400 + 16 = 258
    // + 16 = 274 entries before clamping. The count stays the same for every segment of the file,
    // since the positions inside a reserve are computed from it.
    m_reserveVideo = picture == 0 ? kReserveVideoEntries
                                  : static_cast<uint32_t>(std::clamp<uint64_t>(2 * m_segmentLimit / picture + 16,
                                                                                kMinReserveEntries, kReserveVideoEntries));
    // One entry for each 8 of video is twice the expected one for 16 frames; 274 video entries
    // give 34 for sound before clamping.
    m_reserveAudio = std::clamp<uint32_t>(m_reserveVideo / 8, kMinReserveEntries, kReserveAudioEntries);
    m_reserves.clear();
    // A snapshot left from an earlier file must not be committed into this one.
    m_snapshotTaken = false;
    m_keeper = std::make_unique<RynIndexKeeper>(GetLib(1));
    m_keeper->SetInterval(m_indexInterval);
    return SplitRiffSegment(true, false);
}

// With `first`, lays down the empty file. Otherwise it closes the current segment if it is over
// the limit, if its reserve has no entry left, or if `final` is set, and then opens an "AVIX"
// segment or, for `final`, rewrites the first header. It returns 0 without touching the file when
// nothing is due, so the writers call it before each chunk. The file position must be at the end
// of the data on entry.
int RynFileAvi::SplitRiffSegment(bool first, bool final)
{
    if (!m_state)
        return 5;
    AviFileState& st = *m_state;
    if (first) {
        // Zero also tells WriteBody that no header exists yet, so the first "RIFF" is written with
        // "hdrl", the info list and "Tdat".
        st.moviPosition = 0;
        st.moviBytes = 0;
        st.segmentStart = 0;
        m_openDml = 0;
        if (Seek(true, 0) != 0 || !WriteChunk(kRiff, kAvi, nullptr))
            return 5;
        return Seek(true, st.moviPosition) == 0 && WriteReserve() ? 0 : 5;
    }
    const uint64_t position = static_cast<uint64_t>(Tell());
    const uint64_t length = position - st.segmentStart;
    // Tested before a chunk is added, not after, so a segment can pass the limit by its last chunk
    // and its indexes. A full reserve does not matter at the close, where no further chunk
    // follows.
    const bool split = length > m_segmentLimit || (!final && ReserveFull());
    if (!split && !final)
        return 0;
    // Two entries are needed: one for the segment about to be closed and one for the segment to be
    // opened. The video stream stands for both, since each closed segment adds an entry to each
    // stream present. Returning before anything is changed leaves the file in a state CloseWrite
    // can still finish.
    if (split && !final && m_streams[0] && m_streams[0]->superEntries.size() + 2 > kMaxSuperEntries)
        return 4;   // the reserve holds no further super-index entry: the file is full
    // Must be set before the rewrite below, which writes the standard indexes only when this is
    // set. It stays set for the rest of the file.
    if (split)
        m_openDml = 1;

    const bool firstSegment = st.segmentStart == 0;
    // Kept because moviBytes is reused for each later segment, and the final rewrite has to step
    // over the first segment's chunks again.
    if (firstSegment)
        st.firstSegmentMoviBytes = st.moviBytes;
    // Writes the segment's own frame again around data that is already there: WriteBody steps over
    // the chunks, appends the indexes after them, and WriteChunk then fills in the real sizes on
    // the way out.
    bool ok = Seek(true, st.segmentStart) == 0 && WriteChunk(kRiff, firstSegment ? kAvi : kAvix, nullptr);
    st.moviBytes = 0;
    // The closed segment's end is the next one's start. It has to be set before WriteReserve,
    // which stores it as the base of the new index.
    st.segmentStart = static_cast<uint64_t>(Tell());
    if (!final) {
        ok = ok && WriteChunk(kRiff, kAvix, nullptr) && WriteReserve();
        return ok ? 0 : 5;
    }
    if (m_openDml) {
        for (int slot = 0; slot < 2; ++slot) {
            AviStream* s = m_streams[slot].get();
            if (!s)
                continue;
            s->index.wLongsPerEntry = 4;
            s->index.bIndexSubType = 0;
            s->index.bIndexType = 0;
            // Counted only now, after the last segment has been closed above and has added its own
            // entry to superEntries.
            s->index.nEntriesInUse = static_cast<uint32_t>(s->superEntries.size());
            s->index.dwChunkId = slot == 0 ? kVideoChunk : kAudioChunk;
        }
    }
    const uint64_t end = st.segmentStart;
    // Puts the records back to the first segment, so that the pass from offset 0 steps over the
    // right number of bytes and gathers the same index entries as when that segment was closed.
    st.moviBytes = st.firstSegmentMoviBytes;
    st.segmentStart = 0;
    // This flag makes WriteBody write the header again instead of skipping it, and keeps it from
    // adding the first segment to the super indexes a second time.
    m_finalRewrite = true;
    ok = Seek(true, 0) == 0 && WriteChunk(kRiff, kAvi, nullptr) && ok;
    m_finalRewrite = false;
    st.segmentStart = static_cast<uint64_t>(Tell());
    // Leave the position at the end of the file, where it was.
    ok = Seek(true, end) == 0 && ok;
    return ok ? 0 : 5;
}

// Writes at the current position. Empty input succeeds without a write, which is what lets a
// "JUNK" of size 0 or an empty text pass through WriteChunk.
bool RynFileAvi::WriteRecord(const std::vector<uint8_t>& bytes)
{
    return bytes.empty() || WriteBytes(const_cast<uint8_t*>(bytes.data()), bytes.size(), 0, false);
}

bool RynFileAvi::WriteZeros(uint64_t count)
{
    return WriteRecord(std::vector<uint8_t>(count, 0));
}

// Writes one chunk whose size is not known beforehand: the id and a size of 0, then the payload
// through WriteBody, then the true size over the 0. WriteBody calls back here for nested chunks,
// so inner sizes are settled before outer ones. On success the position is just past the chunk and
// its padding; on failure it is left wherever the write stopped.
bool RynFileAvi::WriteChunk(uint32_t id, uint32_t argument, AviStream* stream)
{
    const uint64_t start = static_cast<uint64_t>(Tell());
    std::vector<uint8_t> head;
    PutCode(head, id);
    Put32(head, 0);
    if (!WriteRecord(head))
        return false;
    // The type code of a "RIFF" or "LIST" lies inside the payload and counts in its size: an empty
    // list has size 4.
    const uint64_t payload = start + 8;
    if (id == kRiff || id == kList) {
        std::vector<uint8_t> type;
        PutCode(type, argument);
        if (!WriteRecord(type))
            return false;
    }
    if (!WriteBody(id, argument, stream, payload))
        return false;
    const uint64_t end = static_cast<uint64_t>(Tell());
    // Chunks start at even offsets, so an odd end means an odd payload. The padding byte is not
    // part of the chunk's own size, yet it counts in the size of the list around it.
    if ((end & 1) != 0 && !WriteZeros(1))
        return false;
    const uint64_t after = static_cast<uint64_t>(Tell());
    std::vector<uint8_t> size;
    Put32(size, static_cast<uint32_t>(end - payload));
    return Seek(true, start + 4) == 0 && WriteRecord(size) && Seek(true, after) == 0;
}

// Writes the payload of "ix00" or "ix01" for the segment that begins at segmentStart. It runs
// while the "movi" list is being closed, and its 24 bytes of header and 8 bytes per entry match
// the layout WriteReserve sets aside.
bool RynFileAvi::WriteStandardIndex(uint32_t id, uint64_t payloadStart)
{
    const AviFileState& st = *m_state;
    const std::vector<AviIndexEntry>& index = id == kIx00 ? st.videoIndex : st.audioIndex;
    // Entries are in file order: those of this segment form one run.
    auto first = std::lower_bound(index.begin(), index.end(), st.segmentStart,
                                  [](const AviIndexEntry& e, uint64_t p) { return e.position < p; });
    // The index chunk's own payload start serves as the upper bound, as the segment's data all
    // lies before it. In the final rewrite this keeps the chunks of later segments out of the
    // first segment's index.
    auto last = std::lower_bound(first, index.end(), payloadStart,
                                 [](const AviIndexEntry& e, uint64_t p) { return e.position < p; });
    std::vector<uint8_t> b;
    b.reserve(24 + 8 * static_cast<size_t>(last - first));
    Put16(b, 2);
    b.push_back(0);
    b.push_back(1);
    Put32(b, static_cast<uint32_t>(last - first));
    PutCode(b, id == kIx00 ? kVideoChunk : kAudioChunk);
    // Entry offsets are 32 bits and relative to this 64-bit base, so segments beyond 4 GiB are
    // still reachable.
    Put64(b, st.segmentStart);
    Put32(b, 0);
    for (auto e = first; e != last; ++e) {
        // Points at the data, past the 8-byte chunk header: a chunk at 7528 in a segment starting
        // at 0 is entered as 7536.
        Put32(b, static_cast<uint32_t>(e->position + 8 - st.segmentStart));
        // In a standard index bit 31 marks a frame that is not a key frame. Clearing it declares
        // each chunk as one that can be decoded by itself.
        Put32(b, e->size & 0x7FFFFFFFu);
    }
    return WriteRecord(b);
}

// Writes what lies between a chunk's size field and its padding. `argument` is the list type for
// "RIFF" and "LIST" and the byte count for "JUNK"; `stream` must be given for "strl", "strh",
// "strf" and "indx". Lists recurse through WriteChunk, while the leaves collect their bytes in `b`
// and write them in one go.
bool RynFileAvi::WriteBody(uint32_t id, uint32_t argument, AviStream* stream, uint64_t payloadStart)
{
    AviFileState& st = *m_state;
    std::vector<uint8_t> b;
    if (id == kRiff) {
        if (argument == kAvix)
            return WriteChunk(kList, kMovi, nullptr);
        // Closing the first segment while the file grows leaves its header
        // as the last commit of the index kept on the disk wrote it.
        if (!m_finalRewrite && st.moviPosition != 0) {
            // moviPosition is the first byte after the "movi" code, so the list's own header
            // starts 12 bytes earlier: "LIST", size and type.
            if (Seek(true, st.moviPosition - 12) != 0)
                return false;
        } else if (!WriteChunk(kList, kHdrl, nullptr) || (!st.info.empty() && !WriteChunk(kList, kInfo, nullptr)) ||
                   !WriteChunk(kList, kTdat, nullptr)) {
            return false;
        }
        // Only the "AVI " segment gets here, so "idx1" follows the first segment alone. It is
        // empty when the file is opened, and is left out then.
        return WriteChunk(kList, kMovi, nullptr) && (st.idx1.empty() || WriteChunk(kIdx1, 0, nullptr));
    }
    if (id == kList) {
        switch (argument) {
        case kHdrl:
            return WriteChunk(kAvih, 0, nullptr) && (!m_streams[0] || WriteChunk(kList, kStrl, m_streams[0].get())) &&
                   (!m_streams[1] || WriteChunk(kList, kStrl, m_streams[1].get())) &&
                   (m_openDml ? WriteChunk(kList, kOdml, nullptr) : WriteChunk(kJunk, kOdmlJunk, nullptr));
        // Whatever the formats leave free of the stream's reserve goes to the super index, and
        // "JUNK" fills the rest. An index of 3 entries takes 8 + 24 + 3 * 16 = 80 bytes and the
        // "JUNK" shrinks by the same 80, so what follows keeps its place. An index that outgrows
        // the reserve fails here instead of running into the next chunk.
        case kStrl: {
            if (!WriteChunk(kStrh, 0, stream) || !WriteChunk(kStrf, 0, stream))
                return false;
            const uint64_t afterFormat = static_cast<uint64_t>(Tell());
            if (m_openDml && stream->index.nEntriesInUse != 0 && !WriteChunk(kIndx, 0, stream))
                return false;
            const uint64_t used = static_cast<uint64_t>(Tell()) - afterFormat;
            return used <= kStreamReserve && WriteChunk(kJunk, static_cast<uint32_t>(kStreamReserve - used), nullptr);
        }
        case kOdml:
            return WriteChunk(kDmlh, 0, nullptr);
        case kTdat:
            return WriteChunk(kTcO, 0, nullptr) && WriteChunk(kTcA, 0, nullptr);
        case kInfo:
            // The texts must keep their lengths from open to close, because the rewrite puts this
            // list down again in front of data that cannot move.
            for (const AviInfoEntry& e : st.info) {
                if (!WriteChunk(e.tag, 0, nullptr))
                    return false;
            }
            return true;
        case kMovi: {
            // Offset of the first byte after the "movi" code; the places of the list's header, its
            // size field and the "idx1" base are all derived from it.
            st.moviPosition = payloadStart + 4;
            // The data chunks are in the file already: step over them.
            if (st.moviBytes != 0 && Seek(false, st.moviBytes) != 0)
                return false;
            // No standard index for a plain file that was never split, nor for a segment that
            // holds nothing but its reserve.
            if (!m_openDml || st.moviBytes <= ReserveBytes())
                return true;
            for (int slot = 0; slot < 2; ++slot) {
                AviStream* s = m_streams[slot].get();
                if (!s)
                    continue;
                const uint64_t at = static_cast<uint64_t>(Tell());
                if (!WriteChunk(slot == 0 ? kIx00 : kIx01, 0, nullptr))
                    return false;
                // One super-index entry per closed segment and stream. The offset is that of the
                // index chunk's header and the size includes that header.
                if (!m_finalRewrite) {
                    AviSuperIndexEntry entry;
                    entry.qwOffset = at;
                    entry.dwSize = static_cast<uint32_t>(static_cast<uint64_t>(Tell()) - at);
                    s->superEntries.push_back(entry);
                }
            }
            return true;
        }
        default:
            return true;
        }
    }
    switch (id) {
    case kAvih: {
        const AviFileState::MainHeader& m = st.main;
        for (uint32_t v : {m.dwMicroSecPerFrame, m.dwMaxBytesPerSec, m.dwPaddingGranularity, m.dwFlags,
                           m.dwTotalFrames, m.dwInitialFrames, m.dwStreams, m.dwSuggestedBufferSize, m.dwWidth,
                           m.dwHeight, m.dwReserved[0], m.dwReserved[1], m.dwReserved[2], m.dwReserved[3]})
            Put32(b, v);
        return WriteRecord(b);
    }
    case kStrh: {
        const AviStream::Header& h = stream->header;
        PutCode(b, h.fccType);
        PutCode(b, h.fccHandler);
        Put32(b, h.dwFlags);
        Put16(b, h.wPriority);
        Put16(b, h.wLanguage);
        for (uint32_t v : {h.dwInitialFrames, h.dwScale, h.dwRate, h.dwStart, h.dwLength, h.dwSuggestedBufferSize,
                           h.dwQuality, h.dwSampleSize})
            Put32(b, v);
        for (int16_t v : h.rcFrame)
            Put16(b, static_cast<uint16_t>(v));
        return WriteRecord(b);
    }
    case kStrf:
        if (stream->header.fccType == kVids) {
            const AviStream::VideoFormat& v = stream->video;
            Put32(b, v.biSize);
            Put32(b, static_cast<uint32_t>(v.biWidth));
            Put32(b, static_cast<uint32_t>(v.biHeight));
            Put16(b, v.biPlanes);
            Put16(b, v.biBitCount);
            PutCode(b, v.biCompression);
            for (uint32_t x : {v.biSizeImage, static_cast<uint32_t>(v.biXPelsPerMeter),
                               static_cast<uint32_t>(v.biYPelsPerMeter), v.biClrUsed, v.biClrImportant})
                Put32(b, x);
        } else {
            const AviStream::AudioFormat& a = stream->audio;
            Put16(b, a.wFormatTag);
            Put16(b, a.nChannels);
            Put32(b, a.nSamplesPerSec);
            Put32(b, a.nAvgBytesPerSec);
            Put16(b, a.nBlockAlign);
            Put16(b, a.wBitsPerSample);
        }
        return WriteRecord(b);
    case kIndx: {
        const AviStream::IndexHeader& h = stream->index;
        Put16(b, h.wLongsPerEntry);
        b.push_back(h.bIndexSubType);
        b.push_back(h.bIndexType);
        Put32(b, h.nEntriesInUse);
        PutCode(b, h.dwChunkId);
        for (int i = 0; i < 3; ++i)
            Put32(b, 0);
        for (const AviSuperIndexEntry& e : stream->superEntries) {
            Put64(b, e.qwOffset);
            Put32(b, e.dwSize);
            Put32(b, e.dwDuration);
        }
        return WriteRecord(b);
    }
    case kIx00:
    case kIx01:
        return WriteStandardIndex(id, payloadStart);
    case kIdx1: {
        // The base is the "movi" code itself. With moviPosition at 5000 it is 4996, so a first
        // chunk at 7528, behind a reserve of 2528 bytes, is entered as 2532.
        const uint64_t base = st.moviPosition - 4;
        b.reserve(16 * st.idx1.size());
        for (const AviFileState::OldIndexEntry& e : st.idx1) {
            PutCode(b, e.chunkId);
            Put32(b, e.flags);
            // Held as absolute positions; the file wants them from "movi".
            Put32(b, static_cast<uint32_t>(e.offset - base));
            Put32(b, e.size);
        }
        return WriteRecord(b);
    }
    case kDmlh:
        Put32(b, st.dmlhTotalFrames);
        // The frame count fills the first 4 bytes; the rest of the payload is zero.
        b.resize(kDmlhBytes, 0);
        return WriteRecord(b);
    case kTcO:
    case kTcA: {
        const std::string& text = id == kTcO ? st.startTimeCode : st.secondTimeCode;
        // Cut or padded to exactly 12 bytes, so a time code that changes after the file was opened
        // cannot change the header's size.
        b.assign(text.begin(), text.begin() + static_cast<long>(std::min(text.size(), kTimeCodeBytes)));
        b.resize(kTimeCodeBytes, 0);
        return WriteRecord(b);
    }
    case kJunk:
        return WriteZeros(argument);
    default:
        if (IsInfoText(id)) {
            for (const AviInfoEntry& e : st.info) {
                if (e.tag == id)
                    return WriteRecord(std::vector<uint8_t>(e.text.begin(), e.text.end()));
            }
        }
        return true;
    }
}

// Appends one frame as a "00dc" chunk and then updates the records the headers and indexes are
// later written from. Returns 0 on success, 3 if the file is not open for writing video, 4 if it
// is full and 5 if writing fails.
int RynFileAvi::WriteVideo(RynData* image)
{
    AviStream* video = m_streams[0].get();
    if (!m_state || !m_file.GetBool(RynDataFile::kWrite) || !video || video->header.fccType != kVids)
        return 3;
    // Has to come before the position is taken, since a split closes the segment and moves the end
    // of the file.
    const int status = SplitRiffSegment(false, false);
    if (status != 0)
        return status;
    int64_t size = 0, address = 0;
    image->QueryType64(RynDataVideoImage::kPixelBytes, &size);
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    // A picture without pixels is passed over: no chunk, no index entry, and the frame count stays
    // as it was.
    if (size <= 0 || address == 0)
        return 0;
    AviFileState& st = *m_state;
    // A caller may describe the pictures only once the file is open, or
    // only in the pictures (the viewer opens a capture's file before it
    // knows them): the header takes the description the first frame is
    // written under.
    if (st.main.dwTotalFrames == 0)
        DescribeWrittenVideo(image);
    const uint64_t position = static_cast<uint64_t>(Tell());
    const uint32_t bytes = static_cast<uint32_t>(size);
    std::vector<uint8_t> head;
    PutCode(head, kVideoChunk);
    Put32(head, bytes);
    const bool ok = WriteRecord(head) &&
                    WriteBytes(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), bytes, 0, false) &&
                    ((bytes & 1) == 0 || WriteZeros(1));
    if (!ok) {
        // Step back so the next chunk replaces the broken one: the "movi"
        // list must hold only whole chunks.
        Seek(true, position);
        return 5;
    }
    // The records change only from here on, once the chunk is whole. The third value is the
    // frame's number, taken before the count goes up.
    st.videoIndex.push_back({position, bytes, st.main.dwTotalFrames});
    ++st.main.dwTotalFrames;
    st.main.dwSuggestedBufferSize = std::max(st.main.dwSuggestedBufferSize, bytes);
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    const double perSecond = static_cast<double>(timeBase.GetFramesPerSecond()) * st.main.dwSuggestedBufferSize;
    // The bounds are checked before the cast, because converting a double outside the range of
    // uint32_t is undefined.
    const uint32_t maxBytes = perSecond >= 4294967295.0 ? 0xFFFFFFFFu
                              : perSecond > 0                ? static_cast<uint32_t>(perSecond)
                                                             : 0u;
    st.main.dwMaxBytesPerSec = std::max(st.main.dwMaxBytesPerSec, maxBytes);
    video->header.dwLength = st.main.dwTotalFrames;
    st.dmlhTotalFrames = st.main.dwTotalFrames;
    video->header.dwSuggestedBufferSize = st.main.dwSuggestedBufferSize;
    video->video.biSizeImage = st.main.dwSuggestedBufferSize;
    // The old index covers the first segment only, the one that starts at 0; its 32-bit offsets
    // could not reach far into the later ones.
    if (st.segmentStart == 0)
        st.idx1.push_back({kVideoChunk, kKeyFrame, static_cast<uint32_t>(position), bytes});
    // Must equal the bytes on the disk, as closing the segment steps over this many: a frame of 5
    // bytes adds 8 + 5 + 1 = 14.
    st.moviBytes += 8 + bytes + (bytes & 1);
    return 0;
}

// Queues a block, converted if need be, and writes the queue as one "01wb" chunk once
// kBlocksPerAudioChunk blocks are waiting. Blocks still queued at the end are written by
// CloseWrite.
int RynFileAvi::WriteAudio(RynData* block)
{
    if (!m_state || !m_file.GetBool(RynDataFile::kWrite) || !m_streams[1])
        return 3;
    auto copy = std::make_unique<RynDataBlip>();
    const int copied = copy->Copy(block, copy.get());
    if (copied != 0)
        return copied;
    // The stream holds little-endian samples, interleaved: a planar or
    // big-endian block is rearranged, not stored as if it were one.
    ZAVAudioBase given;
    if (copy->QueryTypeAudioBase(RynDataBlip::kAudioFormat, &given) == 0) {
        ZAVAudioBase stored(given);
        stored.SetInterleaved(1);
        stored.SetBigEndian(0);
        const int64_t size = copy->Get64(RynDataBlip::kSampleBytes), address = copy->Get64(RynDataBlip::kSampleAddress);
        const int64_t frameBytes = static_cast<int64_t>(given.GetChannels()) * given.GetBytesPerSample();
        if (stored != given && size > 0 && address != 0) {
            // Only whole sample frames can be rearranged; 16-bit stereo needs a multiple of 4
            // bytes.
            if (frameBytes <= 0 || size % frameBytes != 0)
                return 3;
            std::vector<uint8_t> rearranged(static_cast<size_t>(size));
            uint8_t* samples = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
            if (!RynAudioConv::Convert(given, samples, stored, rearranged.data(),
                                       static_cast<uint64_t>(size / frameBytes)))
                return 3;
            // Fits in place: only the layout and byte order differ between the two formats, so the
            // size is the same. The format is updated right after, to keep the block's description
            // true to its samples.
            memcpy(samples, rearranged.data(), rearranged.size());
            copy->SetTypeAudioBase(RynDataBlip::kAudioFormat, stored);
        }
    }
    m_state->audioQueue.push_back(std::move(copy));
    if (m_state->audioQueue.size() < kBlocksPerAudioChunk)
        return 0;
    // If the split fails the queue is kept, so its blocks are tried again with the next block or
    // at the close.
    const int status = SplitRiffSegment(false, false);
    if (status != 0)
        return status;
    return WriteAudioChunk();
}

// Joins the queued blocks into one chunk. It does not split by itself: WriteAudio does that first,
// and CloseWrite lets the closing split follow.
int RynFileAvi::WriteAudioChunk()
{
    AviStream* audio = m_streams[1].get();
    if (!m_state || !audio)
        return 3;
    AviFileState& st = *m_state;
    uint64_t total = 0;
    for (const auto& b : st.audioQueue)
        total += static_cast<uint64_t>(std::max<int64_t>(b->Get64(RynDataBlip::kSampleBytes), 0));
    if (total == 0)
        return 0;
    // The size must leave bit 31 clear, which the standard index masks off. The blocks are
    // dropped, as a queue that is too large would only fail again.
    if (total > 0x7FFFFFF0u) {
        st.audioQueue.clear();
        return 4;
    }
    const uint64_t position = static_cast<uint64_t>(Tell());
    const uint32_t bytes = static_cast<uint32_t>(total);
    std::vector<uint8_t> head;
    PutCode(head, kAudioChunk);
    Put32(head, bytes);
    bool ok = WriteRecord(head);
    for (const auto& b : st.audioQueue) {
        const int64_t size = b->Get64(RynDataBlip::kSampleBytes);
        const int64_t address = b->Get64(RynDataBlip::kSampleAddress);
        if (ok && size > 0 && address != 0)
            ok = WriteBytes(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), static_cast<uint64_t>(size), 0,
                            false);
    }
    ok = ok && ((bytes & 1) == 0 || WriteZeros(1));
    // Emptied whether or not the write succeeded, so the sound of a failed chunk is lost rather
    // than written late.
    st.audioQueue.clear();
    if (!ok) {
        Seek(true, position);
        return 5;
    }
    st.moviBytes += 8 + bytes + (bytes & 1);
    // The third value is where the chunk begins in the stream, in sample blocks, so it is taken
    // before dwLength grows.
    st.audioIndex.push_back({position, bytes, audio->header.dwLength});
    audio->header.dwSuggestedBufferSize = std::max(audio->header.dwSuggestedBufferSize, bytes);
    // A chunk of 4096 bytes with a block of 4 adds 1024 to the length.
    if (audio->audio.nBlockAlign != 0)
        audio->header.dwLength += bytes / audio->audio.nBlockAlign;
    if (st.segmentStart == 0)
        st.idx1.push_back({kAudioChunk, 0, static_cast<uint32_t>(position), bytes});
    return 0;
}

// Finishes the file in a fixed order: the remaining sound, the last segment with the final header,
// a sync, then the reserves turned to "JUNK" and a second sync. Without a state there is nothing
// to close and it returns 0.
int RynFileAvi::CloseWrite()
{
    if (!m_state)
        return 0;
    // The result is held back until the end, so lost sound does not keep the video from being
    // closed properly. A 3 only means that there is no audio stream and is not reported.
    const int audio = WriteAudioChunk();
    if (m_keeper)
        m_keeper->Abandon();
    // CommitIndex refuses to run without a snapshot, so an older one cannot be written over the
    // final header.
    m_snapshotTaken = false;
    const int split = SplitRiffSegment(false, true);
    if (split != 0)
        return split;
    // The final indexes name every chunk: once they are on the disk the
    // reserves become "JUNK", which every reader passes over.
    if (!SyncFile())
        return 5;
    std::vector<uint8_t> junk;
    PutCode(junk, kJunk);
    const uint64_t end = static_cast<uint64_t>(Tell());
    for (const Reserve& r : m_reserves) {
        // Only the 4-byte id is replaced. The size after it stays valid, so the chunk keeps its
        // length and the chunks behind it are still found.
        if (!WriteAt(r.position, junk) || (m_streams[1] && !WriteAt(r.position + 32 + 8 * m_reserveVideo, junk)))
            return 5;
    }
    if (Seek(true, end) != 0 || !SyncFile())
        return 5;
    return (audio == 4 || audio == 5) ? audio : 0;
}

// Both index chunks of a reserve with their headers: 274 video and 34 audio entries take 32 + 2192
// + 32 + 272 = 2528 bytes.
uint64_t RynFileAvi::ReserveBytes() const
{
    return 32 + 8 * uint64_t(m_reserveVideo) + (m_streams[1] ? 32 + 8 * uint64_t(m_reserveAudio) : 0);
}

// Writes the empty indexes that SnapshotIndex and CommitIndex later fill in place. Runs right
// after a segment is opened, with the position at the first byte after "movi".
bool RynFileAvi::WriteReserve()
{
    // At the segment's first data chunk: a standard index per stream with
    // no entry in use, its entries' room zero.
    AviFileState& st = *m_state;
    const uint64_t at = static_cast<uint64_t>(Tell());
    std::vector<uint8_t> b;
    for (int slot = 0; slot < 2; ++slot) {
        if (!m_streams[slot])
            continue;
        const uint32_t entries = slot == 0 ? m_reserveVideo : m_reserveAudio;
        PutCode(b, slot == 0 ? kIx00 : kIx01);
        Put32(b, 24 + 8 * entries);
        Put16(b, 2);
        b.push_back(0);
        b.push_back(1);
        Put32(b, 0);
        PutCode(b, slot == 0 ? kVideoChunk : kAudioChunk);
        Put64(b, st.segmentStart);
        Put32(b, 0);
        b.resize(b.size() + 8 * size_t(entries), 0);
    }
    if (!WriteRecord(b))
        return false;
    // The reserve lies inside the "movi" list, so it counts among the bytes to step over at the
    // close.
    st.moviBytes += static_cast<uint32_t>(b.size());
    // The sizes of the two indexes at this moment mark where the segment's own entries begin; the
    // zeros say that none of them has been written into the reserve yet.
    m_reserves.push_back({at, st.videoIndex.size(), st.audioIndex.size(), 0, 0});
    return true;
}

// Compares the chunks added since the segment was opened with the entries there is room for. One
// full stream is enough to call for a split.
bool RynFileAvi::ReserveFull() const
{
    if (m_reserves.empty() || !m_state)
        return false;
    const Reserve& r = m_reserves.back();
    return m_state->videoIndex.size() - r.videoFirst >= m_reserveVideo ||
           m_state->audioIndex.size() - r.audioFirst >= m_reserveAudio;
}

bool RynFileAvi::WriteAt(uint64_t position, const std::vector<uint8_t>& bytes)
{
    return Seek(true, position) == 0 && WriteRecord(bytes);
}

bool RynFileAvi::SyncFile() { return !m_keeper || m_keeper->SyncNow(); }

// First half of keeping the index on the disk: copies the records the header is made from and
// writes the new index entries into the reserve, leaving their count alone. CommitIndex then makes
// them count. The position is put back to the end, so writing goes on as before.
bool RynFileAvi::SnapshotIndex()
{
    if (!m_state || m_reserves.empty())
        return false;
    if (auto* direct = dynamic_cast<RynIoFileUnbuffered*>(GetLib(1)); direct && !direct->WriteBack())
        return false;
    AviFileState& st = *m_state;
    Reserve& r = m_reserves.back();
    const uint64_t end = static_cast<uint64_t>(Tell());
    Snapshot& n = m_snapshot;
    n.reserve = m_reserves.size() - 1;
    // Capped at the room in the reserve, so entries can never run over the audio index or the
    // first data chunk behind it.
    n.video = static_cast<uint32_t>(std::min<size_t>(st.videoIndex.size() - r.videoFirst, m_reserveVideo));
    n.audio = static_cast<uint32_t>(std::min<size_t>(st.audioIndex.size() - r.audioFirst, m_reserveAudio));
    n.end = end;
    n.segmentStart = st.segmentStart;
    n.moviPosition = st.moviPosition;
    n.main = st.main;
    n.dmlhTotalFrames = st.dmlhTotalFrames;
    for (int slot = 0; slot < 2; ++slot) {
        if (m_streams[slot]) {
            n.headers[slot] = m_streams[slot]->header;
            n.superEntries[slot] = m_streams[slot]->superEntries.size();
        }
    }
    if (m_streams[0])
        n.videoFormat = m_streams[0]->video;
    // The entries of the chunks written since the last snapshot, past the
    // count the reserve declares: no reader looks at them yet.
    bool ok = true;
    for (int slot = 0; slot < 2 && ok; ++slot) {
        if (!m_streams[slot])
            continue;
        const std::vector<AviIndexEntry>& index = slot == 0 ? st.videoIndex : st.audioIndex;
        const size_t first = slot == 0 ? r.videoFirst : r.audioFirst;
        uint32_t& written = slot == 0 ? r.videoWritten : r.audioWritten;
        const uint32_t upTo = slot == 0 ? n.video : n.audio;
        if (written >= upTo)
            continue;
        std::vector<uint8_t> b;
        for (uint32_t i = written; i < upTo; ++i) {
            const AviIndexEntry& e = index[first + i];
            Put32(b, static_cast<uint32_t>(e.position + 8 - st.segmentStart));
            Put32(b, e.size & 0x7FFFFFFFu);
        }
        // The first entry follows 32 bytes of header; the audio entries lie behind both headers
        // and the whole video room, hence 64 plus 8 for each video entry.
        const uint64_t entries = slot == 0 ? r.position + 32 : r.position + 64 + 8 * uint64_t(m_reserveVideo);
        ok = WriteAt(entries + 8 * uint64_t(written), b);
        // Advanced only after a successful write, so the next snapshot writes failed entries
        // again.
        if (ok)
            written = upTo;
    }
    ok = Seek(true, end) == 0 && ok;
    m_snapshotTaken = ok;
    return ok;
}

// Second half: publishes the last snapshot by writing the counts into the reserve, the segment's
// sizes, and a first header that names the reserve as an index. Each snapshot is used once. Chunks
// written since it was taken are not counted, as their entries may not be in the reserve yet.
bool RynFileAvi::CommitIndex()
{
    if (!m_snapshotTaken || !m_state)
        return false;
    m_snapshotTaken = false;
    AviFileState& st = *m_state;
    const Snapshot& n = m_snapshot;
    const Reserve& r = m_reserves[n.reserve];
    const uint64_t end = static_cast<uint64_t>(Tell());
    const uint64_t audioReserve = r.position + 32 + 8 * uint64_t(m_reserveVideo);
    std::vector<uint8_t> count;
    Put32(count, n.video);
    // The count sits 12 bytes into the index chunk: 8 of header, then 4 for the entry size and the
    // two type bytes.
    bool ok = WriteAt(r.position + 12, count);
    if (m_streams[1]) {
        count.clear();
        Put32(count, n.audio);
        ok = ok && WriteAt(audioReserve + 12, count);
    }
    // The sizes of a segment a split has closed since are final already.
    if (n.reserve + 1 == m_reserves.size()) {
        std::vector<uint8_t> riff, movi;
        Put32(riff, static_cast<uint32_t>(n.end - n.segmentStart - 8));
        // The list's size field is 8 bytes before moviPosition and counts from the "movi" code:
        // with moviPosition at 5000 and the end at 9000, 4004 is written at 4992.
        Put32(movi, static_cast<uint32_t>(n.end - (n.moviPosition - 4)));
        ok = ok && WriteAt(n.segmentStart + 4, riff) && WriteAt(n.moviPosition - 8, movi);
    }
    // The first header as an OpenDML file's, with the totals of the
    // snapshot; the records the writer goes on with are put back after.
    const AviFileState::MainHeader main = st.main;
    const uint32_t dmlh = st.dmlhTotalFrames;
    const uint8_t openDml = m_openDml;
    AviStream saved[2];
    st.main = n.main;
    st.dmlhTotalFrames = n.dmlhTotalFrames;
    // Needed even when the file has not been split, since "indx" and "odml" are written only under
    // this flag. The old value is put back below, so a short file can still end as a plain one.
    m_openDml = 1;
    for (int slot = 0; slot < 2; ++slot) {
        AviStream* s = m_streams[slot].get();
        if (!s)
            continue;
        saved[slot].header = s->header;
        saved[slot].video = s->video;
        saved[slot].index = s->index;
        saved[slot].superEntries.swap(s->superEntries);
        s->header = n.headers[slot];
        if (slot == 0)
            s->video = n.videoFormat;
        // Only the segments closed at the time of the snapshot, with the reserve standing in for
        // the one then open. If that segment has been closed since, its real entry is left out
        // here and does not appear twice.
        s->superEntries.assign(saved[slot].superEntries.begin(),
                               saved[slot].superEntries.begin() + static_cast<long>(n.superEntries[slot]));
        AviSuperIndexEntry reserve;
        reserve.qwOffset = slot == 0 ? r.position : audioReserve;
        reserve.dwSize = 32 + 8 * (slot == 0 ? m_reserveVideo : m_reserveAudio);
        s->superEntries.push_back(reserve);
        s->index.wLongsPerEntry = 4;
        s->index.bIndexSubType = 0;
        s->index.bIndexType = 0;
        s->index.nEntriesInUse = static_cast<uint32_t>(s->superEntries.size());
        s->index.dwChunkId = slot == 0 ? kVideoChunk : kAudioChunk;
    }
    // The header list starts right after "RIFF", its size and "AVI ", 12 bytes in. It is attempted
    // even after an earlier failure, and no path returns before the records below are restored.
    ok = Seek(true, 12) == 0 && WriteChunk(kList, kHdrl, nullptr) && ok;
    st.main = main;
    st.dmlhTotalFrames = dmlh;
    m_openDml = openDml;
    for (int slot = 0; slot < 2; ++slot) {
        AviStream* s = m_streams[slot].get();
        if (!s)
            continue;
        s->header = saved[slot].header;
        s->video = saved[slot].video;
        s->index = saved[slot].index;
        // Swapping brings back the complete list, including entries added after the snapshot.
        s->superEntries.swap(saved[slot].superEntries);
    }
    return Seek(true, end) == 0 && ok;
}
