// The reading side of the movie module: the atom walk into the track
// records and the media description built from them. Every count and size
// read from the file is checked against the bytes the atom (and the file)
// really hold before anything is allocated, so a damaged file yields fewer
// tracks, never a fault or a huge allocation.
#include "media/core/data/RynDataMedia.h"
#include "media/formats/movie/RynFileMov.h"

#include "media/core/data/RynMetadata.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVVideoFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Opens a movie file for reading by walking its atom tree into the movie and track records, then
// deriving the media description from them. OpenRead drives the walk: ParseAtom frames one atom,
// ReadBody picks its reader by type, and ReadContainer calls ParseAtom again for the children.
// They share the file position, which ParseAtom moves to the atom's end wherever the body stopped.
// A false from a reader ends the whole walk, but the records filled so far stay. The Describe
// methods run afterwards, since they need the finished tables.
constexpr uint64_t kNoEnd = (uint64_t(1) << 62) - 1;   // an 'mdat' of size 0 runs beyond any file

// Each byte is widened to uint32_t before the shift; as a plain int, a first byte of 0x80 or more
// would reach the sign bit. The bytes 00 00 01 02 give 258.
uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint64_t Be64(const uint8_t* p) { return (uint64_t(Be32(p)) << 32) | Be32(p + 4); }

// Stands in for mov::Code where the name comes from a list: a bare pointer lacks the array length
// that mov::Code needs. The uint8_t casts stop a signed char from spreading its sign over the
// higher bytes. "trak" gives 0x7472616B.
uint32_t CodeOf(const char* s)
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

bool IsOneOf(uint32_t type, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (type == CodeOf(n))
            return true;
    }
    return false;
}

// Track-level atoms that fail their container's walk when met outside a track.
bool NeedsTrack(uint32_t type)
{
    return IsOneOf(type, {"tkhd", "mdhd", "vmhd", "elst", "stsd", "stts", "stss", "stsc", "stco", "co64", "prfl"});
}

} // namespace

// An empty read succeeds without touching the file, so empty tables and names need no special
// case. The last argument of ReadBytes is 0 for plain bytes, which the table readers decode with
// Be32 and Be64, and the base-2 logarithm of the width for the integers below.
bool RynFileMov::ReadRaw(void* buffer, uint64_t size) { return size == 0 || ReadBytes(buffer, size, 0); }
bool RynFileMov::ReadU8(uint8_t* v) { return ReadBytes(v, 1, 0); }
bool RynFileMov::ReadU16(uint16_t* v) { return ReadBytes(v, 2, 1); }
bool RynFileMov::ReadU32(uint32_t* v) { return ReadBytes(v, 4, 2); }
bool RynFileMov::ReadU64(uint64_t* v) { return ReadBytes(v, 8, 3); }

// An atom may claim to end past the file, so the nearer of the two ends counts, and a position
// beyond it gives 0 instead of wrapping. With end 5000, a file of 3000 bytes and position 2900,
// the answer is 100.
uint64_t RynFileMov::Remaining(uint64_t end)
{
    const uint64_t here = static_cast<uint64_t>(Tell());
    const uint64_t limit = std::min(end, m_fileSize);
    return limit > here ? limit - here : 0;
}

// Leaves the entries in file order for the caller to decode. Dividing what is left, rather than
// multiplying the count, keeps a huge count from overflowing the test: with 100 bytes left and
// 12-byte entries, at most 8 are accepted.
bool RynFileMov::ReadTable(uint64_t end, uint64_t count, uint64_t entryBytes, std::vector<uint8_t>* bytes)
{
    // A count that the atom cannot hold is damage, not a reason to allocate.
    if (entryBytes == 0 || count > Remaining(end) / entryBytes)
        return false;
    bytes->resize(count * entryBytes);
    return ReadRaw(bytes->data(), bytes->size());
}

bool RynFileMov::ReadPascal(std::string* text, uint64_t end)
{
    uint8_t n = 0;
    if (!ReadU8(&n) || n > Remaining(end))
        return false;
    char buf[256];
    if (!ReadRaw(buf, n))
        return false;
    text->assign(buf, n);
    return true;
}

bool RynFileMov::ReadAtomHeader(uint32_t* type, uint64_t* size)
{
    uint32_t size32 = 0;
    if (!ReadU32(&size32) || !ReadU32(type))
        return false;
    *size = size32;
    // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes the
    // header 16 bytes instead of 8. A size of 0 is handed on for ParseAtom to judge.
    if (size32 == 1)
        return ReadU64(size);
    return true;
}

// Answers 0 even if the walk ended early or found no track; 5 is kept for the two cases refused
// below. The flags are set again because the same object can be opened more than once.
int RynFileMov::OpenRead()
{
    m_read = true;
    m_fragmented = false;
    m_directOff = false;
    const int64_t fileSize = GetFileSize();
    m_fileSize = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
    if (Seek(true, 0) == 0) {
        // Runs until an atom fails, which is also how the end of the file shows: no header can be
        // read there.
        while (ParseAtom(0, nullptr, 0)) {
        }
    }
    // A fragmented movie keeps its samples in fragments the sample tables
    // do not list: read as a plain movie it would be empty or cut short.
    if (m_fragmented) {
        Log("fragmented movie (movie fragments, 'moof'): not supported; file not opened");
        return 5;
    }
    if (MovTrackRecord* video = FindTrack(0, mov::Code("vide"))) {
        // This must run before the check below: afterwards chunkOffsets holds one offset per
        // frame, so its entry 0 and SampleSize(0) belong to the same frame.
        BuildVideoIndex(video);
        // A file that holds none of the frames its index names (cut short
        // before its first frame, as a capture whose close failed leaves
        // one) is refused, never shown with frames it cannot give. A file
        // cut within its frames opens with those it holds; a frame past its
        // end fails as it is read.
        const uint64_t frames = std::min<uint64_t>(video->SampleCount(), video->chunkOffsets.size());
        if (frames > 0) {
            const uint64_t at = video->chunkOffsets[0];
            // The first test keeps the subtraction in the second from wrapping. In a file of 1000
            // bytes, a first frame of 200 bytes at 900 has only 100 left, so the file is refused.
            if (at > m_fileSize || m_fileSize - at < video->SampleSize(0)) {
                Log("the index names %llu frames, the first past the end of the file (%llu bytes): the file is cut "
                    "short; not opened",
                    static_cast<unsigned long long>(frames), static_cast<unsigned long long>(m_fileSize));
                return 5;
            }
        }
        DescribeVideo(video);
    }
    DescribeSound();
    DescribeTimecode();
    DescribeMetadata();
    if (CountTracks(mov::Code("clcp")) > 0)
        m_media.SetType64(RynDataMedia::kHasCaptions, 1);
    return 0;
}

