// Raw video file: header writer and checker, and frame-addressed reads and
// writes (frame n lives at data start + n x frame size, in any order).
#include "media/formats/rawvideo/RynFileRawV.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/RynFourcc.h"

#include <cstdlib>
#include <cstring>

namespace {
// Neither array ends in a zero byte, so they may only be copied or compared with an explicit
// length of 4. The base keeps the bare pointers, which is why the arrays need static lifetime.
const char kHeaderMagic[4] = {'z', 'y', 'v', 'h'};
const char kDataMagic[4] = {'z', 'y', 'v', 'd'};
// Frames begin at or after this offset in no file any file system holds.
constexpr unsigned __int128 kMaxPosition = static_cast<unsigned __int128>(INT64_MAX);

// Four-character codes are kept first character most significant; the
// file holds the characters in reading order.
void PutCode(uint8_t* at, uint32_t code)
{
    // Shifting makes the stored order independent of the host: 'v210' is 0x76323130 and is written
    // as 76 32 31 30. The Put template instead copies a number in host byte order.
    at[0] = uint8_t(code >> 24);
    at[1] = uint8_t(code >> 16);
    at[2] = uint8_t(code >> 8);
    at[3] = uint8_t(code);
}
uint32_t GetCode(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}
} // namespace

RynFileRawV::RynFileRawV() : RynFileRaw(kHeaderMagic, kDataMagic)
{
    SetName("RynFileRawV");
    AddExtension("zavv", "Raw Video File", 0x17, nullptr);
    AddToolkit("ZAV Raw Video File Parser");
    for (uint32_t code : {RynFourcc::Code("v210"), RynFourcc::Code("2vuy"), RynFourcc::Code("r10k"),
                          RynFourcc::Code("RGBA"), RynFourcc::Code("ABGR"), RynFourcc::Code("BGRA"),
                          RynFourcc::Code("rgb "), RynFourcc::Code("24BG")})
        AddFourcc(true, "zavv", code);
}

RynFileRawV::~RynFileRawV()
{
    // Inside a destructor the virtual Close resolves to this class or a base, never to an override
    // in a derived class.
    if (m_open)
        Close();
}

// The size of a frame is worked out from the media description at each call, so height and row
// bytes must be set there before frames are addressed. 1080 rows of 5120 bytes give 5,529,600; a
// missing or negative value gives 0.
uint64_t RynFileRawV::FrameBytes()
{
    int64_t height = 0, lineBytes = 0;
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kRowBytes, &lineBytes);
    if (height <= 0 || lineBytes <= 0)
        return 0;
    return static_cast<uint64_t>(height) * static_cast<uint64_t>(lineBytes);
}

bool RynFileRawV::FramePosition(int64_t frame, uint64_t* position)
{
    if (frame < 0)
        return false;
    // The 128-bit product cannot wrap, so a huge frame number is rejected instead of landing on an
    // earlier frame. With data start 1036 and 5,529,600 bytes a frame, frame 2 lies at 11,060,236.
    // On failure `position` is left untouched.
    const unsigned __int128 at = static_cast<unsigned __int128>(static_cast<uint64_t>(m_dataStart)) +
                                 static_cast<unsigned __int128>(static_cast<uint64_t>(frame)) * FrameBytes();
    if (at > kMaxPosition)
        return false;
    *position = static_cast<uint64_t>(at);
    return true;
}

