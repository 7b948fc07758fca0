// Cineon still-image reader and writer. Like DPX, pixel words travel as they
// lie in memory and only the header numbers are converted. The reader checks
// that the raster it announces lies inside the file before anything is read.
#include "media/formats/stills/RynFileCin.h"
#include "base/common/ZAVTimeBase.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/stills/RynFileDpx.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
// Handles Cineon stills through one 2,048-byte header buffer, m_header, whose numbers are read and
// written in the order m_swap names. OpenRead sets both from the file, checks the raster and
// records it in m_media. Read then takes its sizes from m_media and the pixel position from
// m_header, so it needs them as OpenRead left them. Write overwrites m_header and m_swap for its
// own header, puts that out first and lets the pixel lines follow.
constexpr uint32_t kR10k = RynFourcc::Code("R10k");
constexpr uint32_t kR10g = RynFourcc::Code("R10g");
constexpr uint32_t kr10g = RynFourcc::Code("r10g");
constexpr uint8_t kMagic[4] = {0x80, 0x2A, 0x5F, 0xD7};
constexpr uint8_t kMagicSwapped[4] = {0xD7, 0x5F, 0x2A, 0x80};
// Three records of 28 bytes describe the channels, at 196, 224 and 252. OpenRead goes by the first
// alone.
constexpr uint32_t kChannel0 = 196;
constexpr uint32_t kChannelBytes = 28;
// In a channel record: the maximum data value (a float), and the code it
// takes for 10-bit samples.
constexpr uint32_t kHighDataAt = 20;
constexpr float kWhiteCode = 1023.0f;

} // namespace

void CinRateToTimeBase(float framesPerSecond, int64_t* scale, int64_t* duration)
{
    // Worded as a negated range so that a NaN, for which both comparisons are false, also lands on
    // 24000/1000. Both outputs are set here even if the call had already filled them.
    if (!(framesPerSecond >= 1.0f && framesPerSecond <= 100.0f) ||
        !DpxRateToTimeBase(framesPerSecond, scale, duration)) {
        *scale = 24000;
        *duration = 1000;
    }
}

RynFileCin::RynFileCin() : RynFileStill(kHeaderBytes), m_swap(false)
{
    SetName("RynFileCin");
    AddExtension("cin", "CIN File", 0x83, nullptr);
    AddToolkit("ZAV CIN File Parser");
    AddFourcc(true, "cin", kR10g);
    AddFourcc(true, "cin", kR10k);
}

RynFileCin::~RynFileCin() = default;

// The header fields go through the shared byte-ordered accessor.
StillHeaderFields RynFileCin::Fields() const { return StillHeaderFields{m_header, kHeaderBytes, m_swap}; }
// Fields() is built afresh for each access and so follows the current m_swap, which has to be
// settled before the first number is read or written.
uint16_t RynFileCin::Field16(uint32_t offset) const { return Fields().Get16(offset); }
uint32_t RynFileCin::Field32(uint32_t offset) const { return Fields().Get32(offset); }
float RynFileCin::FieldFloat(uint32_t offset) const { return Fields().GetFloat(offset); }
void RynFileCin::Put32(uint32_t offset, uint32_t value) { Fields().Put32(offset, value); }
void RynFileCin::PutFloat(uint32_t offset, float value) { Fields().PutFloat(offset, value); }
void RynFileCin::PutText(uint32_t offset, uint32_t width, const char* text) { Fields().PutText(offset, width, text); }

int RynFileCin::OpenWrite() { return Seek(true, 0) == 0 ? 0 : 5; }

int RynFileCin::OpenRead()
{
    std::memset(m_header, 0, kHeaderBytes);
    const int64_t fileSize = GetFileSize();
    if (fileSize < static_cast<int64_t>(kHeaderBytes) || Seek(true, 0) != 0 ||
        !ReadBytes(m_header, kHeaderBytes, 0)) {
        // A read that fails midway must not leave half a header behind.
        std::memset(m_header, 0, kHeaderBytes);
        return 5;
    }
    if (std::memcmp(m_header, kMagic, 4) == 0)
        m_swap = true;
    else if (std::memcmp(m_header, kMagicSwapped, 4) == 0)
        m_swap = false;
    else
        return 5;
    if (m_header[kChannel0 + 2] != 10)
        return 5;
    const uint32_t width = Field32(kChannel0 + 4);
    const uint32_t height = Field32(kChannel0 + 8);
    // The announced raster must lie inside the file: a damaged header would
    // otherwise size the image buffer and the read from nonsense.
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
        return 5;
    // One 32-bit word holds a pixel's three 10-bit samples. A 2,048 x 1,556 raster takes 8,192
    // bytes a line and 12,746,752 in all, so with its pixels at 2,048 the file needs at least
    // 12,748,800.
    const uint64_t lineBytes = static_cast<uint64_t>(width) * 4;
    const uint64_t dataOffset = Field32(4);
    if (dataOffset < 1024 || dataOffset + lineBytes * height > static_cast<uint64_t>(fileSize))
        return 5;

    m_media.SetType64(RynDataMedia::kFrameCount, 1);
    // The pixel words are not turned round on reading, so the code has to tell the image's user
    // which byte order they are in.
    m_media.SetType64(RynDataMedia::kVideoCode, m_swap ? kR10g : kr10g);
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, 1, 1));
    m_media.SetType64(RynDataMedia::kFieldMode, 0);
    m_media.SetType64(RynDataMedia::kCreationTime, 0);
    m_media.SetType64(RynDataMedia::kWidth, width);
    m_media.SetType64(RynDataMedia::kHeight, height);
    m_media.SetType64(RynDataMedia::kRowBytes, static_cast<int64_t>(lineBytes));
    int64_t scale = 0, duration = 0;
    CinRateToTimeBase(FieldFloat(1072), &scale, &duration);
    ZAVTimeBase timeBase;
    timeBase.SetFrameTime(scale, duration);
    m_media.SetTypeTimeBase(RynDataMedia::kFrameRate, timeBase);
    return 0;
}

