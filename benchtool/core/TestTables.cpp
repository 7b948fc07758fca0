// benchtool's fixed tables and the data-rate model. The sidebar lists, the
// lookups and the computations all read these same rows.
#include "benchtool/core/TestTables.h"

#include <cmath>

const FileSizeRow fileSizeTable[kFileSizeCount] = {
    {"256 MB", 0, 268435456ull},  {"512 MB", 1, 536870912ull},  {"1 GB", 2, 1073741824ull},
    {"4 GB", 3, 4294967296ull},   {"16 GB", 4, 17179869184ull}, {"64 GB", 5, 68719476736ull},
};

// Frame-buffer formats: 0 10-bit YCbCr, 1 8-bit YCbCr, 3 RGBA, 4 10-bit RGB.
const PixelFormatRow pixelFormatTable[kPixelFormatCount] = {
    {"8 bit YUV", 0, 2.0f, 1},
    {"10 bit YUV", 1, 8.0f / 3.0f, 0},
    {"8 bit RGB", 2, 4.0f, 3},
    {"10 bit RGB", 3, 4.0f, 4},
};

const ResolutionRow resolutionTable[kResolutionCount] = {
    {"ntsc", "NTSC", 720, 486, 24, 32},
    {"pal", "PAL", 720, 576, 24, 33},
    {"hd720", "HD-720p", 1280, 720, 42, 4},
    {"hd1080i", "HD-1080i", 1920, 1080, 84, 2},
    {"hd1080p", "HD-1080p", 1920, 1080, 84, 8},
    {"2k1080", "2K-1080", 2048, 1080, 0, 112},
    {"2k1556", "2K-1556", 2048, 1556, 0, 0},
    {"3kRedHD", "3K RED HD", 2880, 1620, 0, 0},
    {"3kRedWS", "3K RED WS", 3072, 1284, 0, 0},
    {"3kRed", "3K RED", 3072, 1620, 0, 0},
    {"4kRedHD", "4K RED HD", 3840, 2160, 0, 0},
    {"4kRedWS", "4K RED WS", 4096, 1708, 0, 0},
    {"quad", "UltraHD", 3840, 2160, 0, 92},
    {"4kDCI241", "4K-DCI 2.4:1", 4096, 1714, 0, 0},
    {"4kDCI191", "4K-DCI 1.9:1", 3996, 2160, 0, 0},
    {"4kAcdmy", "4K-Academy", 3656, 2664, 0, 0},
    {"4k2160", "4K-2160", 4096, 2160, 0, 96},
    {"4k3072", "4K-3072", 4096, 3072, 0, 0},
    {"4kFull", "4K-Full", 4096, 3112, 0, 0},
    {"5kRedANA", "5K RED ANA", 3296, 2700, 0, 0},
    {"5kredHD", "5K RED HD", 4800, 2700, 0, 0},
    {"5kredWS", "5K RED WS", 5120, 2160, 0, 0},
    {"5kRed2:1", "5K RED 2:1", 5120, 2560, 0, 0},
    {"5kRed", "5K RED", 5120, 2700, 0, 0},
};

const FrameRateRow frameRateTable[kFrameRateCount] = {
    {14, "14.98", 14.985, true}, {15, "15.00", 15.0, false}, {23, "23.98", 23.976, true},
    {24, "24", 24.0, false},     {25, "25", 25.0, false},    {29, "29.97", 29.97, true},
    {30, "30", 30.0, false},     {48, "48", 48.0, false},    {50, "50", 50.0, false},
    {59, "59.94", 59.94, true},  {60, "60", 60.0, false},    {96, "96", 96.0, false},
    {120, "120", 120.0, false},  {240, "240", 240.0, false},
};