// On success the position is at the atom's end. False means stop, because the header, the size,
// the body or the final seek failed or the track table is full, and the callers pass it on up to
// OpenRead.
bool RynFileMov::ParseAtom(int depth, MovTrackRecord* track, uint32_t parentType)
{
    const uint64_t start = static_cast<uint64_t>(Tell());
    uint32_t type = 0;
    uint64_t size = 0;
    if (!ReadAtomHeader(&type, &size))
        return false;
    // ReadBody stores a new track without looking at the limit, so a 33rd 'trak' has to be stopped
    // here. It ends the walk, and the 32 tracks found so far are kept.
    if (type == mov::Code("trak") && m_trackCount >= kMaxTracks)
        return false;
    const uint64_t header = static_cast<uint64_t>(Tell()) - start;
    uint64_t end = 0;
    // Only 'mdat' may leave its size at 0, meaning that it runs to the end of the file. For other
    // types 0 falls to the next test and fails.
    if (size == 0 && type == mov::Code("mdat")) {
        end = kNoEnd;
    } else if (size < header) {
        return false;   // would stand still or run backwards
    } else {
        // Clamping keeps start + size from wrapping for a 64-bit size near the maximum, which
        // would give an end before the start.
        end = (size > kNoEnd - start) ? kNoEnd : start + size;
    }
    bool ok = true;
    // Deeper atoms are stepped over by the seek at the end, not failed, so the rest of the tree is
    // still read.
    if (depth <= kMaxDepth) {
        bool early = false;
        ok = ReadBody(track, type, parentType, end, depth, &early);
        if (early)
            return false;
    }
    if (!ok)
        return false;
    // Readers may stop short of the end or, in a damaged atom, run past it; this seek finds the
    // next header either way, and it is what skips a type ReadBody does not know.
    return Seek(true, end) == 0;
}

bool RynFileMov::ReadContainer(MovTrackRecord* track, uint32_t type, uint64_t end, int depth)
{
    for (;;) {
        const uint64_t here = static_cast<uint64_t>(Tell());
        if (here >= end)
            return true;
        if (!ParseAtom(depth + 1, track, type))
            return false;
        // A child that did not move the position forward would be read again without end.
        if (static_cast<uint64_t>(Tell()) <= here)
            return false;
    }
}

// The order of the tests matters. Track-only types are turned away before anything uses the track,
// types that may stand outside a track come next and cope with a null one, and the plain field
// readers follow the null check further down.
bool RynFileMov::ReadBody(MovTrackRecord* track, uint32_t type, uint32_t parentType, uint64_t end, int depth,
                          bool* early)
{
    if (type == mov::Code("moof") || type == mov::Code("mvex")) {
        m_fragmented = true;
        return true;
    }
    if (type == mov::Code("trak")) {
        auto* t = new MovTrackRecord;
        // The record enters the table before its contents are read, so a track cut short by damage
        // is still seen by the Describe methods and still freed by ReleaseRecords.
        m_tracks[m_trackCount++] = t;
        return ReadContainer(t, type, end, depth);
    }
    // In 'gmhd' a 'tmcd' wraps 'tcmi' and is walked like the others. In 'tref' the same code holds
    // track numbers, which would be misread as atom headers.
    if (IsOneOf(type, {"moov", "mdia", "minf", "dinf", "stbl", "edts", "tref", "gmhd", "meta", "tapt", "wave"}) ||
        (type == mov::Code("tmcd") && parentType == mov::Code("gmhd")))
        return ReadContainer(track, type, end, depth);
    if (!track && NeedsTrack(type)) {
        *early = true;
        return false;
    }
    if (type == mov::Code("mvhd"))
        return ReadMovieHeader();
    if (type == mov::Code("hdlr"))
        return ReadHandler(track, parentType, early);
    if (type == mov::Code("keys"))
        return ReadKeys(track, end);
    if (type == mov::Code("ilst"))
        return ReadItemList(track, end);
    if (type == mov::Code("frma") && track)
        return ReadU32(&track->wrappedFormat);
    if (type == mov::Code("enda") && track) {
        uint16_t v = 0;
        if (!ReadU16(&v))
            return false;
        // Stored as 2 for little-endian and 1 for big-endian, so that the record's initial 0 can
        // still say that no 'enda' was found.
        track->endianness = v != 0 ? 2 : 1;
        return true;
    }
    if (type == mov::Code("dref")) {
        uint32_t vf = 0, count = 0;
        if (!ReadU32(&vf) || !ReadU32(&count))
            return false;
        if (count > Remaining(end) / 8)
            return false;
        for (uint32_t i = 0; i < count && static_cast<uint64_t>(Tell()) < end; ++i) {
            if (!ParseAtom(depth + 1, track, type))
                return false;
        }
        return true;
    }
    if (!track)
        return true;   // other track-level atoms mean nothing outside a track
    MovTrackRecord* t = track;
    if (type == mov::Code("tkhd"))
        return ReadTrackHeader(t);
    if (type == mov::Code("mdhd"))
        return ReadMediaHeader(t);
    if (type == mov::Code("vmhd"))
        return ReadU32(&t->vmhdVersionFlags) && ReadU16(&t->vmhdGraphicsMode) && ReadU16(&t->vmhdOpcolor[0]) &&
               ReadU16(&t->vmhdOpcolor[1]) && ReadU16(&t->vmhdOpcolor[2]);
    if (type == mov::Code("gmin"))
        return ReadU32(&t->gminVersionFlags) && ReadU16(&t->gminGraphicsMode) && ReadU16(&t->gminOpcolor[0]) &&
               ReadU16(&t->gminOpcolor[1]) && ReadU16(&t->gminOpcolor[2]) && ReadU16(&t->gminBalance) &&
               ReadU16(&t->gminReserved);
    if (type == mov::Code("tcmi")) {
        return ReadU32(&t->tcmiVersionFlags) && ReadU16(&t->textFont) && ReadU16(&t->textFace) &&
               ReadU16(&t->textSize) && ReadU16(&t->tcmiReserved) && ReadU16(&t->textColor[0]) &&
               ReadU16(&t->textColor[1]) && ReadU16(&t->textColor[2]) && ReadU16(&t->backgroundColor[0]) &&
               ReadU16(&t->backgroundColor[1]) && ReadU16(&t->backgroundColor[2]) && ReadPascal(&t->fontName, end);
    }
    if (parentType == mov::Code("tapt") && IsOneOf(type, {"clef", "prof", "enof"})) {
        MovAperture& a = type == mov::Code("clef")   ? t->cleanAperture
                         : type == mov::Code("prof") ? t->productionAperture
                                                     : t->encodedPixels;
        return ReadU32(&a.versionFlags) && ReadU32(&a.width) && ReadU32(&a.height);
    }
    if (type == mov::Code("load")) {
        uint32_t v[4];
        return ReadRaw(v, sizeof v);
    }
    if (type == mov::Code("stsd"))
        return ReadSampleDescription(t, end, depth);
    if (IsOneOf(type, {"elst", "stts", "stss", "stsc", "stsz", "stco", "co64", "prfl"}))
        return ReadSampleTable(t, type, end);
    return true;
}

