// TIFF reader and writer over libtiff. Written files declare what they hold:
// RGB with one unassociated alpha sample, in R, G, B, A order whatever the
// image's 8-bit four-sample layout, so every reader shows their colours.
// The reader asks the library for the row order its orientation tag names,
// so the bottom-to-top flag always describes the raster delivered.
#include "media/formats/stills/RynFileLibTiff.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynPath.h"
#include "media/core/RynRect.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

struct RynFileLibTiff::State {
    TIFF* handle = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t lineBytes = 0;
    bool bottomUp = false;
    // RGB with one unassociated alpha, 8 or 16 bits, interleaved or in
    // planes, in strips or tiles, stored in either upright row order: its
    // samples are handed on as stored (libtiff's RGBA reader would multiply
    // the colours by the alpha), 16-bit ones cut to 8 as that reader does.
    bool storedSamples = false;
    uint32_t bytesPerSample = 1;
    // 1 for interleaved samples, 4 for one plane per sample.
    uint32_t planes = 1;
    // The tile size of such a file in tiles (0 for strips).
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    // The furthest byte written: the I/O module reports the size the file
    // had when it was opened, so a file being written ends here.
    uint64_t end = 0;
};

namespace {
constexpr uint32_t kRGBA = RynFourcc::Code("RGBA");

void Silent(const char*, const char*, va_list) {}

RynFileLibTiff* Module(void* client) { return static_cast<RynFileLibTiff*>(client); }

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size)
{
    return static_cast<tmsize_t>(RynFileLibTiff::ClientRead(h, buffer, size));
}
tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t size)
{
    return static_cast<tmsize_t>(RynFileLibTiff::ClientWrite(h, buffer, size));
}
toff_t SeekProc(thandle_t h, toff_t offset, int origin) { return RynFileLibTiff::ClientSeek(h, offset, origin); }
int CloseProc(thandle_t h) { return RynFileLibTiff::ClientClose(h); }
toff_t SizeProc(thandle_t h) { return RynFileLibTiff::ClientSize(h); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}
} // namespace

int64_t RynFileLibTiff::ClientRead(void* client, void* buffer, int64_t size)
{
    if (size <= 0)
        return 0;
    return Module(client)->ReadBytes(buffer, static_cast<uint64_t>(size), 0) ? size : 0;
}

int64_t RynFileLibTiff::ClientWrite(void* client, void* buffer, int64_t size)
{
    RynFileLibTiff* module = Module(client);
    if (size <= 0 || !module->WriteBytes(buffer, static_cast<uint64_t>(size), 0, true))
        return 0;
    const uint64_t position = static_cast<uint64_t>(module->Tell());
    if (position > module->m_state->end)
        module->m_state->end = position;
    return size;
}

uint64_t RynFileLibTiff::ClientSeek(void* client, uint64_t offset, int origin)
{
    RynFileLibTiff* module = Module(client);
    int64_t status = -1;
    if (origin == SEEK_SET)
        status = module->Seek(true, offset);
    else if (origin == SEEK_CUR)
        status = module->Seek(false, offset);
    else if (origin == SEEK_END)
        status = module->Seek(true, module->FileEnd() + offset);
    return status == 0 ? static_cast<uint64_t>(module->Tell()) : 0;
}

int RynFileLibTiff::ClientClose(void*) { return 0; }

uint64_t RynFileLibTiff::FileEnd()
{
    const int64_t size = GetFileSize();
    return size > 0 && static_cast<uint64_t>(size) > m_state->end ? static_cast<uint64_t>(size) : m_state->end;
}

uint64_t RynFileLibTiff::ClientSize(void* client)
{
    RynFileLibTiff* module = Module(client);
    const int64_t recorded = module->m_file.Get64(RynDataFile::kSize);
    // A file reference made without the I/O module's answer has no size.
    return static_cast<uint64_t>(recorded > 0 ? recorded : module->GetFileSize());
}