const CodecRow codecTable[kCodecCount] = {
    {"noVideo", "(No Video)", 1, 1, 0, 0, 0},
    {"yuv8b", "8bit YUV", 2, 1, 2, 0, 0},
    {"rgba8b", "8bit RGBA", 4, 1, 4, 0, 0},
    {"yuv10b", "10bit YUV", 8, 3, 8.0 / 3.0, 0, 0},
    {"rgb10b", "10bit RGB", 4, 1, 4, 0, 0},
    {"rgb16b", "16bit RGB", 6, 1, 6, 0, 0},
    {"rgba16b", "16bit RGBA", 8, 1, 8, 0, 0},
    {"aplInter", "Apple Intermed", 2, 1, 0.225276717, 0, 0},
    {"zavraw10", "ZAV RAW 10bit DNG", 4, 1, 1.25, 0, 0},
    {"zavraw12", "ZAV RAW 12bit DNG", 4, 1, 1.5, 0, 0},
    {"avcI50", "AVC-Intra 50", 8, 3, 0, 50, 5},
    {"avcI100", "AVC-Intra 100", 8, 3, 0, 100, 5},
    {"avcI200", "AVC-Intra 200", 8, 3, 0, 200, 5},
    {"avcHD", "AVCHD", 2, 1, 0, 24, 1},
    {"canR", "Canon RAW", 4, 1, 1.379310344, 0, 0},
    {"cf422", "CineForm 422", 8, 3, 0.289351852, 0, 4},
    {"cf444", "CineForm 444", 4, 1, 0.578703704, 0, 4},
    {"cfRaw", "CineForm RAW", 8, 3, 0.289351852, 0, 4},
    {"cf3D", "CineForm 3D", 4, 1, 0.578703704, 0, 4},
    {"dnx36", "DNxHD 36", 2, 1, 0.09052, 0, 0},
    {"dnx145", "DNxHD 145", 2, 1, 0.291652893, 0, 0},
    {"dnx220", "DNxHD 220", 8, 3, 0.442507837, 0, 0},
    {"dv25", "DV25", 2, 1, 0.34294, 0, 0},
    {"dv50", "DV50", 2, 1, 0.68587, 0, 0},
    {"dvcPHD", "DVCProHD", 2, 1, 0.26042, 0, 0},
    {"hdv", "HDV", 2, 1, 0, 0, 2},
    {"SRLite", "HDCAM-SR Lite", 8, 3, 0.44251, 0, 6},
    {"SR", "HDCAM-SR", 8, 3, 0.88502, 0, 6},
    {"SRSQ", "HDCAM-SR 444 SQ", 4, 1, 0.88502, 0, 6},
    {"SRHQ", "HDCAM-SR 444 HQ", 4, 1, 1.77003, 0, 6},
    {"prProx", "ProRes (Proxy)", 8, 3, 0.62, 0, 3},
    {"prLT", "ProRes (LT)", 8, 3, 1.39, 0, 3},
    {"pr", "ProRes", 8, 3, 2, 0, 3},
    {"prHQ", "ProRes (HQ)", 8, 3, 3, 0, 3},
    {"pr444", "ProRes 4444", 4, 1, 4.5, 0, 3},
    {"red18", "REDCODE (18:1)", 1, 1, 18, 0, 8},
    {"red15", "REDCODE (15:1)", 1, 1, 15, 0, 8},
    {"red14", "REDCODE (14:1)", 1, 1, 14, 0, 8},
    {"red13", "REDCODE (13:1)", 1, 1, 13, 0, 8},
    {"red12", "REDCODE (12:1)", 1, 1, 12, 0, 8},
    {"red11", "REDCODE (11:1)", 1, 1, 11, 0, 8},
    {"red10", "REDCODE (10:1)", 1, 1, 10, 0, 8},
    {"red9", "REDCODE (9:1)", 1, 1, 9, 0, 8},
    {"red8", "REDCODE (8:1)", 1, 1, 8, 0, 8},
    {"red7", "REDCODE (7:1)", 1, 1, 7, 0, 8},
    {"red6", "REDCODE (6:1)", 1, 1, 6, 0, 8},
    {"red5", "REDCODE (5:1)", 1, 1, 5, 0, 8},
    {"red4", "REDCODE (4:1)", 1, 1, 4, 0, 8},
    {"red3", "REDCODE (3:1)", 1, 1, 3, 0, 8},
    {"redRC28", "RED ONE RC28", 1, 1, 15.43, 0, 8},
    {"redRC36", "RED ONE RC36", 1, 1, 12, 0, 8},
    {"redRC42", "RED ONE RC42", 1, 1, 10.29, 0, 8},
    {"sony16R", "Sony 16-bit RAW", 8, 1, 1.111111112, 0, 0},
    {"xavcHD30", "XAVC-HD", 8, 3, 0, 100, 7},
    {"xavc4K24", "XAVC-4K", 4, 1, 0, 300, 7},
    {"xdcEX", "XDCAM EX", 8, 3, 0.070398974, 0, 0},
    {"xdcHD", "XDCAM HD", 8, 3, 0.100569963, 0, 0},
};

