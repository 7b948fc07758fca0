// The file-parser base: registration, byte access through link 1.
#include "media/core/file/RynFile.h"

#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// The code's printable name from the four-character-code table (a code
// not in the table gives the first row's).
RynPath CodeName(uint32_t code)
{
    char text[256] = {};
    RynFourcc(code).GetDescription(text);
    return RynPath(text);
}

int SetText(RynDataMediaFeatures& f, int key, const char* text, unsigned row)
{
    RynPath p(text);
    return f.SetTypePathN(key, &p, row);
}

// A query that fails counts as 0. Callers use the count as the index of the row to write next:
// rows start at 0, so a count of 3 means row 3.
int64_t Count(RynDataMediaFeatures& f, int key)
{
    int64_t n = 0;
    return f.QueryType64(key, &n) == 0 ? n : 0;
}

} // namespace

RynFile::RynFile() : m_open(0), m_ready(0), m_created1970(0), m_created1904(0) {}

RynFile::~RynFile() = default;

int RynFile::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataMedia"))
        return m_media.Query(data);
    if (data->IsName("RynDataFile"))
        return m_file.Query(data);
    if (data->IsName("RynDataMediaFeatures"))
        return m_features.Query(data);
    return kRynNotSupported;
}

// Unlike Query, this refuses RynDataMediaFeatures: other modules can read the capability list
// here, but it changes through the registration operations.
int RynFile::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataMedia"))
        return m_media.Set(data);
    if (data->IsName("RynDataFile"))
        return m_file.Set(data);
    return kRynNotSupported;
}

int RynFile::Open()
{
    Message("Open: %s\n", m_typeName);
    m_created1970 = static_cast<int64_t>(time(nullptr));
    // The same instant on two clocks: a 1970 time of 0 becomes 2082844800 when counted from 1904.
    m_created1904 = m_created1970 + kSeconds1904To1970;
    m_media.SetType64(RynDataMedia::kCreationTime, m_created1970);
    return kRynOk;
}

int RynFile::BeginOpen()
{
    // The class name is spelled out to reach this version and not an override. An override of Open
    // calls BeginOpen, so a virtual call here would recurse without end.
    const int status = RynFile::Open();
    if (status != 0)
        return status;
    return m_open ? 2 : 0;
}

int RynFile::OpenWriteAndRead(OpenBoth both, const std::function<int(int)>& afterRead)
{
    int result = 0, wrote = 0;
    bool read = m_file.GetBool(RynDataFile::kRead);
    if (m_file.GetBool(RynDataFile::kWrite)) {
        result = wrote = OpenWrite();
        // The mode matters only when writing was asked for; a file opened for reading alone goes
        // on to OpenRead in every mode. With kReadAfterWrite a write side answering 5 cancels the
        // read, and 5 is returned.
        if (both == OpenBoth::kWriteOnly || (both == OpenBoth::kReadAfterWrite && result != 0))
            read = false;
    }
    if (read) {
        result = OpenRead();
        // The callback's answer replaces the one from OpenRead, so it can turn a failure into
        // success or the reverse.
        if (afterRead)
            result = afterRead(result);
        // Reading the file back does not make a failed write side good.
        if (wrote != 0)
            result = wrote;
    }
    // With neither reading nor writing asked for, the result is still 0 and the module counts as
    // open.
    if (result == 0)
        m_open = 1;
    return result;
}

// These defaults answer non-zero, so a module that overrides just one of them fails an open that
// asks for the other side.
int RynFile::OpenRead() { return 3; }
int RynFile::OpenWrite() { return 3; }

int RynFile::AddExtension(const char* ext, const char* description, int flags, const char* sideExt)
{
    // The row is read once, before the first write, so that all columns of this entry land in the
    // same row. A null text leaves its column unset.
    const unsigned row = static_cast<unsigned>(Count(m_features, RynDataMediaFeatures::kExtCount));
    if (ext)
        SetText(m_features, RynDataMediaFeatures::kExtension, ext, row);
    if (description)
        SetText(m_features, RynDataMediaFeatures::kExtDescription, description, row);
    m_features.SetType64N(RynDataMediaFeatures::kExtFlags, flags, row);
    if (sideExt)
        SetText(m_features, RynDataMediaFeatures::kExtSideAudio, sideExt, row);
    return SetText(m_features, RynDataMediaFeatures::kExtParser, m_typeName, row);
}

int RynFile::AddToolkit(const char* text)
{
    if (!text)
        return 3;
    const unsigned row = static_cast<unsigned>(Count(m_features, RynDataMediaFeatures::kToolkitCount));
    SetText(m_features, RynDataMediaFeatures::kToolkitParser, m_typeName, row);
    return SetText(m_features, RynDataMediaFeatures::kToolkit, text, row);
}