RynFileLibTiff::RynFileLibTiff() : m_state(new State)
{
    SetName("RynFileLibTiff");
    const RynPath found("libtiff library found");
    m_features.SetTypePathN(RynDataMediaFeatures::kText, &found, 0);
    // The library's version text is its three credit lines.
    std::string credits = TIFFGetVersion();
    unsigned row = 1;
    for (size_t start = 0; start <= credits.size() && row <= 3; ++row) {
        size_t end = credits.find('\n', start);
        if (end == std::string::npos)
            end = credits.size();
        std::string line = "    " + credits.substr(start, end - start);
        if (row == 3)
            line += "\n";
        const RynPath text(line.c_str());
        m_features.SetTypePathN(RynDataMediaFeatures::kText, &text, row);
        start = end + 1;
    }
    for (const char* ext : {"tif", "tiff"}) {
        AddExtension(ext, "TIFF File", 0x83, nullptr);
        AddFourcc(true, ext, kRGBA);
    }
    AddToolkit("Libtiff File Parser");
    // The handlers are process-wide, and frames of a sequence may be opened
    // on several threads at once: install them once.
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        TIFFSetErrorHandler(&Silent);
        TIFFSetWarningHandler(&Silent);
        TIFFSetErrorHandlerExt(nullptr);
        TIFFSetWarningHandlerExt(nullptr);
    });
}

RynFileLibTiff::~RynFileLibTiff()
{
    // The base's destructor cannot reach our close hooks any more.
    CloseHandle();
    delete m_state;
}

int RynFileLibTiff::OpenHandle(const char* mode)
{
    CloseHandle();
    m_state->end = 0;
    char name[8192] = {0};
    m_file.GetPath(RynDataFile::kPath).GetNarrow(name, sizeof name);
    // A damaged file must not make the library allocate without bound.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options)
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
    m_state->handle = TIFFClientOpenExt(name, mode, static_cast<thandle_t>(this), &ReadProc, &WriteProc, &SeekProc,
                                        &CloseProc, &SizeProc, &MapProc, &UnmapProc, options);
    if (options)
        TIFFOpenOptionsFree(options);
    return m_state->handle ? 0 : 7;
}

void RynFileLibTiff::CloseHandle()
{
    if (m_state && m_state->handle) {
        TIFFClose(m_state->handle);
        m_state->handle = nullptr;
    }
}

int RynFileLibTiff::OpenRead()
{
    if (OpenHandle("r") != 0)
        return 7;
    uint32_t width = 0, height = 0;
    uint16_t orientation = 0;
    TIFFGetField(m_state->handle, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(m_state->handle, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(m_state->handle, TIFFTAG_ORIENTATION, &orientation);
    // No raster, or one larger than any image buffer, cannot be delivered.
    if (width == 0 || height == 0 ||
        static_cast<int64_t>(width) * height * 4 > RynDataVideoImage::kMaxPixelBytes) {
        CloseHandle();
        return 5;
    }
    m_state->width = width;
    m_state->height = height;
    m_state->lineBytes = width * 4;
    m_state->bottomUp = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    m_state->storedSamples = false;
    m_state->tileWidth = m_state->tileLength = 0;
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0,
             format = SAMPLEFORMAT_UINT;
    uint16_t* extra = nullptr;
    TIFF* t = m_state->handle;
    if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_RGB &&
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits) && (bits == 8 || bits == 16) &&
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format) && format == SAMPLEFORMAT_UINT &&
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples) && samples == 4 &&
        TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar) &&
        (planar == PLANARCONFIG_CONTIG || planar == PLANARCONFIG_SEPARATE) &&
        TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount == 1 && extra &&
        extra[0] == EXTRASAMPLE_UNASSALPHA &&
        (orientation == 0 || orientation == ORIENTATION_TOPLEFT || orientation == ORIENTATION_BOTLEFT)) {
        const uint32_t bytes = bits / 8;
        const uint32_t planes = planar == PLANARCONFIG_CONTIG ? 1 : 4;
        // The bytes of one pixel within a plane.
        const uint64_t pixelBytes = static_cast<uint64_t>(4 / planes) * bytes;
        if (!TIFFIsTiled(t)) {
            m_state->storedSamples = static_cast<uint64_t>(TIFFScanlineSize64(t)) == width * pixelBytes;
        } else {
            // Tiles of whole pixels, no larger than an image buffer.
            uint32_t tw = 0, tl = 0;
            if (TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw) && TIFFGetField(t, TIFFTAG_TILELENGTH, &tl) && tw > 0 &&
                tl > 0 && static_cast<int64_t>(tw) * tl * 4 * bytes <= RynDataVideoImage::kMaxPixelBytes &&
                TIFFTileRowSize64(t) == tw * pixelBytes && TIFFTileSize64(t) == static_cast<uint64_t>(tl) * tw * pixelBytes) {
                m_state->storedSamples = true;
                m_state->tileWidth = tw;
                m_state->tileLength = tl;
            }
        }
        m_state->bytesPerSample = bytes;
        m_state->planes = planes;
    }

    m_media.SetType64(RynDataMedia::kWidth, width);
    m_media.SetType64(RynDataMedia::kHeight, height);
    m_media.SetType64(RynDataMedia::kVideoCode, kRGBA);
    m_media.SetType64(RynDataMedia::kRowBytes, m_state->lineBytes);
    m_media.SetType64(RynDataMedia::kFrameCount, 1);
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, 1, 1));
    m_media.SetType64(RynDataMedia::kFieldMode, 0);
    return 0;
}

