// Toy file parsers for the clip and registry tests.
#include "ToyParsers.h"

#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"

#include <fstream>

namespace {

// Eight characters with no terminator, so it is copied and compared by size and must not go to
// string functions.
const char kMagic[8] = {'Z', 'A', 'V', 'T', 'O', 'Y', '0', '1'};

// The picture of a still frame: bytes that depend on the stored value.
void FillPicture(uint8_t* p, int64_t value)
{
    // Value 2 at byte 3 gives 262 + 21 = 283, stored as 27. Write and Read both use this formula,
    // so a reader can rebuild the picture from the value alone and spot a misplaced byte.
    for (uint32_t i = 0; i < ToyParser::kStillPicture; ++i)
        p[i] = static_cast<uint8_t>((value * 131 + i * 7) & 0xFF);
}

// Name marker: the Qt toy refuses every file without it in its name, so
// the preference tests can see the second pass.
bool QtAccepts(const RynPath& path)
{
    // The search covers the full path text, so a folder with the marker in its name passes too.
    return path.GetUtf8().find("qtok") != std::string::npos;
}

} // namespace

void WriteToyFile(const std::string& path, int64_t frames, int channels, int64_t samples, int width, int height,
                  bool captions)
{
    // Zeroing the header first gives the padding fixed content in the file.
    ToyHeader h{};
    memcpy(h.magic, kMagic, sizeof kMagic);
    h.frames = frames;
    h.channels = channels;
    h.samples = samples;
    h.width = width;
    h.height = height;
    h.captions = captions ? 1 : 0;
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(&h), sizeof h);
    // Frame i simply holds i, so a test can tell from the value which frame it was given.
    for (int64_t i = 0; i < frames; ++i)
        f.write(reinterpret_cast<const char*>(&i), sizeof i);
}

void WriteToyStill(const std::string& path, int64_t value)
{
    // Layout: magic at 0, value at 8, zeros up to 2048, then the picture, 67,584 bytes in all.
    // Read insists on that exact length.
    std::vector<uint8_t> bytes(ToyParser::kStillHeader + ToyParser::kStillPicture, 0);
    memcpy(bytes.data(), kMagic, sizeof kMagic);
    memcpy(bytes.data() + 8, &value, sizeof value);
    FillPicture(bytes.data() + ToyParser::kStillHeader, value);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bit 0x80 of the flags turns the toy into a still-image parser, which changes the layout used by
// the open, close, read and write calls.
ToyParser::ToyParser(const char* type, const char* ext, int flags, const char* ext2)
    : m_still((flags & 0x80) != 0), m_written(0)
{
    SetName(type);
    AddExtension(ext, "Toy File", flags, nullptr);
    if (ext2)
        AddExtension(ext2, "Toy File", flags, nullptr);
    AddToolkit("Toy Parser");
}

void ToyParser::Note(const char* op, RynData* data)
{
    // Without a data object the name stays empty and the line ends in a colon, as in
    // "RynFileMov:Open:".
    char name[64] = {};
    if (data)
        data->GetName(name, sizeof name);
    ToyLog().Add(std::string(m_typeName) + ":" + op + ":" + name);
}

// The order matters: the name check refuses a file before it is opened, the base class then opens
// it and makes its contents available in m_buffer, and only after the magic matches are the media
// properties filled in. 7 means refused by name and 5 means not a toy file.
int ToyParser::OpenRead()
{
    if (IsName("RynFileQt") && !QtAccepts(m_file.GetPath(RynDataFile::kPath)))
        return 7;
    const int status = RynFileSeq::OpenRead();
    if (status != 0)
        return status;
    // The length test comes first so that neither the comparison nor the header copy below reads
    // past a short file.
    if (m_bufferLength < sizeof(ToyHeader) || memcmp(m_buffer, kMagic, sizeof kMagic) != 0)
        return 5;
    // A still describes itself with fixed values, as its header stores no dimensions, and it
    // returns before the Open line is logged.
    if (Still()) {
        m_media.SetType64(RynDataMedia::kFrameCount, 1);
        m_media.SetType64(RynDataMedia::kWidth, 64);
        m_media.SetType64(RynDataMedia::kHeight, 32);
        return 0;
    }
    ToyHeader h;
    // Copying avoids reading the struct through a byte pointer that may not be aligned for it.
    memcpy(&h, m_buffer, sizeof h);
    m_media.SetType64(RynDataMedia::kFrameCount, h.frames);
    m_media.SetType64(RynDataMedia::kWidth, h.width);
    m_media.SetType64(RynDataMedia::kHeight, h.height);
    m_media.SetType64(RynDataMedia::kAudioSamples, h.samples);
    m_media.SetType64(RynDataMedia::kHasCaptions, h.captions);
    m_media.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 2, h.channels, 0, 0, 1));
    Note("Open", nullptr);
    return 0;
}

int ToyParser::OpenWrite()
{
    if (IsName("RynFileQt") && !QtAccepts(m_file.GetPath(RynDataFile::kPath)))
        return 7;
    // Frame offsets are worked out from this count, so a new file has to start again at 0.
    m_written = 0;
    return 0;
}

int ToyParser::CloseWrite()
{
    // A still wrote its header together with its picture, so there is nothing left to complete.
    if (Still())
        return 0;
    // The header goes last, when the frame count is known.
    ToyHeader h{};
    memcpy(h.magic, kMagic, sizeof kMagic);
    h.frames = m_written;
    ZAVAudioBase audio;
    m_media.QueryTypeAudioBase(RynDataMedia::kAudioFormat, &audio);
    h.channels = audio.GetChannels();
    h.width = static_cast<int32_t>(m_media.Get64(RynDataMedia::kWidth));
    h.height = static_cast<int32_t>(m_media.Get64(RynDataMedia::kHeight));
    // Frames were written from offset 64 onwards, which left the space at the start free for this
    // header.
    Seek(true, 0);
    return WriteBytes(&h, sizeof h, 0, false) ? 0 : 5;
}