int RynFile::AddFourcc(bool video, const char* ext, uint32_t code)
{
    // Video uses keys 10 to 13 for parser, extension, code and name, with the row count at 14.
    // Audio has the same order five higher: 15 to 18, count at 19.
    const unsigned row = static_cast<unsigned>(Count(m_features, video ? 14 : 19));
    SetText(m_features, video ? 10 : 15, m_typeName, row);
    SetText(m_features, video ? 11 : 16, ext ? ext : "", row);
    m_features.SetType64N(video ? 12 : 17, code, row);
    const RynPath name = CodeName(code);
    return m_features.SetTypePathN(video ? 13 : 18, &name, row);
}

int RynFile::AddFourccs(bool video, const char* ext, const uint32_t* codes, int count)
{
    int status = 0;
    // A null table or a count of zero or less adds nothing and answers 0; otherwise the answer is
    // that of the last code.
    for (int i = 0; codes && i < count; ++i)
        status = AddFourcc(video, ext, codes[i]);
    return status;
}

int RynFile::AddExtensionAndToolkit(const char* ext, const char* description, int flags, const char* toolkit)
{
    // Writes row 0 whatever is already there, where AddExtension appends. Calling it after
    // AddExtension replaces the first entry.
    SetText(m_features, RynDataMediaFeatures::kExtension, ext ? ext : "", 0);
    SetText(m_features, RynDataMediaFeatures::kExtParser, m_typeName, 0);
    SetText(m_features, RynDataMediaFeatures::kExtDescription, description ? description : "", 0);
    m_features.SetType64N(RynDataMediaFeatures::kExtFlags, flags, 0);
    SetText(m_features, RynDataMediaFeatures::kToolkitParser, m_typeName, 0);
    return SetText(m_features, RynDataMediaFeatures::kToolkit, toolkit ? toolkit : "", 0);
}

int RynFile::AddAudioFourccsFromTable(const char* ext, bool bigEndian, bool littleEndian, bool isFloat)
{
    int status = 0;
    unsigned row = 0;
    const int n = RynFourcc::CountOfType(2);
    for (int i = 0; i < n; ++i) {
        const RynFourcc code(RynFourcc::GetOfType(2, i));
        // Each flag only lifts an exclusion, so a big-endian float code needs both bigEndian and
        // isFloat. A code that is neither float nor tied to a byte order passes with all three
        // false.
        if (code.IsFloat() && !isFloat)
            continue;
        if (code.IsBigEndian() && !bigEndian)
            continue;
        if (code.IsLittleEndian() && !littleEndian)
            continue;
        m_features.SetType64N(RynDataMediaFeatures::kAudioCode, code.GetCode(), row);
        const RynPath name = CodeName(code.GetCode());
        m_features.SetTypePathN(RynDataMediaFeatures::kAudioCodeName, &name, row);
        SetText(m_features, RynDataMediaFeatures::kAudioExtension, ext ? ext : "", row);
        status = SetText(m_features, RynDataMediaFeatures::kAudioParser, m_typeName, row);
        // Advances for accepted codes only, which keeps the rows without gaps: if codes 1 and 3 of
        // five are skipped, codes 0, 2 and 4 fill rows 0, 1 and 2.
        ++row;
    }
    return status;
}

void RynFile::AddVideoFourccs(const char* ext, const uint32_t* codes, int count)
{
    if (!codes)
        return;
    unsigned row = static_cast<unsigned>(Count(m_features, RynDataMediaFeatures::kVideoCount));
    for (int i = 0; i < count; ++i, ++row) {
        const RynPath name = CodeName(codes[i]);
        m_features.SetTypePathN(RynDataMediaFeatures::kVideoCodeName, &name, row);
        m_features.SetType64N(RynDataMediaFeatures::kVideoCode, codes[i], row);
        SetText(m_features, RynDataMediaFeatures::kVideoExtension, ext ? ext : "", row);
        SetText(m_features, RynDataMediaFeatures::kVideoParser, m_typeName, row);
    }
}

int RynFile::SetExtension(const char* ext, const char* description, int flags, int row)
{
    // Refused before the cast, which would turn -1 into row 4294967295.
    if (row < 0)
        return 8;
    const unsigned r = static_cast<unsigned>(row);
    SetText(m_features, RynDataMediaFeatures::kExtension, ext ? ext : "", r);
    SetText(m_features, RynDataMediaFeatures::kExtParser, m_typeName, r);
    SetText(m_features, RynDataMediaFeatures::kExtDescription, description ? description : "", r);
    return m_features.SetType64N(RynDataMediaFeatures::kExtFlags, flags, r);
}

int RynFile::SetToolkit(const char* text)
{
    SetText(m_features, RynDataMediaFeatures::kToolkitParser, m_typeName, 0);
    return SetText(m_features, RynDataMediaFeatures::kToolkit, text ? text : "", 0);
}

int RynFile::QueryIo(int command, int64_t* out)
{
    if (out)
        *out = 0;
    RynLib* io = GetLib(1);
    if (!io)
        return 1;
    // One object carries the command out and the answer back: the I/O module leaves its result in
    // kArgument, which is read only after Set succeeds.
    RynDataControl control(RynDataControl::kCommand, command);
    const int status = io->Set(&control);
    if (status == 0 && out)
        control.QueryType64(RynDataControl::kArgument, out);
    return status;
}