int RynFileLibTiff::OpenWrite()
{
    if (OpenHandle("w") != 0)
        return 7;
    RynMetadata metadata;
    m_media.QueryTypeMetadata(RynDataMedia::kMetadata, &metadata);
    std::vector<char> artist(4097, 0);
    if (metadata.GetField(artist.data(), static_cast<int>(artist.size()), 1) && artist[0] != 0)
        TIFFSetField(m_state->handle, TIFFTAG_ARTIST, artist.data());
    return 0;
}

int RynFileLibTiff::CloseRead()
{
    CloseHandle();
    return 0;
}

int RynFileLibTiff::CloseWrite()
{
    CloseHandle();
    return 0;
}

int RynFileLibTiff::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage") || !m_state->handle)
        return kRynNotSupported;
    int64_t width = 0, height = 0, address = 0, size = 0, pitch = 0, bottomUp = 0, code = 0;
    data->QueryType64(RynDataVideoImage::kWidth, &width);
    data->QueryType64(RynDataVideoImage::kHeight, &height);
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &size);
    data->QueryType64(RynDataVideoImage::kRowBytes, &pitch);
    data->QueryType64(RynDataVideoImage::kBottomUp, &bottomUp);
    data->QueryType64(RynDataVideoImage::kPixelFormat, &code);
    if (address == 0 || width < 1 || height < 1 || width > 0xFFFFFF || height > 0xFFFFFF)
        return kRynNotSupported;
    const int64_t lineBytes = width * 4;
    if (pitch <= 0)
        pitch = lineBytes;
    if (pitch < lineBytes || size < pitch * (height - 1) + lineBytes)
        return kRynNotSupported;
    // The samples go out as R, G, B, A, as the tags say.
    int order[4] = {0, 1, 2, 3};
    const RynFourcc fourcc(static_cast<uint32_t>(code));
    const bool fourBytes = fourcc.GetBitsPerPixel() == 32 && fourcc.GetBitsPerComponent() == 8 &&
                           fourcc.GetPixelsPerGroup() == 1;
    if (code != 0 && code != kRGBA) {
        if (!fourBytes)
            return kRynNotSupported;
        fourcc.GetPositions(&order[0], &order[1], &order[2], &order[3]);
        for (int i = 0; i < 4; ++i)
            if (order[i] < 0 || order[i] > 3)
                return kRynNotSupported;
    }
    const bool asItStands = order[0] == 0 && order[1] == 1 && order[2] == 2 && order[3] == 3 && pitch == lineBytes;

    TIFF* t = m_state->handle;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 150.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_ORIENTATION, bottomUp ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT);

    uint8_t* source = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    if (asItStands)
        return TIFFWriteEncodedStrip(t, 0, source, static_cast<tmsize_t>(size)) == -1 ? kRynNotSupported : kRynOk;
    std::vector<uint8_t> strip(static_cast<size_t>(lineBytes * height));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = source + y * pitch;
        uint8_t* out = strip.data() + y * lineBytes;
        for (int64_t x = 0; x < width; ++x, in += 4, out += 4)
            for (int c = 0; c < 4; ++c)
                out[c] = in[order[c]];
    }
    return TIFFWriteEncodedStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size())) == -1 ? kRynNotSupported
                                                                                                : kRynOk;
}