int RynFileCin::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage") || !m_header)
        return kRynNotSupported;
    int64_t code = 0;
    data->QueryType64(RynDataVideoImage::kPixelFormat, &code);
    if (code != kR10g && code != kR10k)
        return kRynNotSupported;
    // Must precede the Put calls below: it makes the numbers big-endian, in step with kMagic.
    m_swap = true;
    if (Seek(true, 0) != 0)
        return kRynIoFailure;

    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[40];  // room for any int the compiler can imagine; 12 bytes are stored
    char clock[40];
    // The date takes 10 characters and the time 11, so both fit their 12-byte fields.
    std::snprintf(date, sizeof date, "%.4d:%.2d:%.2d", (utc.tm_year + 1900) % 10000, utc.tm_mon + 1, utc.tm_mday);
    std::snprintf(clock, sizeof clock, "%.2d:%.2d:%.2dUTC", utc.tm_hour, utc.tm_min, utc.tm_sec);

    ImageRaster raster;
    // Comes before the header is cleared, so an image it refuses leaves m_header untouched.
    if (!ReadImageRaster(data, code, &raster))
        return kRynNotSupported;
    const int64_t width = raster.width, height = raster.height, pitch = raster.pitch;
    const uint64_t lineBytes = raster.lineBytes, imageBytes = raster.imageBytes;
    ZAVTimeBase timeBase;
    // The rate comes from the media description and not from the image; whoever writes at a rate
    // other than the default must have set it there.
    if (m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase) != 0)
        timeBase.SetToDefault();
    int64_t bottomUp = 0;
    data->QueryType64(RynDataVideoImage::kBottomUp, &bottomUp);
    char path[8192] = {0};
    m_file.GetPath(RynDataFile::kPath).GetNarrow(path, sizeof path);

    std::memset(m_header, 0, kHeaderBytes);
    std::memcpy(m_header, kMagic, 4);
    // The pixels start at 2,048, the sum of the two 1,024-byte sections announced next; the 0 at
    // 16 says there is no user section. OpenRead and Read find the pixels through this number.
    Put32(4, kHeaderBytes);
    Put32(8, 1024);
    Put32(12, 1024);
    Put32(16, 0);
    Put32(20, static_cast<uint32_t>(kHeaderBytes + imageBytes));
    std::memcpy(m_header + 24, "V4.5", 4);
    PutText(32, 100, path);
    PutText(132, 12, date);
    PutText(144, 12, clock);
    m_header[192] = bottomUp ? 1 : 0;
    m_header[193] = 3;
    for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t at = kChannel0 + kChannelBytes * c;
        // A single byte has no byte order, so the depth is stored directly while the sizes go
        // through Put32.
        m_header[at + 2] = 10;
        Put32(at + 4, static_cast<uint32_t>(width));
        Put32(at + 8, static_cast<uint32_t>(height));
        // The code of white, as readers report it (OpenImageIO's HighData)
        // and ImageMagick writes it; 0 would name no white at all.
        PutFloat(at + kHighDataAt, kWhiteCode);
    }
    // Packing 5: each pixel's three 10-bit samples left-justified in a
    // 32-bit word, as the pixels are stored.
    m_header[681] = 5;
    PutText(720, 100, path);
    PutText(820, 12, date);
    PutText(832, 12, clock);
    PutText(908, 32, "Software");
    PutText(940, 32, "v1.0.0");
    // Cineon marks an undefined field with all bits set; zeros would be taken as real values.
    std::memset(m_header + 1024, 0xFF, 12);
    // OpenRead takes the frame rate from this same offset.
    PutFloat(1072, timeBase.GetFramesPerSecond());

    // The header goes first so that the lines land at the offset stored at 4.
    if (!WriteBytes(m_header, kHeaderBytes, 0, false))
        return kRynIoFailure;
    return WriteImageLines(data, lineBytes, height, pitch);
}

int RynFileCin::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage") || !m_open || !m_header)
        return kRynNotSupported;
    RestampImage(data);

    int64_t width = 0, height = 0, lineBytes = 0, code = 0, fieldMode = 0;
    m_media.QueryType64(RynDataMedia::kWidth, &width);
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kRowBytes, &lineBytes);
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kFieldMode, &fieldMode);
    RynRect aspect;
    m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    if (width < 1 || height < 1 || lineBytes < 1)
        return kRynNotSupported;
    // OpenRead checked this offset against the file size; m_header and m_swap must not have
    // changed since, or the seek goes astray.
    if (Seek(true, Field32(4)) != 0)
        return kRynIoFailure;
    const int64_t imageBytes = lineBytes * height;
    data->SetTypeRect(RynDataVideoImage::kPixelAspect, aspect);
    data->SetType64(RynDataVideoImage::kFieldMode, fieldMode);
    data->SetType64(RynDataVideoImage::kRowBytes, lineBytes);
    data->SetType64(RynDataVideoImage::kPixelFormat, code);
    data->SetType64(RynDataVideoImage::kWidth, width);
    data->SetType64(RynDataVideoImage::kHeight, height);
    // Asks the image for the memory, so the address is queried after this and not before.
    data->SetType64(RynDataVideoImage::kPixelBytes, imageBytes);
    int64_t address = 0, used = 0;
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &used);
    // A refused resize leaves no memory to read into.
    if (address == 0 || used < imageBytes)
        return kRynNoMemory;
    return ReadBytes(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), static_cast<uint64_t>(imageBytes), 0)
               ? kRynOk
               : kRynIoFailure;
}