bool RynFileMov::ReadMovieHeader()
{
    MovMovieRecord& m = *m_movie;
    if (!ReadU32(&m.versionFlags))
        return false;
    // The top byte is the version. Version 1 stores both dates and the duration in 64 bits,
    // version 0 in 32, which go through locals to reach the 64-bit fields. The time scale has 32
    // bits in both.
    const bool v1 = (m.versionFlags & 0x01000000) != 0;
    uint32_t c32 = 0, m32 = 0, d32 = 0;
    if (v1) {
        if (!ReadU64(&m.creationTime) || !ReadU64(&m.modificationTime) || !ReadU32(&m.timeScale) ||
            !ReadU64(&m.duration))
            return false;
    } else {
        if (!ReadU32(&c32) || !ReadU32(&m32) || !ReadU32(&m.timeScale) || !ReadU32(&d32))
            return false;
        m.creationTime = c32;
        m.modificationTime = m32;
        m.duration = d32;
    }
    return ReadU32(&m.preferredRate) && ReadU16(&m.preferredVolume) && ReadRaw(m.reserved, 10) &&
           ReadRaw(m.matrix, 36) && ReadU32(&m.previewTime) && ReadU32(&m.previewDuration) &&
           ReadU32(&m.posterTime) && ReadU32(&m.selectionTime) && ReadU32(&m.selectionDuration) &&
           ReadU32(&m.currentTime) && ReadU32(&m.nextTrackId);
}

bool RynFileMov::ReadTrackHeader(MovTrackRecord* t)
{
    if (!ReadU32(&t->tkhdVersionFlags))
        return false;
    const bool v1 = (t->tkhdVersionFlags & 0x01000000) != 0;
    uint32_t c32 = 0, m32 = 0, d32 = 0;
    if (v1) {
        if (!ReadU64(&t->tkhdCreationTime) || !ReadU64(&t->tkhdModificationTime) || !ReadU32(&t->trackId) ||
            !ReadU32(&t->tkhdReserved1) || !ReadU64(&t->tkhdDuration))
            return false;
    } else {
        if (!ReadU32(&c32) || !ReadU32(&m32) || !ReadU32(&t->trackId) || !ReadU32(&t->tkhdReserved1) ||
            !ReadU32(&d32))
            return false;
        t->tkhdCreationTime = c32;
        t->tkhdModificationTime = m32;
        t->tkhdDuration = d32;
    }
    return ReadRaw(t->tkhdReserved2, 8) && ReadU16(&t->layer) && ReadU16(&t->alternateGroup) &&
           ReadU16(&t->volume) && ReadU16(&t->tkhdReserved3) && ReadRaw(t->matrix, 36) && ReadU32(&t->width) &&
           ReadU32(&t->height);
}

bool RynFileMov::ReadMediaHeader(MovTrackRecord* t)
{
    if (!ReadU32(&t->mdhdVersionFlags))
        return false;
    const bool v1 = (t->mdhdVersionFlags & 0x01000000) != 0;
    if (v1) {
        if (!ReadU64(&t->mdhdCreationTime) || !ReadU64(&t->mdhdModificationTime) || !ReadU32(&t->mediaTimeScale) ||
            !ReadU64(&t->mediaDuration))
            return false;
    } else {
        uint32_t c32 = 0, m32 = 0, d32 = 0;
        if (!ReadU32(&c32) || !ReadU32(&m32) || !ReadU32(&t->mediaTimeScale) || !ReadU32(&d32))
            return false;
        t->mdhdCreationTime = c32;
        t->mdhdModificationTime = m32;
        t->mediaDuration = d32;
    }
    return ReadU16(&t->language) && ReadU16(&t->quality);
}

bool RynFileMov::ReadHandler(MovTrackRecord* t, uint32_t, bool* early)
{
    uint32_t vf = 0, component = 0, subtype = 0;
    if (!ReadU32(&vf) || !ReadU32(&component) || !ReadU32(&subtype))
        return false;
    // A handler of component type 'mhlr' describes the track's media. Other nonzero types, such as
    // the 'dhlr' under 'minf', have no effect, since they would overwrite the type that
    // ReadSampleDescription and FindTrack go by.
    if (component == mov::Code("mhlr")) {
        if (!t) {
            *early = true;
            return false;
        }
        t->hdlrVersionFlags = vf;
        t->componentType = component;
        t->handlerType = subtype;
    } else if (component == 0 && subtype != mov::Code("mdta") && t) {
        // Files of the ISO family leave the component type at 0. The 'mdta' handler of a metadata
        // atom is left out because it says nothing about the media of the track around it.
        t->hdlrVersionFlags = vf;
        t->componentType = 0;
        t->handlerType = subtype;
    }
    return true;
}