int RynFileLibTiff::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage") || !m_state->handle)
        return kRynNotSupported;
    int64_t frame = 0;
    data->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    data->Restamp();
    data->SetType64(RynDataVideoImage::kFrameNumber, frame);
    const int64_t size = static_cast<int64_t>(m_state->lineBytes) * m_state->height;
    data->SetType64(RynDataVideoImage::kPixelBytes, size);
    int64_t address = 0, used = 0;
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &used);
    if (address == 0 || used < size)
        return kRynNotSupported;
    // The raster comes in the row order the file's orientation names. A
    // strip or tile that cannot be read (a cut file) fails the read rather
    // than leaving part of the image unfilled.
    const int orientation = m_state->bottomUp ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT;
    if (m_state->storedSamples) {
        // Rows in file order, which is the order the orientation names.
        uint8_t* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
        if (!(m_state->tileWidth != 0 ? ReadStoredTiles(out) : ReadStoredStrips(out)))
            return kRynNotSupported;
    } else if (!TIFFReadRGBAImageOriented(m_state->handle, m_state->width, m_state->height,
                                   reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address)), orientation, 1))
        return kRynNotSupported;
    int64_t code = 0, fieldMode = 0;
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kFieldMode, &fieldMode);
    RynRect aspect;
    m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    data->SetType64(RynDataVideoImage::kRowBytes, m_state->lineBytes);
    data->SetType64(RynDataVideoImage::kPixelFormat, code);
    data->SetType64(RynDataVideoImage::kWidth, m_state->width);
    data->SetType64(RynDataVideoImage::kHeight, m_state->height);
    data->SetType64(RynDataVideoImage::kBottomUp, m_state->bottomUp ? 1 : 0);
    data->SetTypeRect(RynDataVideoImage::kPixelAspect, aspect);
    data->SetType64(RynDataVideoImage::kFieldMode, fieldMode);
    return kRynOk;
}

void RynFileLibTiff::PutStoredSamples(const uint8_t* in, uint8_t* out, uint32_t pixels, uint32_t plane) const
{
    // Interleaved: four samples a pixel; in planes: this plane's one.
    const uint32_t perPixel = m_state->planes == 1 ? 4 : 1;
    const uint32_t first = m_state->planes == 1 ? 0 : plane;
    for (uint32_t x = 0; x < pixels; ++x) {
        for (uint32_t s = 0; s < perPixel; ++s) {
            const size_t i = static_cast<size_t>(x) * perPixel + s;
            uint8_t value = in[i];
            if (m_state->bytesPerSample == 2) {
                // Host order (the library swaps); rounded to 8 bits as its RGBA reader does.
                uint16_t wide = 0;
                memcpy(&wide, in + 2 * i, 2);
                value = static_cast<uint8_t>((wide + 128u) / 257u);
            }
            out[static_cast<size_t>(x) * 4 + first + s] = value;
        }
    }
}

bool RynFileLibTiff::ReadStoredStrips(uint8_t* out)
{
    TIFF* t = m_state->handle;
    const bool direct = m_state->planes == 1 && m_state->bytesPerSample == 1;
    std::vector<uint8_t> line(direct ? 0 : static_cast<size_t>(TIFFScanlineSize64(t)));
    // Plane by plane, each one's rows in order: the library decodes a
    // strip once when its rows come one after another.
    for (uint32_t plane = 0; plane < m_state->planes; ++plane) {
        for (uint32_t row = 0; row < m_state->height; ++row) {
            uint8_t* to = out + static_cast<uint64_t>(row) * m_state->lineBytes;
            if (TIFFReadScanline(t, direct ? to : line.data(), row, static_cast<uint16_t>(plane)) < 0)
                return false;
            if (!direct)
                PutStoredSamples(line.data(), to, m_state->width, plane);
        }
    }
    return true;
}

bool RynFileLibTiff::ReadStoredTiles(uint8_t* out)
{
    // Each tile's rows go to their place in the raster; the tiles at the
    // right and bottom edges are cut to the image.
    TIFF* t = m_state->handle;
    const uint32_t tw = m_state->tileWidth, tl = m_state->tileLength;
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize64(t)));
    const size_t tileRow = static_cast<size_t>(TIFFTileRowSize64(t));
    for (uint32_t plane = 0; plane < m_state->planes; ++plane) {
        for (uint32_t y = 0; y < m_state->height; y += tl) {
            for (uint32_t x = 0; x < m_state->width; x += tw) {
                if (TIFFReadEncodedTile(t, TIFFComputeTile(t, x, y, 0, static_cast<uint16_t>(plane)), tile.data(),
                                        static_cast<tmsize_t>(tile.size())) < 0)
                    return false;
                const uint32_t rows = std::min(tl, m_state->height - y), columns = std::min(tw, m_state->width - x);
                for (uint32_t r = 0; r < rows; ++r)
                    PutStoredSamples(tile.data() + r * tileRow,
                                     out + (static_cast<uint64_t>(y) + r) * m_state->lineBytes +
                                         static_cast<uint64_t>(x) * 4,
                                     columns, plane);
            }
        }
    }
    return true;
}