int RynFileRawV::OpenWrite()
{
    // WriteHeader writes at the current position, so the file has to be rewound first.
    if (Seek(true, 0) != 0)
        return 5;
    int64_t code = 0, width = 0, height = 0, lineBytes = 0, fieldMode = 0, startCode = 0;
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kWidth, &width);
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kRowBytes, &lineBytes);
    m_media.QueryType64(RynDataMedia::kFieldMode, &fieldMode);
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &startCode);
    // Row bytes the caller left out are derived from the pixel code and width, then stored back,
    // because FrameBytes reads them from the media description and would otherwise return 0 and
    // put all frames at the data start.
    if (lineBytes == 0) {
        lineBytes = RynFourcc(static_cast<uint32_t>(code)).GetLineBytes(static_cast<unsigned>(width));
        m_media.SetType64(RynDataMedia::kRowBytes, lineBytes);
    }
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    RynRect aspect;
    m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    uint8_t header[kHeaderSize] = {};
    PutHeaderStart(header, timeBase, startCode);
    PutCode(header + 36, static_cast<uint32_t>(code));
    Put<uint32_t>(header, 40, static_cast<uint32_t>(width));
    Put<uint32_t>(header, 44, static_cast<uint32_t>(height));
    Put<uint32_t>(header, 48, static_cast<uint32_t>(static_cast<uint64_t>(height) * static_cast<uint64_t>(lineBytes)));
    // Only the extents of the aspect rectangle are stored, as absolute values, so edges running
    // from 10 to 0 still give 10. Widening to 64 bits first keeps the subtraction from
    // overflowing.
    Put<uint32_t>(header, 52, static_cast<uint32_t>(std::llabs(int64_t(aspect.right) - aspect.left)));
    Put<uint32_t>(header, 56, static_cast<uint32_t>(std::llabs(int64_t(aspect.bottom) - aspect.top)));
    Put<uint32_t>(header, 60, static_cast<uint32_t>(fieldMode));
    if (!WriteHeader(header))
        return 5;
    // Set only once the header is written; FramePosition counts from here.
    m_dataStart = static_cast<int64_t>(kDataStart);
    return 0;
}

int RynFileRawV::OpenRead()
{
    uint8_t header[kHeaderSize];
    uint64_t headerSize = 0;
    const int status = ReadHeader(header, &headerSize);
    if (status != 0)
        return status;
    // Frames start after the header's announced size plus the 12-byte chunk header, which need not
    // be kDataStart: a 2048-byte header gives 2060. ReadHeader has already capped the size so that
    // this sum fits a signed 64-bit value.
    m_dataStart = static_cast<int64_t>(headerSize + 12);

    const uint32_t width = Get<uint32_t>(header, 40);
    const uint32_t height = Get<uint32_t>(header, 44);
    const uint32_t frameSize = Get<uint32_t>(header, 48);
    const ZAVTimeBase timeBase(Get<int64_t>(header, 12), Get<int64_t>(header, 20));
    int64_t fileSize = 0;
    m_file.QueryType64(RynDataFile::kSize, &fileSize);
    if (fileSize <= 0)
        fileSize = GetFileSize();
    // A file that ends at or before the data start counts as having no data; subtracting
    // regardless would wrap to a huge unsigned number.
    const uint64_t data = fileSize > m_dataStart ? static_cast<uint64_t>(fileSize - m_dataStart) : 0;
    // Width and height travel as 32-bit signed values; larger ones are
    // no raster this file could hold, and they would read as negative.
    if (width > INT32_MAX || height > INT32_MAX)
        return 18;
    m_media.SetTypeTimeBase(RynDataMedia::kFrameRate, timeBase);
    m_media.SetType64(RynDataMedia::kWidth, width);
    m_media.SetType64(RynDataMedia::kHeight, height);
    // The header holds no frame count, so it comes from the file's length. The division drops an
    // incomplete last frame: 11,059,300 bytes at 5,529,600 a frame count as 2. A frame size of
    // zero gives no frames.
    m_media.SetType64(RynDataMedia::kFrameCount, frameSize ? static_cast<int64_t>(data / frameSize) : 0);
    // Row bytes are not in the header either and are recovered from the frame size: 5,529,600 /
    // 1080 = 5120. FrameBytes later multiplies them back.
    m_media.SetType64(RynDataMedia::kRowBytes, height ? frameSize / height : 0);
    m_media.SetType64(RynDataMedia::kVideoCode, GetCode(header + 36));
    // Clearing the top bit keeps both extents non-negative as signed values; 0x80000001 becomes 1.
    // The rectangle is rebuilt from the origin, since its original corner was never stored.
    const int32_t horizontal = static_cast<int32_t>(Get<uint32_t>(header, 52) & 0x7FFFFFFF);
    const int32_t vertical = static_cast<int32_t>(Get<uint32_t>(header, 56) & 0x7FFFFFFF);
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, horizontal, vertical));
    m_media.SetType64(RynDataMedia::kFieldMode, Get<uint32_t>(header, 60));
    m_media.SetType64(RynDataMedia::kFirstTimeCode, Get<int64_t>(header, 28));
    int64_t fileTime = 0;
    m_file.QueryType64(RynDataFile::kCreationTime, &fileTime);
    m_media.SetType64(RynDataMedia::kCreationTime, fileTime);
    return 0;
}