bool RynFileMov::ReadSampleTable(MovTrackRecord* t, uint32_t type, uint64_t end)
{
    uint32_t vf = 0, first = 0;
    if (!ReadU32(&vf))
        return false;
    std::vector<uint8_t> b;
    if (type == mov::Code("stsz")) {
        uint32_t uniform = 0, count = 0;
        if (!ReadU32(&uniform) || !ReadU32(&count))
            return false;
        t->stszVersionFlags = vf;
        t->uniformSize = uniform;
        t->sampleSizes.clear();
        if (uniform != 0) {
            // The one entry is a count, not a size. SampleSize does not reach it, because it
            // answers with the uniform size first.
            t->sampleSizes.push_back(count);
            return true;
        }
        if (!ReadTable(end, count, 4, &b))
            return false;
        t->sampleSizes.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            t->sampleSizes[i] = Be32(&b[4 * i]);
        return true;
    }
    if (!ReadU32(&first))
        return false;
    const uint32_t count = first;
    if (type == mov::Code("elst")) {
        const bool v1 = (vf & 0x01000000) != 0;
        // Version 1 has two 64-bit times and a 32-bit rate, 8 + 8 + 4 bytes; version 0 has three
        // 32-bit values. The rate therefore starts at byte 16 or 8.
        const uint64_t each = v1 ? 20 : 12;
        if (!ReadTable(end, count, each, &b))
            return false;
        t->elstVersionFlags = vf;
        t->edits.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = &b[each * i];
            MovEditEntry& e = t->edits[i];
            e.trackDuration = v1 ? Be64(p) : Be32(p);
            e.mediaTime = v1 ? Be64(p + 8) : Be32(p + 4);
            e.mediaRate = Be32(p + (v1 ? 16 : 8));
        }
    } else if (type == mov::Code("stts")) {
        if (!ReadTable(end, count, 8, &b))
            return false;
        t->sttsVersionFlags = vf;
        t->timeToSample.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            t->timeToSample[i] = {Be32(&b[8 * i]), Be32(&b[8 * i + 4])};
    } else if (type == mov::Code("stss")) {
        if (!ReadTable(end, count, 4, &b))
            return false;
        t->stssVersionFlags = vf;
        t->syncSamples.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            t->syncSamples[i] = Be32(&b[4 * i]);
    } else if (type == mov::Code("stsc")) {
        if (!ReadTable(end, count, 12, &b))
            return false;
        t->stscVersionFlags = vf;
        t->sampleToChunk.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            t->sampleToChunk[i] = {Be32(&b[12 * i]), Be32(&b[12 * i + 4]), Be32(&b[12 * i + 8])};
    } else if (type == mov::Code("stco") || type == mov::Code("co64")) {
        const bool wide = type == mov::Code("co64");
        if (!ReadTable(end, count, wide ? 8 : 4, &b))
            return false;
        t->chunkOffsetVersionFlags = vf;
        t->chunkOffsets.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            t->chunkOffsets[i] = wide ? Be64(&b[8 * i]) : Be32(&b[4 * i]);
    } else if (type == mov::Code("prfl")) {
        if (!ReadTable(end, count, 16, &b))
            return false;
        t->prflVersionFlags = vf;
        t->profile.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = &b[16 * i];
            t->profile[i] = {Be32(p), Be32(p + 4), Be32(p + 8), Be32(p + 12)};
        }
    }
    return true;
}

// The handler type picks the entry reader, so it must have been read before this atom; without it
// only the entry's header fields are kept. Later entries write over the fields of earlier ones,
// except time-code descriptions, which add up in a list.
bool RynFileMov::ReadSampleDescription(MovTrackRecord* t, uint64_t end, int depth)
{
    uint32_t count = 0;
    if (!ReadU32(&t->stsdVersionFlags) || !ReadU32(&count))
        return false;
    if (count > Remaining(end) / 16)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entryStart = static_cast<uint64_t>(Tell());
        uint32_t entrySize = 0, format = 0;
        uint16_t dataRef = 0;
        uint8_t reserved[6];
        if (!ReadU32(&entrySize) || !ReadU32(&format) || !ReadRaw(reserved, 6) || !ReadU16(&dataRef))
            return false;
        // An entry smaller than its own header, or larger than its atom, is damage.
        if (entrySize < 16 || entrySize > end - entryStart)
            return false;
        const uint64_t entryEnd = entryStart + entrySize;
        t->dataFormat = format;
        memcpy(t->sdReserved, reserved, 6);
        t->dataReferenceIndex = dataRef;
        bool ok = true;
        if (t->handlerType == mov::Code("vide"))
            ok = ReadVideoEntry(t, entryStart, entryEnd, entrySize, format, dataRef);
        else if (t->handlerType == mov::Code("soun"))
            ok = ReadSoundEntry(t, entryEnd, depth);
        else if (t->handlerType == mov::Code("tmcd"))
            ok = ReadTimecodeEntry(t, entryEnd, depth);
        if (!ok || Seek(true, entryEnd) != 0)
            return false;
    }
    return true;
}