int64_t RynFile::GetFileSize()
{
    int64_t size = 0;
    // A failed query also gives 0, the same as an empty file; QueryIo itself tells the two apart
    // by its status.
    return QueryIo(RynDataControl::kSize, &size) == 0 ? size : 0;
}

int64_t RynFile::Tell()
{
    int64_t position = 0;
    return QueryIo(RynDataControl::kTell, &position) == 0 ? position : 0;
}

// Answers 0 or -1, not the new position, which Tell gives. To move back from the current position,
// pass the negative distance cast to unsigned: -16 comes out as -16 again after the cast below.
int64_t RynFile::Seek(bool fromStart, uint64_t offset)
{
    RynLib* io = GetLib(1);
    if (!io)
        return -1;
    RynDataControl control(RynDataControl::kCommand,
                           fromStart ? RynDataControl::kSeekFromStart : RynDataControl::kSeekFromCurrent,
                           RynDataControl::kArgument, static_cast<int64_t>(offset));
    return io->Set(&control) == 0 ? 0 : -1;
}

int RynFile::SetFileLength(uint64_t length)
{
    RynLib* io = GetLib(1);
    if (!io)
        return 3;
    RynDataControl control(RynDataControl::kCommand, RynDataControl::kSetLength, RynDataControl::kArgument,
                           static_cast<int64_t>(length));
    return io->Set(&control);
}

bool RynFile::TransferBytes(void* buffer, uint64_t size, bool write)
{
    RynLib* io = GetLib(1);
    if (!io)
        return true;   // nothing linked: nothing to move
    RynDataBuffer b;
    b.SetType64(RynDataBuffer::kData, static_cast<int64_t>(reinterpret_cast<intptr_t>(buffer)));
    b.SetType64(RynDataBuffer::kSize, static_cast<int64_t>(size));
    const int status = write ? io->Write(&b) : io->Read(&b);
    // A short transfer is a failure here: a full disk must not pass for a
    // written frame, nor stale bytes for a read one.
    return status == 0 && static_cast<uint64_t>(b.GetTransferred()) == size;
}

bool RynFile::ReadBytes(void* buffer, uint64_t size, int width)
{
    if (!TransferBytes(buffer, size, false))
        return false;
    SwapBytes(buffer, size, width);
    return true;
}

bool RynFile::WriteBytes(void* buffer, uint64_t size, int width, bool inPlace)
{
    // This path swaps the caller's own buffer and leaves it swapped after the write. Width 0 needs
    // no copy because SwapBytes then changes nothing.
    if (inPlace || width == 0) {
        SwapBytes(buffer, size, width);
        return TransferBytes(buffer, size, true);
    }
    uint8_t piece[kSwapPiece];
    const uint8_t* from = static_cast<const uint8_t*>(buffer);
    for (uint64_t done = 0; done < size;) {
        // 20000 bytes go out as 8192, 8192 and 3616. The piece size must stay a multiple of 8, the
        // widest unit, or a sample would be split between two pieces and swapped wrongly. On a
        // failure the earlier pieces have already been written.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kSwapPiece, size - done));
        memcpy(piece, from + done, n);
        SwapBytes(piece, n, width);
        if (!TransferBytes(piece, n, true))
            return false;
        done += n;
    }
    return true;
}

void RynFile::SwapBytes(void* buffer, uint64_t size, int width)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    unsigned unit = 0;
    // The width is a code, not a byte count: 1, 2 and 3 stand for units of 2, 4 and 8 bytes, and
    // other values leave the data alone.
    switch (width) {
    case 1: unit = 2; break;
    case 2: unit = 4; break;
    case 3: unit = 8; break;
    default: return;
    }
    if (!p)
        return;
    // Bytes after the last whole unit stay as they are: 10 bytes at width 2 make two units of 4,
    // and the final 2 are untouched.
    const uint64_t units = size / unit;
    for (uint64_t i = 0; i < units; ++i, p += unit)
        std::reverse(p, p + unit);
}

void DeinterleaveSamples(uint8_t** channels, const uint8_t* interleaved, uint64_t frames, int channelCount,
                         int bytesPerSample)
{
    if (!channels || !interleaved || channelCount <= 0 || bytesPerSample <= 0)
        return;
    const size_t stride = static_cast<size_t>(channelCount) * static_cast<size_t>(bytesPerSample);
    for (int c = 0; c < channelCount; ++c) {
        // A null entry skips that channel. Every other buffer must have room for frames times
        // bytesPerSample bytes.
        if (!channels[c])
            continue;
        // With 2 channels of 2-byte samples the stride is 4, so channel 1 reads from bytes 2, 6,
        // 10 and writes to 0, 2, 4.
        const uint8_t* from = interleaved + static_cast<size_t>(c) * bytesPerSample;
        uint8_t* to = channels[c];
        for (uint64_t f = 0; f < frames; ++f, from += stride, to += bytesPerSample)
            memcpy(to, from, static_cast<size_t>(bytesPerSample));
    }
}