int RynFileRawV::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    int64_t frame = 0, address = 0, size = 0;
    data->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &size);
    // The position depends on the frame number alone, so images can be written in any order and a
    // repeated number overwrites the same place.
    uint64_t position = 0;
    if (!FramePosition(frame, &position))
        return kRynOutOfRange;
    if (Seek(true, position) != 0)
        return kRynIoFailure;
    if (!address)
        return kRynNoMemory;
    // An image buffer larger than a stored frame (alignment, extra lines)
    // must not spill into the next frame's place.
    uint64_t bytes = size > 0 ? static_cast<uint64_t>(size) : 0;
    // A 5,530,000-byte buffer is cut to a 5,529,600-byte frame, while a smaller one writes just
    // its own bytes. If the frame size is unknown (0) no limit applies, and an empty image
    // succeeds without writing.
    const uint64_t frameBytes = FrameBytes();
    if (frameBytes != 0 && bytes > frameBytes)
        bytes = frameBytes;
    if (bytes != 0 && !WriteBytes(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), bytes, 0, false))
        return kRynIoFailure;
    return kRynOk;
}

int RynFileRawV::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    int64_t frame = 0;
    // The requested number is fetched before Restamp and set again after it, so the request holds
    // whatever the restamp does to that field.
    data->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    data->Restamp();
    data->SetType64(RynDataVideoImage::kFrameNumber, frame);
    uint64_t position = 0;
    if (!FramePosition(frame, &position))
        return kRynOutOfRange;
    if (Seek(true, position) != 0)
        return kRynIoFailure;
    const uint64_t frameBytes = FrameBytes();
    int64_t width = 0, height = 0, code = 0, lineBytes = 0, fieldMode = 0, startCode = 0;
    m_media.QueryType64(RynDataMedia::kWidth, &width);
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kRowBytes, &lineBytes);
    m_media.QueryType64(RynDataMedia::kFieldMode, &fieldMode);
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &startCode);
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    RynRect aspect;
    m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    // The image is described before its address is checked, so a caller without a buffer gets
    // kRynNoMemory but can already read the needed size from kPixelBytes.
    data->SetType64(RynDataVideoImage::kWidth, width);
    data->SetType64(RynDataVideoImage::kHeight, height);
    data->SetType64(RynDataVideoImage::kPixelFormat, code);
    data->SetType64(RynDataVideoImage::kRowBytes, lineBytes);
    data->SetTypeTimeBase(RynDataVideoImage::kFrameRate, timeBase);
    data->SetType64(RynDataVideoImage::kPixelBytes, static_cast<int64_t>(frameBytes));
    data->SetType64(RynDataVideoImage::kFieldMode, fieldMode);
    // The time code counts on from the file's first one: frame 10 of a file starting at 90000 is
    // stamped 90010.
    data->SetType64(RynDataVideoImage::kTimeCode, frame + startCode);
    data->SetTypeRect(RynDataVideoImage::kPixelAspect, aspect);
    int64_t address = 0;
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    if (!address)
        return kRynNoMemory;
    if (!ReadBytes(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), frameBytes, 0))
        return kRynIoFailure;
    return kRynOk;
}