bool RynFileMov::ReadVideoEntry(MovTrackRecord* t, uint64_t entryStart, uint64_t entryEnd, uint32_t entrySize,
                                uint32_t format, uint16_t dataRef)
{
    if (!ReadU16(&t->sdVersion) || !ReadU16(&t->sdRevision) || !ReadU32(&t->vendor) ||
        !ReadU32(&t->temporalQuality) || !ReadU32(&t->spatialQuality) || !ReadU16(&t->sdWidth) ||
        !ReadU16(&t->sdHeight) || !ReadU32(&t->horizontalResolution) || !ReadU32(&t->verticalResolution) ||
        !ReadU32(&t->dataSize) || !ReadU16(&t->frameCount) || !ReadRaw(t->compressorName, 32) ||
        !ReadU16(&t->depth) || !ReadU16(&t->colorTableId))
        return false;
    // The whole entry again, its fixed fields in host order, as a codec
    // takes an image description.
    if (entryEnd > m_fileSize)
        return false;
    // entrySize has been checked against the atom alone, and the atom may claim more than the file
    // holds; the test above keeps that from sizing this buffer.
    std::vector<uint8_t>& raw = t->rawVideoDescription;
    raw.resize(entrySize);
    if (Seek(true, entryStart) != 0 || !ReadRaw(raw.data(), entrySize))
        return false;
    // The last field written below ends at byte 86 (84 + 2), so a shorter entry stays as read, in
    // file order. Bytes 50 to 81, the compressor name, are plain bytes and need no rewriting.
    if (entrySize >= 86) {
        uint8_t* p = raw.data();
        auto put16 = [&](size_t at, uint16_t v) { memcpy(p + at, &v, 2); };
        auto put32 = [&](size_t at, uint32_t v) { memcpy(p + at, &v, 4); };
        put32(0, entrySize);
        put32(4, format);
        memset(p + 8, 0, 6);
        put16(14, dataRef);
        put16(16, t->sdVersion);
        put16(18, t->sdRevision);
        put32(20, t->vendor);
        put32(24, t->temporalQuality);
        put32(28, t->spatialQuality);
        put16(32, t->sdWidth);
        put16(34, t->sdHeight);
        put32(36, t->horizontalResolution);
        put32(40, t->verticalResolution);
        put32(44, t->dataSize);
        put16(48, t->frameCount);
        put16(82, t->depth);
        put16(84, t->colorTableId);
    }
    // Extension atoms after the 86 fixed bytes.
    uint64_t at = entryStart + 86;
    // A tail of fewer than 8 bytes, such as a closing 32-bit zero, cannot hold an atom header and
    // ends the loop.
    while (at + 8 <= entryEnd) {
        if (Seek(true, at) != 0)
            return false;
        uint32_t size = 0, type = 0;
        if (!ReadU32(&size) || !ReadU32(&type))
            return false;
        if (size < 8)
            return false;
        if (type == mov::Code("fiel")) {
            if (!ReadU8(&t->fieldCount) || !ReadU8(&t->fieldDetail))
                return false;
        } else if (type == mov::Code("pasp")) {
            if (!ReadU32(&t->hSpacing) || !ReadU32(&t->vSpacing))
                return false;
        }
        at += size;
    }
    return true;
}

bool RynFileMov::ReadSoundEntry(MovTrackRecord* t, uint64_t entryEnd, int depth)
{
    if (!ReadU16(&t->sdVersion) || !ReadU16(&t->sdRevision) || !ReadU32(&t->vendor))
        return false;
    // Version 2 has a longer layout, with 32-bit channels and the rate as a 64-bit float. Fields
    // not used below are read only to reach the ones after them.
    if (t->sdVersion == 2) {
        uint16_t always[4];
        uint32_t always65536 = 0, structSize = 0, channels = 0, always7f = 0, bits = 0, flags = 0, bpp = 0, fpp = 0;
        uint64_t rateBits = 0;
        if (!ReadU16(&always[0]) || !ReadU16(&always[1]) || !ReadU16(&always[2]) || !ReadU16(&always[3]) ||
            !ReadU32(&always65536) || !ReadU32(&structSize) || !ReadU64(&rateBits) || !ReadU32(&channels) ||
            !ReadU32(&always7f) || !ReadU32(&bits) || !ReadU32(&flags) || !ReadU32(&bpp) || !ReadU32(&fpp))
            return false;
        double rate = 0;
        memcpy(&rate, &rateBits, 8);
        t->channelCount = static_cast<uint16_t>(std::min<uint32_t>(channels, 0xFFFF));
        // The width comes from the bytes per packet, not from the file's own bit count: 6 bytes
        // for 2 channels give 24. No channels gives 0 instead of a division by zero.
        t->sampleSizeBits = channels ? static_cast<uint16_t>(static_cast<uint64_t>(bpp) * 8 / channels) : 0;
        // Converting a double outside the range of uint32_t is undefined, so negative, oversized
        // and not-a-number rates become 0.
        t->sampleRate = (rate > 0 && rate < 4294967296.0) ? static_cast<uint32_t>(rate) : 0;
        t->bytesPerPacket = bpp;
        RynFourcc code;
        // Bit 1 of the flags marks big-endian samples and bit 0 floating point. The resulting code
        // replaces the entry's own, so DescribeSound can test one set of codes for all versions.
        t->dataFormat = code.SetAudio(t->sampleSizeBits / 8, (flags & 2) ? 1 : 0, (flags & 1) ? 1 : 0);
    } else {
        if (!ReadU16(&t->channelCount) || !ReadU16(&t->sampleSizeBits) || !ReadU16(&t->compressionId) ||
            !ReadU16(&t->packetSize) || !ReadU32(&t->sampleRate))
            return false;
        // Version 1 adds four 32-bit fields; without reading them, the extension atom below would
        // be looked for 16 bytes too early.
        if (t->sdVersion == 1 && (!ReadU32(&t->samplesPerPacket) || !ReadU32(&t->bytesPerPacket) ||
                                  !ReadU32(&t->bytesPerFrame) || !ReadU32(&t->bytesPerSample)))
            return false;
        // 'twos' and 'sowt' name integer PCM of any width: the width is the
        // description's sample size (24 and 32 bits from other writers; the
        // codes for those widths never appear in a file).
        if ((t->dataFormat == mov::Code("twos") || t->dataFormat == mov::Code("sowt")) &&
            (t->sampleSizeBits == 24 || t->sampleSizeBits == 32)) {
            RynFourcc code;
            t->dataFormat = code.SetAudio(t->sampleSizeBits / 8, t->dataFormat == mov::Code("twos") ? 1 : 0, 0);
        }
    }
    // At most one atom is walked here, typically 'wave', whose 'frma' and 'enda' children fill the
    // record. It has to come before the byte-order step, which uses what 'enda' left.
    if (static_cast<uint64_t>(Tell()) + 8 <= entryEnd && !ParseAtom(depth + 1, t, mov::Code("stsd")))
        return false;
    if (t->endianness != 0) {
        const RynFourcc row(t->dataFormat);
        RynFourcc code;
        const uint32_t mapped = code.SetAudio(row.GetBitsPerComponent() / 8, t->endianness != 2 ? 1 : 0,
                                              row.IsFloat() ? 1 : 0);
        if (mapped != 0)
            t->dataFormat = mapped;
    }
    return true;
}

bool RynFileMov::ReadTimecodeEntry(MovTrackRecord* t, uint64_t entryEnd, int depth)
{
    MovTimecodeDescription d;
    d.dataReferenceIndex = t->dataReferenceIndex;
    if (!ReadU32(&d.reserved2) || !ReadU32(&d.flags) || !ReadU32(&d.timeScale) || !ReadU32(&d.frameDuration) ||
        !ReadU8(&d.numberOfFrames) || !ReadU8(&d.reserved3))
        return false;
    t->timecodeDescriptions.push_back(d);
    if (static_cast<uint64_t>(Tell()) + 8 <= entryEnd && !ParseAtom(depth + 1, t, mov::Code("stsd")))
        return false;
    return true;
}