int ToyParser::Read(RynData* data)
{
    Note("Read", data);
    if (!m_ready || !data)
        return 3;
    if (data->IsName("RynDataVideoImage") && Still()) {
        if (m_bufferLength != kStillHeader + kStillPicture)
            return 5;
        int64_t value = 0;
        memcpy(&value, m_buffer + 8, sizeof value);
        std::vector<uint8_t> expected(kStillPicture);
        FillPicture(expected.data(), value);
        // Rebuilds the picture from the stored value and compares all 64 KiB, so damage in either
        // write shows up as a read error.
        if (memcmp(expected.data(), m_buffer + kStillHeader, kStillPicture) != 0)
            return 5;
        return data->SetType64(RynDataVideoImage::kTimeCode, value);
    }
    if (data->IsName("RynDataVideoImage")) {
        const int64_t frame = data->Get64(RynDataVideoImage::kFrameNumber);
        ToyHeader h;
        memcpy(&h, m_buffer, sizeof h);
        // The range is checked before the frame number becomes an offset. Frame 3 lies at 64 + 8 *
        // 3 = 88, and a number outside the file answers 8.
        if (frame < 0 || frame >= h.frames)
            return 8;
        int64_t value = 0;
        memcpy(&value, m_buffer + sizeof h + 8 * frame, sizeof value);
        return data->SetType64(RynDataVideoImage::kTimeCode, value);
    }
    // These types are accepted without touching them; the log line above is the only trace of the
    // call.
    if (data->IsName("RynDataBlip") || data->IsName("RynDataAncillary"))
        return 0;
    return 3;
}

int ToyParser::Write(RynData* data)
{
    Note("Write", data);
    if (!m_open || !data)
        return 3;
    if (data->IsName("RynDataVideoImage") && Still()) {
        const int64_t value = data->Get64(RynDataVideoImage::kTimeCode);
        // Header from unaligned memory, picture from aligned memory.
        std::vector<uint8_t> header(kStillHeader + 1, 0);
        memcpy(header.data() + 1, kMagic, sizeof kMagic);
        memcpy(header.data() + 9, &value, sizeof value);
        // aligned_alloc wants a size that is a multiple of the alignment, and 65,536 is 16 times
        // 4096.
        uint8_t* picture = static_cast<uint8_t*>(aligned_alloc(4096, kStillPicture));
        FillPicture(picture, value);
        // The picture is written only if the header went through, and the memory is freed in both
        // cases.
        const bool ok = WriteBytes(header.data() + 1, kStillHeader, 0, false) &&
                        WriteBytes(picture, kStillPicture, 0, false);
        free(picture);
        return ok ? 0 : 5;
    }
    if (data->IsName("RynDataVideoImage")) {
        const int64_t value = data->Get64(RynDataVideoImage::kTimeCode);
        // Frames are placed in order of arrival, whatever number they carry: the first at 64, the
        // second at 72.
        Seek(true, sizeof(ToyHeader) + 8 * static_cast<uint64_t>(m_written));
        if (!WriteBytes(const_cast<int64_t*>(&value), sizeof value, 0, false))
            return 5;
        // Counted only after a successful write, so a failed frame leaves no gap and is not
        // included in the header's count.
        ++m_written;
        return 0;
    }
    if (data->IsName("RynDataBlip") || data->IsName("RynDataAncillary"))
        return 0;
    return 3;
}

void InstallToyParsers()
{
    // The factory builds a new parser on each call, so clips do not share a frame count or buffer.
    // The cast gives the lambda the base pointer as its return type.
    RynParserRegistry::InstallFactory("RynFileDpx", [] { return static_cast<RynFile*>(new ToyParser("RynFileDpx", "dpx", 0x83)); });
    RynParserRegistry::InstallFactory("RynFileMov", [] { return static_cast<RynFile*>(new ToyParser("RynFileMov", "mov", 0x2F)); });
    RynParserRegistry::InstallFactory("RynFileWav", [] { return static_cast<RynFile*>(new ToyParser("RynFileWav", "wav", 0x0B)); });
    // Shares the "mov" extension with the toy above. Since it turns down names without the marker,
    // a test can steer which of the two ends up opening a file.
    RynParserRegistry::InstallFactory("RynFileQt", [] { return static_cast<RynFile*>(new ToyParser("RynFileQt", "mov", 0x0E)); });
    RynParserRegistry::InstallFactory("RynFileScc", [] { return static_cast<RynFile*>(new ToyParser("RynFileScc", "scc", 0x23)); });
    RynParserRegistry::InstallFactory("RynFileMcc", [] { return static_cast<RynFile*>(new ToyParser("RynFileMcc", "mcc", 0x23)); });
    RynParserRegistry::InstallFactory("RynFileRawA", [] { return static_cast<RynFile*>(new ToyParser("RynFileRawA", "zava", 0x0B)); });
    RynParserRegistry::InstallFactory("RynFileRawV", [] { return static_cast<RynFile*>(new ToyParser("RynFileRawV", "zavv", 0x17)); });
    // The only toy with a second extension, so a lookup by "targa" can be tested as well.
    RynParserRegistry::InstallFactory("RynFileTga", [] { return static_cast<RynFile*>(new ToyParser("RynFileTga", "tga", 0x83, "targa")); });
    RynParserRegistry::InstallFactory("RynFileAvi", [] { return static_cast<RynFile*>(new ToyParser("RynFileAvi", "avi", 0x0F)); });
}