const ResolutionRow *findResolution(const QString &key)
{
    for (const ResolutionRow &row : resolutionTable) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

const CodecRow *findCodec(const QString &key)
{
    for (const CodecRow &row : codecTable) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

const FrameRateRow *findFrameRate(int id)
{
    for (const FrameRateRow &row : frameRateTable) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

const FileSizeRow *findFileSize(int id)
{
    for (const FileSizeRow &row : fileSizeTable) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

int codecCount()
{
    return kCodecCount;
}

int resolutionCount()
{
    return kResolutionCount;
}

double dataRate(const ResolutionRow &resolution, const FrameRateRow &rate, const CodecRow &codec, double *ratio)
{
    const uint32_t w = resolution.width, h = resolution.height;
    const double P = double(uint32_t(w * h));
    const double r = rate.rate;
    const double k = codec.k;
    const double B = double(uint32_t(codec.megabits * 1000000u) >> 3);
    double R;
    switch (codec.model) {
    case 1:
        R = B;
        break;
    case 2:
        R = h == 720 ? 2375000.0 : 3125000.0;
        break;
    case 3: {
        const double F = resolution.sizeFactor ? double(resolution.sizeFactor) : double(w) * double(h) / 2073600.0 * 84.0;
        R = F * k * 4096.0 * r;
        break;
    }
    case 4:
        R = std::pow(P / 2073600.0, 0.7) * r * 2073600.0 * k;
        break;
    case 5: {
        const double rp = (r > 24.0 && r < 30.0) ? 30.0 : r;
        const double Bp = h <= 720 ? B * 1.125 : B;
        R = rp / 23.976 * P / 2073600.0 * Bp;
        break;
    }
    case 6: {
        double kp = k;
        if (w >= 2048) {
            if (h == 1080)
                kp *= 1.12388;
            else if (h == 1556)
                kp *= 0.78007;
        }
        if (h <= 720)
            kp *= 1.125;
        R = r * P * kp;
        break;
    }
    case 7:
        R = B * r / 30.0;
        break;
    case 8:
        R = r * P * (1.0 / k) * 1.375;
        break;
    default:
        R = r * P * k;
        break;
    }
    if (ratio) {
        const double g = codec.model == 8 ? 1.375 : double(codec.ratioNum) / double(codec.ratioDen);
        // A rate of 0 (the "no video" row) has no ratio; never divide by it.
        *ratio = R > 0 ? r * P * g / R : 0.0;
    }
    return R;
}

uint64_t modelFrameBytes(const ResolutionRow &resolution, const CodecRow &codec)
{
    const double P = double(uint32_t(resolution.width * resolution.height));
    const double bpp = dataRate(resolution, *findFrameRate(60), codec) / (P * 60.0);
    return uint64_t(std::ceil(bpp * P));
}