bool RynFileMov::ReadKeys(MovTrackRecord* t, uint64_t end)
{
    std::vector<MovMetadataItem>& list = t ? t->metadata : m_movie->metadata;
    uint32_t vf = 0, count = 0;
    if (!ReadU32(&vf) || !ReadU32(&count))
        return false;
    (t ? t->metadataVersionFlags : m_movie->metadataVersionFlags) = vf;
    if (count > Remaining(end) / 8)
        return false;
    // A key's place in this list is its index for 'ilst', so an old list has to go first and no
    // key may be left out.
    list.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        MovMetadataItem item;
        if (!ReadU32(&size) || !ReadU32(&item.nameSpace))
            return false;
        // The size counts its own 8 header bytes, which are already read, so only size - 8 is
        // compared with what is left. The 26 characters of com.apple.quicktime.author have size
        // 34.
        if (size < 8 || size - 8 > Remaining(end))
            return false;
        item.key.resize(size - 8);
        if (!ReadRaw(&item.key[0], size - 8))
            return false;
        list.push_back(std::move(item));
    }
    return true;
}

// Needs the list that ReadKeys made: an item's type field is not a code but the 1-based index of
// its key. Values go into the existing entries, and none are added.
bool RynFileMov::ReadItemList(MovTrackRecord* t, uint64_t end)
{
    std::vector<MovMetadataItem>& list = t ? t->metadata : m_movie->metadata;
    while (Remaining(end) >= 8) {
        const uint64_t itemStart = static_cast<uint64_t>(Tell());
        uint32_t size = 0, index = 0;
        if (!ReadU32(&size) || !ReadU32(&index))
            return false;
        if (size < 8 || size > end - itemStart)
            return false;
        const uint64_t itemEnd = itemStart + size;
        // An index of 0 or past the list has no key to belong to; the item is skipped by the seek
        // below and the walk goes on.
        if (index != 0 && index <= list.size()) {
            MovMetadataItem& item = list[index - 1];
            while (Remaining(itemEnd) >= 8) {
                const uint64_t childStart = static_cast<uint64_t>(Tell());
                uint32_t childSize = 0, type = 0;
                if (!ReadU32(&childSize) || !ReadU32(&type))
                    return false;
                if (childSize < 8 || childSize > itemEnd - childStart)
                    return false;
                if (type == mov::Code("data")) {
                    // The 16 bytes are the header, the type indicator and the locale; the value is
                    // the rest. A second 'data' in the same item replaces the first.
                    if (childSize < 16 || !ReadU32(&item.typeIndicator) || !ReadU32(&item.locale))
                        return false;
                    item.value.resize(childSize - 16);
                    if (!ReadRaw(&item.value[0], childSize - 16))
                        return false;
                }
                if (Seek(true, childStart + childSize) != 0)
                    return false;
            }
        }
        if (Seek(true, itemEnd) != 0)
            return false;
    }
    return true;
}

// Leaves *mode as the caller set it when the first frame cannot be read or does not start with the
// prefix. Otherwise a sixth byte of 3 gives mode 1, 2 gives mode 2, and 0 or 1 gives mode 0.
void RynFileMov::DnxFieldMode(const MovTrackRecord* t, int* mode)
{
    // Without 'fiel' a DNxHD picture says itself whether it is interlaced
    // (bit 1 of its sixth byte) and which field it holds first (bit 0); the
    // raster alone cannot tell 1080p from 1080i.
    static const uint8_t kPrefix[4] = {0x00, 0x00, 0x02, 0x80};
    uint8_t head[6];
    if (t->chunkOffsets.empty() || t->chunkOffsets[0] > m_fileSize || m_fileSize - t->chunkOffsets[0] < sizeof head ||
        Seek(true, t->chunkOffsets[0]) != 0 || !ReadBytes(head, sizeof head, 0) || memcmp(head, kPrefix, 4) != 0)
        return;
    *mode = (head[5] & 2) == 0 ? 0 : (head[5] & 1) ? 1 : 2;
}

// Turns chunk offsets into sample offsets, in place, when chunks hold several samples. Run it once
// per track: a second pass would take the sample offsets for chunk offsets. Two chunks at 1000 and
// 5000 with two samples of 100 bytes each become 1000, 1100, 5000, 5100.
void RynFileMov::BuildVideoIndex(MovTrackRecord* t)
{
    bool grouped = false;
    for (const MovSampleToChunk& e : t->sampleToChunk)
        grouped = grouped || e.samplesPerChunk != 1;
    if (!grouped)
        return;   // one sample per chunk: the chunk offsets are the sample offsets
    uint64_t samples = 0;
    for (const MovTimeToSample& e : t->timeToSample)
        samples += e.count;
    // Every sample takes at least one byte of the file (or one size entry):
    // a larger count is damage and must not size the index.
    const uint64_t cap = t->uniformSize ? m_fileSize / t->uniformSize : t->sampleSizes.size();
    samples = std::min(samples, cap);
    std::vector<uint64_t> offsets;
    const uint64_t chunks = t->chunkOffsets.size();
    uint64_t sample = 0;
    for (size_t i = 0; i < t->sampleToChunk.size() && offsets.size() < samples; ++i) {
        const MovSampleToChunk& e = t->sampleToChunk[i];
        const uint64_t first = e.firstChunk;
        // A run lasts until the first chunk of the next entry, the last run until the last chunk.
        // Chunk numbers start at 1, so with 10 chunks the last run ends before 11.
        const uint64_t next = i + 1 < t->sampleToChunk.size() ? t->sampleToChunk[i + 1].firstChunk : chunks + 1;
        // The range tests on c are needed because firstChunk comes from the file: 0 or a number
        // past the table gives no samples instead of a read outside it.
        for (uint64_t c = first; c < next && c >= 1 && c <= chunks && offsets.size() < samples; ++c) {
            uint64_t at = t->chunkOffsets[c - 1];
            for (uint32_t k = 0; k < e.samplesPerChunk && offsets.size() < samples; ++k) {
                offsets.push_back(at);
                // Samples in a chunk lie back to back. The sample counter runs on across chunks,
                // as the size list covers the whole track.
                at += t->SampleSize(sample++);
            }
        }
    }
    t->chunkOffsets.swap(offsets);
}

