// Header buffer, open, close and line writing of the still-image modules.
#include "media/formats/stills/RynFileStill.h"

#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"

#include <cstdlib>
#include <cstring>

// Keeps one zeroed header block from open to close for the still-image modules, and moves sizes
// and lines out of image items for them. Open makes the block before the file itself is opened;
// Close frees it, so the next open starts from zeros again. For a write, ReadImageRaster supplies
// the sizes that WriteImageLines later checks against the item's buffer.
RynFileStill::RynFileStill(uint32_t headerBytes) : m_headerBytes(headerBytes) {}

RynFileStill::~RynFileStill() { std::free(m_header); }

int RynFileStill::Open()
{
    if (const int status = BeginOpen())
        return status;
    if (!m_header) {
        // The size doubles as the alignment: aligned_alloc needs a power of two there, and a size
        // that is a multiple of it.
        m_header = static_cast<uint8_t*>(std::aligned_alloc(m_headerBytes, m_headerBytes));
        if (!m_header)
            return kRynIoFailure;
        std::memset(m_header, 0, m_headerBytes);
    }
    return OpenWriteAndRead(OpenBoth::kWriteOnly);
}

int RynFileStill::Close()
{
    if (!m_open)
        return kRynNotOpen;
    Message("Close: %s\n", m_typeName);
    m_open = 0;
    std::free(m_header);
    m_header = nullptr;
    return kRynOk;
}

int RynFileStill::WriteImageLines(RynData* image, uint64_t lineBytes, int64_t height, int64_t pitch)
{
    int64_t address = 0, used = 0;
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    // The last line may lack its padding: 1080 lines of 7680 bytes at a pitch of 8192 need 8192 *
    // 1079 + 7680 = 8846848 bytes.
    image->QueryType64(RynDataVideoImage::kPixelBytes, &used);
    if (address == 0 || used <= 0)
        return 3;
    // A short buffer would make us write memory that is not the image.
    if (static_cast<uint64_t>(pitch) < lineBytes ||
        static_cast<uint64_t>(used) < static_cast<uint64_t>(pitch) * (height - 1) + lineBytes)
        return 3;
    uint8_t* source = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    if (lineBytes == static_cast<uint64_t>(pitch))
        return WriteBytes(source, lineBytes * static_cast<uint64_t>(height), 0, false) ? 0 : 5;
    for (int64_t line = 0; line < height; ++line)
        if (!WriteBytes(source + line * pitch, lineBytes, 0, false))
            return 5;
    return 0;
}

bool RynFileStill::ReadImageRaster(RynData* image, int64_t code, ImageRaster* raster)
{
    image->QueryType64(RynDataVideoImage::kWidth, &raster->width);
    image->QueryType64(RynDataVideoImage::kHeight, &raster->height);
    image->QueryType64(RynDataVideoImage::kRowBytes, &raster->pitch);
    if (raster->width < 1 || raster->height < 1 || raster->width > kMaxSide || raster->height > kMaxSide)
        return false;
    // Line and image sizes leave row padding out; the pitch is passed on unchecked, for
    // WriteImageLines to test.
    raster->lineBytes = RynFourcc(static_cast<uint32_t>(code)).GetLineBytes(static_cast<unsigned>(raster->width));
    raster->imageBytes = raster->lineBytes * static_cast<uint64_t>(raster->height);
    return true;
}

int64_t RynFileStill::RestampImage(RynData* image)
{
    int64_t frame = 0;
    // Read before Restamp and set again after it, so the number holds whatever Restamp does to the
    // item.
    image->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    image->Restamp();
    image->SetType64(RynDataVideoImage::kFrameNumber, frame);
    return frame;
}