void RynFileMov::DescribeVideo(MovTrackRecord* t)
{
    // Frame rate.
    int64_t scale = t->mediaTimeScale;
    int64_t duration = 0;
    if (!t->timeToSample.empty()) {
        duration = t->timeToSample[0].duration;
        // A first entry of a single frame may have an odd duration, so the second entry then
        // decides the rate: {1, 2002}, {500, 1001} at scale 30000 gives 30000/1001.
        if (t->timeToSample[0].count < 2 && t->timeToSample.size() > 1)
            duration = t->timeToSample[1].duration;
    }
    if (scale == 0 || duration == 0) {
        // Without a usable time scale or duration the rate falls back to about 29.97 frames a
        // second.
        scale = 30000;
        duration = 1001;
    }
    m_media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(scale, duration));
    m_media.SetType64(RynDataMedia::kFrameCount, static_cast<int64_t>(t->SampleCount()));
    m_media.SetType64(RynDataMedia::kWidth, t->sdWidth);
    m_media.SetType64(RynDataMedia::kHeight, t->sdHeight);
    m_media.SetType64(RynDataMedia::kVideoCode, t->dataFormat);

    // Pixel aspect: the raster's default, then 'pasp', then the corrections.
    int h = 1, v = 1;
    {
        int n = 0, d = 0;
        if (ZAVVideoFormat::GetPixelAspect(t->sdWidth, t->sdHeight, &n, &d, 0) && n > 0 && d > 0) {
            h = n;
            v = d;
        }
    }
    // Equal spacings mean square pixels whatever the numbers, and override the raster's default.
    // If only one of the two is set, neither branch applies and the default stays.
    if (t->hSpacing != 0 && t->hSpacing == t->vSpacing) {
        h = v = 1;
    } else if (t->hSpacing != 0 && t->vSpacing != 0) {
        h = static_cast<int>(std::min<uint32_t>(t->hSpacing, 0x7FFFFFFF));
        v = static_cast<int>(std::min<uint32_t>(t->vSpacing, 0x7FFFFFFF));
    }
    const float q = static_cast<float>(h) / static_cast<float>(v);
    auto near = [q](float x) { return std::fabs(q - x) < 0.0001f; };
    // These full-width rasters are described with square pixels even if 'pasp' says otherwise: 4:3
    // on 1920x1080 becomes 1:1, while on 1440x1080 it is kept.
    if ((t->sdWidth == 1920 && t->sdHeight == 1080 && (near(1.5f) || near(4.0f / 3.0f))) ||
        (t->sdWidth == 1280 && t->sdHeight == 720 && near(4.0f / 3.0f)))
        h = v = 1;
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, h, v));

    // Field mode.
    int mode = 0;
    // Sources in rising order of weight: the raster's default, then 'fiel', or for the two DNx
    // codes without a field count of 1 or 2 the picture itself. Mode 0 is progressive; two fields
    // with detail 1 or 9 give 2, with other details 1.
    if (!ZAVVideoFormat::GetFieldModeForRaster(t->dataFormat, t->sdWidth, t->sdHeight, &mode))
        mode = 0;
    if (t->fieldCount == 1)
        mode = 0;
    else if (t->fieldCount == 2)
        mode = (t->fieldDetail == 1 || t->fieldDetail == 9) ? 2 : 1;
    else if (t->dataFormat == mov::Code("AVdn") || t->dataFormat == mov::Code("AVdh"))
        DnxFieldMode(t, &mode);
    m_media.SetType64(RynDataMedia::kFieldMode, mode);
}

void RynFileMov::DescribeSound()
{
    // Only sample formats this module can hand out as PCM are used; a
    // compressed or unknown track would play as noise, so it stays absent.
    static const uint32_t kDecodable[] = {mov::Code("sowt"), mov::Code("twos"), mov::Code("42ni"),
                                          mov::Code("in24"), mov::Code("23ni"), mov::Code("in32"),
                                          mov::Code("23lf"), mov::Code("fl32"), mov::Code("46lf"),
                                          mov::Code("fl64")};
    int channels = 0;
    int used = 0;
    ZAVAudioBase first;
    bool haveFirst = false;
    // The tracks used make up one block, so their channels add up and the first one accepted sets
    // the format for the rest. The media values are written again for each accepted track, which
    // keeps the channel count current.
    for (int i = 0; i < m_trackCount && used < kMaxSoundTracks; ++i) {
        MovTrackRecord* t = m_tracks[i];
        if (!t || t->handlerType != mov::Code("soun"))
            continue;
        char name[8] = {};
        RynFourcc::ToText(t->dataFormat, name, sizeof name);
        const RynFourcc row(t->dataFormat);
        const int bits = row.GetBitsPerComponent();
        const int bytes = bits / 8;
        const bool known = std::find(std::begin(kDecodable), std::end(kDecodable), t->dataFormat) !=
                           std::end(kDecodable);
        // 'twos' and 'sowt' also name 8-bit samples (sample size 8); the
        // table's 16-bit rows would read those as noise.
        const bool eightBit = (t->dataFormat == mov::Code("twos") || t->dataFormat == mov::Code("sowt")) &&
                              t->sdVersion < 2 && t->sampleSizeBits == 8;
        if (!known || bytes <= 0 || eightBit) {
            Log("sound track %d: sample format '%s' cannot be decoded; track left out", i + 1, name);
            continue;
        }
        if (t->channelCount == 0 || t->channelCount > ZAVAudioBase::kMaxChannels) {
            Log("sound track %d: %u channels cannot be used; track left out", i + 1, t->channelCount);
            continue;
        }
        // The rate is the media time scale, not the entry's sampleRate, which is 16.16 or an
        // integer depending on the entry's version.
        ZAVAudioBase format(static_cast<int32_t>(t->mediaTimeScale), bytes, 0, row.IsBigEndian() ? 1 : 0,
                            row.IsFloat() ? 1 : 0, 0);
        // The block holds one sample format: a track in another one would
        // be read as noise.
        if (haveFirst && (format.GetSampleRate() != first.GetSampleRate() ||
                          format.GetBytesPerSample() != first.GetBytesPerSample() ||
                          format.GetBigEndian() != first.GetBigEndian() || format.GetFloat() != first.GetFloat())) {
            Log("sound track %d: sample format '%s' at %u Hz differs from the first sound track; track left out",
                i + 1, name, t->mediaTimeScale);
            continue;
        }
        if (!haveFirst) {
            first = format;
            haveFirst = true;
        }
        // Chunk table: byte count and place of each chunk in the track's samples.
        t->chunkTable.clear();
        t->chunkTable.reserve(t->chunkOffsets.size());
        uint64_t position = 0;
        size_t entry = 0;
        for (size_t k = 0; k < t->chunkOffsets.size(); ++k) {
            // firstChunk is 1-based and k is 0-based. With entries starting at chunks 1 and 5, k =
            // 4 is chunk 5 and moves on to the second entry.
            while (entry + 1 < t->sampleToChunk.size() && t->sampleToChunk[entry + 1].firstChunk <= k + 1)
                ++entry;
            MovChunkEntry c;
            if (!t->sampleToChunk.empty() && t->sampleToChunk[entry].firstChunk <= k + 1) {
                // Bytes in the chunk: 1600 samples of 2 channels at 24 bits are 9600. The first
                // factor is widened so that the product is not cut to 32 bits; only the stored
                // value is capped.
                const uint64_t n = static_cast<uint64_t>(t->sampleToChunk[entry].samplesPerChunk) *
                                   t->channelCount * bits / 8;
                c.value = static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu));
                c.descriptionId = t->sampleToChunk[entry].descriptionId;
            }
            // A chunk's position is the sum of the byte counts before it, so the positions form
            // one unbroken stream however the chunks are spread over the file.
            c.position = position;
            position += c.value;
            t->chunkTable.push_back(c);
        }
        m_soundUsed[i] = true;
        ++used;
        channels += t->channelCount;
        format.SetChannels(std::min(channels, ZAVAudioBase::kMaxChannels));
        m_media.SetTypeAudioBase(RynDataMedia::kAudioFormat, format);
        m_media.SetType64(RynDataMedia::kAudioCode, t->dataFormat);
        const uint64_t frameBytes = static_cast<uint64_t>(t->channelCount) * bytes;
        m_media.SetType64(RynDataMedia::kAudioSamples, frameBytes ? static_cast<int64_t>(position / frameBytes) : 0);
    }
}

void RynFileMov::DescribeTimecode()
{
    MovTrackRecord* t = FindTrack(0, mov::Code("tmcd"));
    if (!t)
        return;
    if (!t->chunkOffsets.empty()) {
        const int64_t back = Tell();
        t->chunkTable.clear();
        for (uint64_t offset : t->chunkOffsets) {
            uint32_t value = 0;
            // The first code that cannot be read ends the list; those before it stay.
            if (Seek(true, offset) != 0 || !ReadU32(&value))
                break;
            MovChunkEntry c;
            c.value = value;
            c.position = offset;
            t->chunkTable.push_back(c);
        }
        m_media.SetType64(RynDataMedia::kFirstTimeCode, t->chunkTable.empty() ? 0 : t->chunkTable[0].value);
        IndexTimecodeRuns(t);
        Seek(true, static_cast<uint64_t>(back));
    }
    m_media.SetType64(RynDataMedia::kDropFrame, 0);
    if (!t->timecodeDescriptions.empty() && (t->timecodeDescriptions[0].flags & 1))
        m_media.SetType64(RynDataMedia::kDropFrame, 1);
}

// Notes at which video frame each time-code sample starts and with which code. It stops at the
// first sample that cannot be found or read and keeps the runs before it.
void RynFileMov::IndexTimecodeRuns(MovTrackRecord* t)
{
    // Bounds the walk of a hostile sample table.
    constexpr size_t kMaxRuns = size_t(1) << 20;
    m_timecodeRuns.clear();
    const MovTrackRecord* video = FindTrack(0, mov::Code("vide"));
    const uint32_t tcScale = t->mediaTimeScale;
    if (!video || tcScale == 0 || video->mediaTimeScale == 0 || video->timeToSample.empty() ||
        video->timeToSample[0].duration == 0)
        return;
    const double videoFrame = double(video->timeToSample[0].duration) / double(video->mediaTimeScale);
    uint64_t sample = 0;
    uint64_t time = 0;   // in the time-code track's time scale
    for (const MovTimeToSample& e : t->timeToSample) {
        for (uint32_t k = 0; k < e.count; ++k, ++sample) {
            uint64_t offset = 0;
            uint32_t value = 0;
            if (m_timecodeRuns.size() >= kMaxRuns || !LocateSample(t, sample, &offset) || offset >= m_fileSize ||
                Seek(true, offset) != 0 || !ReadU32(&value))
                return;
            const double seconds = double(time) / double(tcScale);
            // The two tracks may use different time scales, so the start goes through seconds and
            // is rounded to the nearest frame. With both scales at 30000 and frames of 1001, a
            // first sample of 300300 puts the next run at 10.01 s, frame 300.
            const uint64_t first = static_cast<uint64_t>(std::llround(seconds / videoFrame));
            m_timecodeRuns.push_back({first, value, 0});
            time += e.duration;
        }
    }
}

// Only the movie's own metadata is used, not a track's, and only three known keys. Without a match
// nothing is set in the media description.
void RynFileMov::DescribeMetadata()
{
    static const struct {
        const char* key;
        int index;
    } kKeys[] = {{"com.apple.quicktime.author", 1},
                 {"com.apple.quicktime.copyright", 2},
                 {"com.apple.quicktime.comment", 3}};
    RynMetadata metadata;
    bool any = false;
    for (const MovMetadataItem& item : m_movie->metadata) {
        for (const auto& k : kKeys) {
            if (item.key == k.key) {
                // The value is cut at its first zero byte; without one, find gives npos and the
                // whole value is kept.
                const std::string value = item.value.substr(0, item.value.find('\0'));
                metadata.SetField(value.c_str(), k.index);
                any = true;
            }
        }
    }
    if (any)
        m_media.SetTypeMetadata(RynDataMedia::kMetadata, &metadata);
}
