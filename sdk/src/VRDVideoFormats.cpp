// Format tables of the SDK: one row per video format, one descriptor cell per
// standard and frame-buffer format, and the decision rows that compose a
// format from a channel's reported state.
#include "sdk/src/VRDVideoFormats.h"

namespace {

// One video format. Lines and pixels describe the whole picture, while the standard is that of a
// single quadrant: row 83 is 2160 by 3840 but has standard 4, whose descriptor cells are 1080 by
// 1920. Code that needs a memory layout must therefore combine the standard with the wide2K and
// quad flags.
struct VideoFormatRow {
    // An empty name is what marks a hole. FormatRow tests nothing else, so a new row without a
    // name would stay invisible to the size, standard and rate lookups.
    const char* displayName;
    uint32_t lines;
    uint32_t pixels;
    int32_t standard;
    // The code counts frames, not fields: 1080i 59.94 has code 4, the same as 1080p 29.97, while
    // 1080p 59.94a has code 2.
    int32_t rate;
    // False for formats 64 to 68 although they are 2048 pixels wide, because the cells of standard
    // 5 already hold that width and need no override.
    bool wide2K;  // 2048-pixel lines taken from the 1080-line rows
    // Makes GetVideoFormatFrameBytes multiply the size of one quadrant by four.
    bool quad;    // four-quadrant format
};

// Indexed by VRDVideoFormat value 0-116; holes are not formats.
const VideoFormatRow kVideoFormats[] = {
    {"", 0, 0, 6, 4, false, false},  // 0 VRD_FORMAT_UNKNOWN
    {"1080i 50.00", 1080, 1920, 0, 5, false, false},  // 1 VRD_FORMAT_1080i_5000
    {"1080i 59.94", 1080, 1920, 0, 4, false, false},  // 2 VRD_FORMAT_1080i_5994
    {"1080i 60.00", 1080, 1920, 0, 3, false, false},  // 3 VRD_FORMAT_1080i_6000
    {"720p 59.94", 720, 1280, 1, 2, false, false},  // 4 VRD_FORMAT_720p_5994
    {"720p 60.00", 720, 1280, 1, 1, false, false},  // 5 VRD_FORMAT_720p_6000
    {"1080psf 23.98", 1080, 1920, 0, 7, false, false},  // 6 VRD_FORMAT_1080psf_2398
    {"1080psf 24.00", 1080, 1920, 0, 6, false, false},  // 7 VRD_FORMAT_1080psf_2400
    {"1080p 29.97", 1080, 1920, 4, 4, false, false},  // 8 VRD_FORMAT_1080p_2997
    {"1080p 30.00", 1080, 1920, 4, 3, false, false},  // 9 VRD_FORMAT_1080p_3000
    {"1080p 25.00", 1080, 1920, 4, 5, false, false},  // 10 VRD_FORMAT_1080p_2500
    {"1080p 23.98", 1080, 1920, 4, 7, false, false},  // 11 VRD_FORMAT_1080p_2398
    {"1080p 24.00", 1080, 1920, 4, 6, false, false},  // 12 VRD_FORMAT_1080p_2400
    {"1080p 2K 23.98", 1080, 2048, 4, 7, true, false},  // 13 VRD_FORMAT_1080p_2K_2398
    {"1080p 2K 24.00", 1080, 2048, 4, 6, true, false},  // 14 VRD_FORMAT_1080p_2K_2400
    {"1080psf 2K 23.98", 1080, 2048, 0, 7, true, false},  // 15 VRD_FORMAT_1080psf_2K_2398
    {"1080psf 2K 24.00", 1080, 2048, 0, 6, true, false},  // 16 VRD_FORMAT_1080psf_2K_2400
    {"720p 50", 720, 1280, 1, 8, false, false},  // 17 VRD_FORMAT_720p_5000
    {"1080p 50.00b", 1080, 1920, 0, 8, false, false},  // 18 VRD_FORMAT_1080p_5000_B
    {"1080p 59.94b", 1080, 1920, 0, 2, false, false},  // 19 VRD_FORMAT_1080p_5994_B
    {"1080p 60.00b", 1080, 1920, 0, 1, false, false},  // 20 VRD_FORMAT_1080p_6000_B
    {"720p 23.98", 720, 1280, 1, 7, false, false},  // 21 VRD_FORMAT_720p_2398
    {"720p 25.00", 720, 1280, 1, 5, false, false},  // 22 VRD_FORMAT_720p_2500
    {"1080p 50.00a", 1080, 1920, 4, 8, false, false},  // 23 VRD_FORMAT_1080p_5000_A
    {"1080p 59.94a", 1080, 1920, 4, 2, false, false},  // 24 VRD_FORMAT_1080p_5994_A
    {"1080p 60.00a", 1080, 1920, 4, 1, false, false},  // 25 VRD_FORMAT_1080p_6000_A
    {"1080p 2K 25", 1080, 2048, 4, 5, true, false},  // 26 VRD_FORMAT_1080p_2K_2500
    {"1080psf 2K 25", 1080, 2048, 0, 5, true, false},  // 27 VRD_FORMAT_1080psf_2K_2500
    {"1080psf 25", 1080, 1920, 0, 5, false, false},  // 28 VRD_FORMAT_1080psf_2500_2
    {"1080psf 29.97", 1080, 1920, 0, 4, false, false},  // 29 VRD_FORMAT_1080psf_2997_2
    {"1080psf 30", 1080, 1920, 0, 3, false, false},  // 30 VRD_FORMAT_1080psf_3000_2
    {"", 0, 0, 6, 4, false, false},  // 31
    {"525 59.94", 486, 720, 2, 4, false, false},  // 32 VRD_FORMAT_525_5994
    {"625 50.00", 576, 720, 3, 5, false, false},  // 33 VRD_FORMAT_625_5000
    {"525 23.98", 486, 720, 2, 7, false, false},  // 34 VRD_FORMAT_525_2398
    {"525 24.00", 486, 720, 2, 6, false, false},  // 35 VRD_FORMAT_525_2400
    {"525psf 29.97", 486, 720, 2, 4, false, false},  // 36 VRD_FORMAT_525psf_2997
    {"625psf 25", 576, 720, 3, 5, false, false},  // 37 VRD_FORMAT_625psf_2500
    {"", 0, 0, 6, 4, false, false},  // 38
    {"", 0, 0, 6, 4, false, false},  // 39
    {"", 0, 0, 6, 4, false, false},  // 40
    {"", 0, 0, 6, 4, false, false},  // 41
    {"", 0, 0, 6, 4, false, false},  // 42
    {"", 0, 0, 6, 4, false, false},  // 43
    {"", 0, 0, 6, 4, false, false},  // 44
    {"", 0, 0, 6, 4, false, false},  // 45
    {"", 0, 0, 6, 4, false, false},  // 46
    {"", 0, 0, 6, 4, false, false},  // 47
    {"", 0, 0, 6, 4, false, false},  // 48
    {"", 0, 0, 6, 4, false, false},  // 49
    {"", 0, 0, 6, 4, false, false},  // 50
    {"", 0, 0, 6, 4, false, false},  // 51
    {"", 0, 0, 6, 4, false, false},  // 52
    {"", 0, 0, 6, 4, false, false},  // 53
    {"", 0, 0, 6, 4, false, false},  // 54
    {"", 0, 0, 6, 4, false, false},  // 55
    {"", 0, 0, 6, 4, false, false},  // 56
    {"", 0, 0, 6, 4, false, false},  // 57
    {"", 0, 0, 6, 4, false, false},  // 58
    {"", 0, 0, 6, 4, false, false},  // 59
    {"", 0, 0, 6, 4, false, false},  // 60
    {"", 0, 0, 6, 4, false, false},  // 61
    {"", 0, 0, 6, 4, false, false},  // 62
    {"", 0, 0, 6, 4, false, false},  // 63
    {"1556psf 2K 14.98", 1556, 2048, 5, 14, false, false},  // 64 VRD_FORMAT_2K_1498
    {"1556psf 2K 15.00", 1556, 2048, 5, 13, false, false},  // 65 VRD_FORMAT_2K_1500
    {"1556psf 2K 23.98", 1556, 2048, 5, 7, false, false},  // 66 VRD_FORMAT_2K_2398
    {"1556psf 2K 24.00", 1556, 2048, 5, 6, false, false},  // 67 VRD_FORMAT_2K_2400
    {"1556psf 2K 25.00", 1556, 2048, 5, 5, false, false},  // 68 VRD_FORMAT_2K_2500
    {"", 0, 0, 6, 4, false, false},  // 69
    {"", 0, 0, 6, 4, false, false},  // 70
    {"", 0, 0, 6, 4, false, false},  // 71
    {"", 0, 0, 6, 4, false, false},  // 72
    {"", 0, 0, 6, 4, false, false},  // 73
    {"", 0, 0, 6, 4, false, false},  // 74
    {"", 0, 0, 6, 4, false, false},  // 75
    {"", 0, 0, 6, 4, false, false},  // 76
    {"", 0, 0, 6, 4, false, false},  // 77
    {"", 0, 0, 6, 4, false, false},  // 78
    {"", 0, 0, 6, 4, false, false},  // 79
    {"4x1920x1080psf 23.98", 2160, 3840, 0, 7, false, true},  // 80 VRD_FORMAT_4x1920x1080psf_2398
    {"4x1920x1080psf 24.00", 2160, 3840, 0, 6, false, true},  // 81 VRD_FORMAT_4x1920x1080psf_2400
    {"4x1920x1080psf 25.00", 2160, 3840, 0, 5, false, true},  // 82 VRD_FORMAT_4x1920x1080psf_2500
    {"4x1920x1080p 23.98", 2160, 3840, 4, 7, false, true},  // 83 VRD_FORMAT_4x1920x1080p_2398
    {"4x1920x1080p 24.00", 2160, 3840, 4, 6, false, true},  // 84 VRD_FORMAT_4x1920x1080p_2400
    {"4x1920x1080p 25.00", 2160, 3840, 4, 5, false, true},  // 85 VRD_FORMAT_4x1920x1080p_2500
    {"4x2048x1080psf 23.98", 2160, 4096, 0, 7, true, true},  // 86 VRD_FORMAT_4x2048x1080psf_2398
    {"4x2048x1080psf 24.00", 2160, 4096, 0, 6, true, true},  // 87 VRD_FORMAT_4x2048x1080psf_2400
    {"4x2048x1080psf 25.00", 2160, 4096, 0, 5, true, true},  // 88 VRD_FORMAT_4x2048x1080psf_2500
    {"4x2048x1080p 23.98", 2160, 4096, 4, 7, true, true},  // 89 VRD_FORMAT_4x2048x1080p_2398
    {"4x2048x1080p 24.00", 2160, 4096, 4, 6, true, true},  // 90 VRD_FORMAT_4x2048x1080p_2400
    {"4x2048x1080p 25.00", 2160, 4096, 4, 5, true, true},  // 91 VRD_FORMAT_4x2048x1080p_2500
    {"4x1920x1080p 29.97", 2160, 3840, 4, 4, false, true},  // 92 VRD_FORMAT_4x1920x1080p_2997
    {"4x1920x1080p 30.00", 2160, 3840, 4, 3, false, true},  // 93 VRD_FORMAT_4x1920x1080p_3000
    {"4x1920x1080psf 29.97", 2160, 3840, 0, 4, false, true},  // 94 VRD_FORMAT_4x1920x1080psf_2997
    {"4x1920x1080psf 30.00", 2160, 3840, 0, 3, false, true},  // 95 VRD_FORMAT_4x1920x1080psf_3000
    {"4x2048x1080p 29.97", 2160, 4096, 4, 4, true, true},  // 96 VRD_FORMAT_4x2048x1080p_2997
    {"4x2048x1080p 30.00", 2160, 4096, 4, 3, true, true},  // 97 VRD_FORMAT_4x2048x1080p_3000
    {"4x2048x1080psf 29.97", 2160, 4096, 0, 4, true, true},  // 98 VRD_FORMAT_4x2048x1080psf_2997
    {"4x2048x1080psf 30.00", 2160, 4096, 0, 3, true, true},  // 99 VRD_FORMAT_4x2048x1080psf_3000
    {"4x1920x1080p 50.00", 2160, 3840, 4, 8, false, true},  // 100 VRD_FORMAT_4x1920x1080p_5000
    {"4x1920x1080p 59.94", 2160, 3840, 4, 2, false, true},  // 101 VRD_FORMAT_4x1920x1080p_5994
    {"4x1920x1080p 60.00", 2160, 3840, 4, 1, false, true},  // 102 VRD_FORMAT_4x1920x1080p_6000
    {"4x2048x1080p 50.00", 2160, 4096, 4, 8, true, true},  // 103 VRD_FORMAT_4x2048x1080p_5000
    {"4x2048x1080p 59.94", 2160, 4096, 4, 2, true, true},  // 104 VRD_FORMAT_4x2048x1080p_5994
    {"4x2048x1080p 60.00", 2160, 4096, 4, 1, true, true},  // 105 VRD_FORMAT_4x2048x1080p_6000
    {"4x2048x1080p 47.95", 2160, 4096, 4, 10, true, true},  // 106 VRD_FORMAT_4x2048x1080p_4795
    {"4x2048x1080p 48.00", 2160, 4096, 4, 9, true, true},  // 107 VRD_FORMAT_4x2048x1080p_4800
    {"4x2048x1080p 119.88", 2160, 4096, 4, 12, true, true},  // 108 VRD_FORMAT_4x2048x1080p_11988
    {"4x2048x1080p 120.00", 2160, 4096, 4, 11, true, true},  // 109 VRD_FORMAT_4x2048x1080p_12000
    {"2048x1080p 60.00a", 1080, 2048, 4, 1, true, false},  // 110 VRD_FORMAT_1080p_2K_6000
    {"2048x1080p 59.94a", 1080, 2048, 4, 2, true, false},  // 111 VRD_FORMAT_1080p_2K_5994
    {"2048x1080p 29.97", 1080, 2048, 4, 4, true, false},  // 112 VRD_FORMAT_1080p_2K_2997
    {"2048x1080p 30.00", 1080, 2048, 4, 3, true, false},  // 113 VRD_FORMAT_1080p_2K_3000
    {"2048x1080p 50.00a", 1080, 2048, 4, 8, true, false},  // 114 VRD_FORMAT_1080p_2K_5000
    {"2048x1080p 47.95a", 1080, 2048, 4, 10, true, false},  // 115 VRD_FORMAT_1080p_2K_4795
    {"2048x1080p 48.00a", 1080, 2048, 4, 9, true, false},  // 116 VRD_FORMAT_1080p_2K_4800
};
// Taken from the array itself, so the range checks follow when rows are added. Rows must still be
// added in format-number order, because the position is the key.
const int32_t kNumVideoFormatRows = int32_t(sizeof(kVideoFormats) / sizeof(kVideoFormats[0]));

// Gives the row of a real format, or null for a number outside the table and for a hole, format 0
// included. The size, standard, rate and flag getters below all go through it, and each turns null
// into its own fallback value.
const VideoFormatRow* FormatRow(VRDVideoFormat format)
{
    // The lower bound is needed as well, since a format can be built by a cast from a signed
    // integer.
    if (format < 0 || format >= kNumVideoFormatRows)
        return nullptr;
    const VideoFormatRow& row = kVideoFormats[format];
    return row.displayName[0] ? &row : nullptr;
}

struct FrameBufferFormatRow {
    const char* identifier;
    const char* shortName;
    const char* longName;
};

// The position is the frame-buffer format number, so the order must follow the enum. The enum
// fixes the array length: a row left out at the end would hold null pointers, from which
// FrameBufferFormatToString must not build a string.
const FrameBufferFormatRow kFrameBufferFormats[VRD_FBF_NUMFRAMEBUFFERFORMATS] = {
    {"VRD_FBF_10BIT_YCBCR", "10BIT_YCBCR", "10 Bit YCbCr"},
    {"VRD_FBF_8BIT_YCBCR", "8BIT_YCBCR", "8 Bit YCbCr - UYVY"},
    {"VRD_FBF_ARGB", "ARGB", "8 Bit ARGB"},
    {"VRD_FBF_RGBA", "RGBA", "8 Bit RGBA"},
    {"VRD_FBF_10BIT_RGB", "10BIT_RGB", "10 Bit RGB"},
    {"VRD_FBF_8BIT_YCBCR_YUY2", "8BIT_YCBCR_YUY2", "8 Bit YCbCr - YUY2"},
    {"VRD_FBF_ABGR", "ABGR", "8 Bit ABGR"},
    {"VRD_FBF_10BIT_DPX", "10BIT_DPX", "10 Bit RGB - DPX compatible"},
    {"VRD_FBF_10BIT_YCBCR_DPX", "10BIT_YCBCR_DPX", "10 Bit YCbCr - DPX compatible"},
    {"VRD_FBF_8BIT_DVCPRO", "", "8 Bit DVCPro YCbCr - UYVY"},
    {"VRD_FBF_8BIT_QREZ", "", "8 Bit QRez YCbCr - UYVY"},
    {"VRD_FBF_8BIT_HDV", "", "8 Bit HDV YCbCr - UYVY"},
    {"VRD_FBF_24BIT_RGB", "24BIT_RGB", "8 Bit RGB"},
    {"VRD_FBF_24BIT_BGR", "24BIT_BGR", "8 Bit BGR"},
    {"VRD_FBF_10BIT_YCBCRA", "", "10 Bit YCbCrA"},
    {"VRD_FBF_10BIT_DPX_LITTLEENDIAN", "DPX_LITTLEENDIAN", "10 Bit RGB - DPX Little Endian"},
    {"VRD_FBF_48BIT_RGB", "48BIT_RGB", "48 Bit RGB"},
    {"VRD_FBF_PRORES", "", "10 Bit YCbCr - Compressed"},
    {"VRD_FBF_PRORES_DVCPRO", "", "10 Bit YCbCr DVCPro - Compressed"},
    {"VRD_FBF_PRORES_HDV", "", "10 Bit YCbCr HDV - Compressed"},
    {"VRD_FBF_10BIT_RGB_PACKED", "", "10 Bit RGB Packed"},
    {"VRD_FBF_10BIT_ARGB", "", "10 Bit ARGB"},
    {"VRD_FBF_16BIT_ARGB", "", "16 Bit ARGB"},
    {"VRD_FBF_UNUSED_23", "", "Unknown 23"},
    // The raw formats carry the identifier texts of their cooked relatives.
    {"VRD_FBF_10BIT_RGB", "10BIT_RAW_RGB", "10 Bit Raw RGB"},
    {"VRD_FBF_10BIT_YCBCR", "10BIT_RAW_YCBCR", "10 Bit Raw YCbCr"},
};

// {lines, pixels, pitch in 32-bit words} by standard and frame-buffer format;
// {0, 0, 0} where the combination does not exist.
struct DescriptorCell {
    // Lines of one frame, without VANC. The half-size format 10 has its own count, 540 for
    // standard 0.
    int32_t lines;
    // Can be narrower than the picture: format 11 stores 1440 pixels a line for standard 0, and
    // format 9 stores 1280.
    int32_t pixels;
    // Multiply by 4 for bytes. At 1920 pixels, format 1 takes 2 bytes a pixel, so 3840 bytes or
    // 960 words; format 0 takes 5120 bytes or 1280 words.
    int32_t pitch;
};

// The first index is the standard and the second the frame-buffer format. Standards 0 and 4 have
// the same cells except for raw formats 24 and 25, which exist just for standards 4 and 5. Format
// 0 rows are padded to groups of 48 pixels, so 1280 pixels take the room of 1296: 3456 bytes, or
// 864 words.
const DescriptorCell kDescriptorCells[VRD_STANDARD_INVALID][VRD_FBF_NUMFRAMEBUFFERFORMATS] = {
    {  // standard 0
        {1080, 1920, 1280},  // 0
        {1080, 1920, 960},  // 1
        {1080, 1920, 1920},  // 2
        {1080, 1920, 1920},  // 3
        {1080, 1920, 1920},  // 4
        {1080, 1920, 960},  // 5
        {1080, 1920, 1920},  // 6
        {1080, 1920, 1920},  // 7
        {1080, 1920, 1280},  // 8
        {1080, 1280, 640},  // 9
        {540, 960, 480},  // 10
        {1080, 1440, 720},  // 11
        {1080, 1920, 1440},  // 12
        {1080, 1920, 1440},  // 13
        {1080, 1920, 1920},  // 14
        {1080, 1920, 1920},  // 15
        {1080, 1920, 2880},  // 16
        {0, 0, 0},  // 17
        {0, 0, 0},  // 18
        {0, 0, 0},  // 19
        {1080, 1920, 1920},  // 20
        {1080, 1920, 2560},  // 21
        {1080, 1920, 3840},  // 22
        {0, 0, 0},  // 23
        {0, 0, 0},  // 24
        {0, 0, 0},  // 25
    },
    {  // standard 1
        {720, 1280, 864},  // 0
        {720, 1280, 640},  // 1
        {720, 1280, 1280},  // 2
        {720, 1280, 1280},  // 3
        {720, 1280, 1280},  // 4
        {720, 1280, 640},  // 5
        {720, 1280, 1280},  // 6
        {720, 1280, 1280},  // 7
        {720, 1280, 864},  // 8
        {720, 960, 480},  // 9
        {360, 640, 320},  // 10
        {720, 960, 480},  // 11
        {720, 1280, 960},  // 12
        {720, 1280, 960},  // 13
        {720, 1280, 1280},  // 14
        {720, 1280, 1280},  // 15
        {720, 1280, 1920},  // 16
        {0, 0, 0},  // 17
        {0, 0, 0},  // 18
        {0, 0, 0},  // 19
        {720, 1280, 1280},  // 20
        {720, 1280, 1706},  // 21
        {720, 1280, 2560},  // 22
        {0, 0, 0},  // 23
        {0, 0, 0},  // 24
        {0, 0, 0},  // 25
    },
    {  // standard 2
        {486, 720, 480},  // 0
        {486, 720, 360},  // 1
        {486, 720, 720},  // 2
        {486, 720, 720},  // 3
        {486, 720, 720},  // 4
        {486, 720, 360},  // 5
        {486, 720, 720},  // 6
        {486, 720, 720},  // 7
        {486, 720, 480},  // 8
        {0, 0, 0},  // 9
        {0, 0, 0},  // 10
        {0, 0, 0},  // 11
        {486, 720, 540},  // 12
        {486, 720, 540},  // 13
        {486, 720, 720},  // 14
        {486, 720, 720},  // 15
        {486, 720, 1080},  // 16
        {0, 0, 0},  // 17
        {0, 0, 0},  // 18
        {0, 0, 0},  // 19
        {486, 720, 720},  // 20
        {486, 720, 960},  // 21
        {486, 720, 1440},  // 22
        {0, 0, 0},  // 23
        {0, 0, 0},  // 24
        {0, 0, 0},  // 25
    },
    {  // standard 3
        {576, 720, 480},  // 0
        {576, 720, 360},  // 1
        {576, 720, 720},  // 2
        {576, 720, 720},  // 3
        {576, 720, 720},  // 4
        {576, 720, 360},  // 5
        {576, 720, 720},  // 6
        {576, 720, 720},  // 7
        {576, 720, 480},  // 8
        {0, 0, 0},  // 9
        {0, 0, 0},  // 10
        {0, 0, 0},  // 11
        {576, 720, 540},  // 12
        {576, 720, 540},  // 13
        {576, 720, 720},  // 14
        {576, 720, 720},  // 15
        {576, 720, 1080},  // 16
        {0, 0, 0},  // 17
        {0, 0, 0},  // 18
        {0, 0, 0},  // 19
        {576, 720, 720},  // 20
        {576, 720, 960},  // 21
        {576, 720, 1440},  // 22
        {0, 0, 0},  // 23
        {0, 0, 0},  // 24
        {0, 0, 0},  // 25
    },
    {  // standard 4
        {1080, 1920, 1280},  // 0
        {1080, 1920, 960},  // 1
        {1080, 1920, 1920},  // 2
        {1080, 1920, 1920},  // 3
        {1080, 1920, 1920},  // 4
        {1080, 1920, 960},  // 5
        {1080, 1920, 1920},  // 6
        {1080, 1920, 1920},  // 7
        {1080, 1920, 1280},  // 8
        {1080, 1280, 640},  // 9
        {540, 960, 480},  // 10
        {1080, 1440, 720},  // 11
        {1080, 1920, 1440},  // 12
        {1080, 1920, 1440},  // 13
        {1080, 1920, 1920},  // 14
        {1080, 1920, 1920},  // 15
        {1080, 1920, 2880},  // 16
        {0, 0, 0},  // 17
        {0, 0, 0},  // 18
        {0, 0, 0},  // 19
        {1080, 1920, 1920},  // 20
        {1080, 1920, 2560},  // 21
        {1080, 1920, 3840},  // 22
        {0, 0, 0},  // 23
        {1080, 1920, 600},  // 24
        {1080, 1920, 600},  // 25
    },
    {  // standard 5
        {1556, 2048, 1376},  // 0
        {1556, 2048, 1024},  // 1
        {1556, 2048, 2048},  // 2
        {1556, 2048, 2048},  // 3
        {1556, 2048, 2048},  // 4
        {1556, 2048, 1024},  // 5
        {1556, 2048, 2048},  // 6
        {1556, 2048, 2048},  // 7
        {1556, 2048, 2048},  // 8
        {0, 0, 0},  // 9
        {0, 0, 0},  // 10
        {0, 0, 0},  // 11
        {1556, 2048, 1536},  // 12
        {1556, 2048, 1536},  // 13
        {1556, 2048, 2048},  // 14
        {1556, 2048, 2048},  // 15
        {1556, 2048, 3072},  // 16
        {0, 0, 0},  // 17
        {0, 0, 0},  // 18
        {0, 0, 0},  // 19
        {1556, 2048, 2048},  // 20
        {1556, 2048, 2730},  // 21
        {1556, 2048, 4096},  // 22
        {0, 0, 0},  // 23
        {1556, 2048, 640},  // 24
        {1556, 2048, 640},  // 25
    },
};

// Lines of a buffer with VANC, by standard: {normal, taller}.
const int32_t kVancLines[VRD_STANDARD_INVALID][2] = {
    {1112, 1114}, {740, 740}, {508, 514}, {598, 612}, {1112, 1114}, {1588, 1588},
};

// Indexed by frame geometry. The taller entries are the heights with VANC and agree with
// kVancLines, for instance 1112 and 1114 for 1080 lines or 508 and 514 for 486. The last two, 16
// and 17, are the quad geometries and give the full 2160 lines, not those of a quadrant.
const uint32_t kGeometryLines[] = {
    1080, 720, 486, 576, 1114, 1114, 508, 598, 1112, 740, 1080, 1556, 1588, 1112, 514, 612, 2160, 2160,
};

// Conversion-mode code to the format pair the conversion register needs.
const int32_t kConversionPrimary[31] = {
    2, 1, 4, 17, 32, 32, 33, 33, 17, 4,     // 0-9
    5, 6, 6, 0, 0, 0, 0, 1, 2, 3,           // 10-19
    6, 21, 34, 32, 33, 32, 33, 1, 2, 3,     // 20-29
    9,                                      // 30
};
// Read at the same index as kConversionPrimary, so the two arrays must stay in step. Mode 0 pairs
// 2 with 32, which is 1080i 59.94 with 525 59.94; mode 9 pairs 4 with 2, which is 720p 59.94 with
// 1080i 59.94. Modes 13 to 16 hold 0 in both, so they have no format pair.
const int32_t kConversionSecondary[31] = {
    32, 33, 32, 33, 2, 4, 1, 17, 1, 2,      // 0-9
    3, 34, 32, 0, 0, 0, 0, 17, 4, 5,        // 10-19
    21, 6, 6, 32, 33, 36, 37, 28, 29, 30,   // 20-29
    5,                                      // 30
};

// One way of composing a format from a channel's state.  The first matching
// row wins; within a row the alternatives are tried in column order.  -1 in a
// column means "this alternative does not apply".
struct FormatFromStateRow {
    // Must equal the reported standard; unlike the rate, it has no wildcard value.
    int32_t standard;
    int32_t rate;      // -1: any rate
    // Tried before the geometry columns. Set just in the standard 0 rows for rates 3, 4 and 5.
    int32_t levelB;    // level-B flag set
    int32_t quad1920;  // geometry 16
    int32_t quad2048;  // geometry 17
    // Covers 2048-wide pictures that are not quad. A -1 here lets the search go on to the psf flag
    // and then to the plain column.
    int32_t geom2K;    // geometry 5, 10 or 13
    int32_t psf;       // progressive-segmented flag set
    // The fallback, used when no other alternative applies. It has no -1 case: a 0 here is
    // returned as a successful result.
    int32_t plain;     // anything else
};

// No standard and rate pair occurs twice, so at most one row fits a given state. The rate is the
// one the channel reports and need not be that of the resulting format: standard 0 with rate 3
// (30.00) and level B gives 20, which is 1080p 60.00b. At standard 0, rates 6 and 7 have no
// interlaced format, so their plain column already holds the psf formats 7 and 6.
const FormatFromStateRow kFormatFromState[] = {
    // std rate levelB quad1920 quad2048 2K psf plain
    {0, 3, 20, 95, 99, -1, 30, 3},
    {0, 4, 19, 94, 98, -1, 29, 2},
    {0, 5, 18, 82, 88, 27, 28, 1},
    {0, 6, -1, 81, 87, 16, -1, 7},
    {0, 7, -1, 80, 86, 15, -1, 6},
    {1, 1, -1, -1, -1, -1, -1, 5},
    {1, 2, -1, -1, -1, -1, -1, 4},
    {1, 5, -1, -1, -1, -1, -1, 22},
    {1, 7, -1, -1, -1, -1, -1, 21},
    {1, 8, -1, -1, -1, -1, -1, 17},
    {2, 4, -1, -1, -1, -1, 36, 32},
    {2, 6, -1, -1, -1, -1, -1, 35},
    {2, 7, -1, -1, -1, -1, -1, 34},
    {3, -1, -1, -1, -1, -1, 37, 33},
    {4, 1, -1, 102, 105, 110, -1, 25},
    {4, 2, -1, 101, 104, 111, -1, 24},
    {4, 3, -1, 93, 97, 113, -1, 9},
    {4, 4, -1, 92, 96, 112, -1, 8},
    {4, 5, -1, 85, 91, 26, -1, 10},
    {4, 6, -1, 84, 90, 14, -1, 12},
    {4, 7, -1, 83, 89, 13, -1, 11},
    {4, 8, -1, 100, 103, 114, -1, 23},
    {4, 9, -1, -1, 107, -1, -1, 116},
    {4, 10, -1, -1, 106, -1, -1, 115},
    {4, 11, -1, -1, 109, -1, -1, 0},  // other geometries: success with format 0
    {4, 12, -1, -1, 108, -1, -1, 0},
    {5, 5, -1, -1, -1, -1, -1, 68},
    {5, 6, -1, -1, -1, -1, -1, 67},
    {5, 7, -1, -1, -1, -1, -1, 66},
    {5, 13, -1, -1, -1, -1, -1, 65},
    {5, 14, -1, -1, -1, -1, -1, 64},
};

// The short names the programs show, by video-format number.
const char* const kShortNames[kVideoFormatShortNameCount] = {
    "No Video", "1080i25", "1080i29.97", "1080i30", "720p59.94", "720p60", "1080sf23.98", "1080sf24",
    "1080p29.97", "1080p30", "1080p25", "1080p23.98", "1080p24", "2Kp23.98", "2Kp24", "2Ksf23.98",
    "2Ksf24", "720p50", "1080p50b", "1080p59.94b", "1080p60b", "720p23.98", "720p25", "1080p50a",
    "1080p59.94a", "1080p60a", "2Kp25", "2Ksf25", "1080sf25", "1080sf29.97", "1080sf30", "",
    "525i29.97", "625i25", "525i23.98", "525i24", "525sf29.97", "625sf25", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "2K1556sf14.98", "2K1556sf15", "2K1556sf23.98", "2K1556sf24", "2K1556sf25", "", "", "", "", "", "",
    "", "", "", "", "", "UHDsf23.98", "UHDsf24", "UHDsf25", "UHDp23.98", "UHDp24", "UHDp25",
    "4Ksf23.98", "4Ksf24", "4Ksf25", "4Kp23.98", "4Kp24", "4Kp25", "UHDp29.97", "UHDp30", "UHDsf29.97",
    "UHDsf30", "4Kp29.97", "4Kp30", "4Ksf29.97", "4Ksf30", "UHDp50", "UHDp59.94", "UHDp60", "4Kp50",
    "4Kp59.94", "4Kp60", "4Kp47.95", "4Kp48", "4Kp119.88", "4Kp120", "2Kp60", "2Kp59.94", "2Kp29.97",
    "2Kp30", "2Kp50", "2Kp47.95", "2Kp48",
};

}  // namespace

// Format 0 yields "No Video" here, whereas GetVideoFormatString yields an empty text for it. Holes
// and numbers out of range give an empty string.
std::string GetVideoFormatShortName(VRDVideoFormat format)
{
    if (format < 0 || format >= kVideoFormatShortNameCount)
        return std::string();
    return kShortNames[format];
}

// Reads the table without FormatRow, which gives the same result for holes because their stored
// name is already empty.
std::string GetVideoFormatString(VRDVideoFormat format)
{
    if (format < 0 || format >= kNumVideoFormatRows)
        return std::string();
    return kVideoFormats[format].displayName;
}

// The short form is the enum identifier, which is not unique: formats 4 and 24 return the same
// text, as do 0 and 25. The long names tell them apart.
std::string FrameBufferFormatToString(VRDFrameBufferFormat format, bool longForm)
{
    if (format < 0 || format >= VRD_FBF_NUMFRAMEBUFFERFORMATS)
        return std::string();
    return longForm ? kFrameBufferFormats[format].longName : kFrameBufferFormats[format].identifier;
}

// The height of the whole picture, 2160 for a quad format. VRDSimChannelRaster relies on the 0 for
// an unknown format to choose its fallback size.
uint32_t GetVideoFormatHeight(VRDVideoFormat format)
{
    const VideoFormatRow* row = FormatRow(format);
    return row ? row->lines : 0;
}

uint32_t GetVideoFormatWidth(VRDVideoFormat format)
{
    const VideoFormatRow* row = FormatRow(format);
    return row ? row->pixels : 0;
}

// VRD_STANDARD_INVALID is the sign of an unknown format, and GetVideoFormatFrameBytes tests for it
// before it asks for a descriptor.
VRDStandard GetVideoFormatStandard(VRDVideoFormat format)
{
    const VideoFormatRow* row = FormatRow(format);
    return row ? VRDStandard(row->standard) : VRD_STANDARD_INVALID;
}

// An unknown format gives 29.97, which is also a real rate, so the result alone does not show that
// the format exists. Check the standard or the size for that.
VRDFrameRate GetVideoFormatFrameRate(VRDVideoFormat format)
{
    const VideoFormatRow* row = FormatRow(format);
    return row ? VRDFrameRate(row->rate) : VRD_FRAMERATE_2997;
}

// Tells MakeFormatDescriptor's callers to ask for 2048-pixel lines, since standards 0 and 4 have
// cells for at most 1920. It is also true for the 4x2048x1080 formats, whose quadrants are 2048
// wide.
bool IsVideoFormat2KWide(VRDVideoFormat format)
{
    const VideoFormatRow* row = FormatRow(format);
    return row && row->wide2K;
}

bool IsQuadVideoFormat(VRDVideoFormat format)
{
    const VideoFormatRow* row = FormatRow(format);
    return row && row->quad;
}

uint32_t GetFrameGeometryHeight(VRDFrameGeometry geometry)
{
    // The bound comes from the array, so a geometry beyond 17 gives 0 instead of a read past the
    // end.
    if (geometry < 0 || geometry >= int32_t(sizeof(kGeometryLines) / sizeof(kGeometryLines[0])))
        return 0;
    return kGeometryLines[geometry];
}

// Turns a quadrant's geometry into that of the four together. VRDSimChannelRaster needs this
// because the register field it reads has four bits and cannot hold 16 or 17; a separate quad bit
// tells it to convert. Geometries without a quad form, and those that are already quad, come back
// unchanged.
VRDFrameGeometry GetQuadFrameGeometry(VRDFrameGeometry geometry)
{
    if (geometry == VRD_FG_1920x1080)
        return VRD_FG_4x1920x1080;
    if (geometry == VRD_FG_2048x1080)
        return VRD_FG_4x2048x1080;
    return geometry;
}

// The inverse of GetQuadFrameGeometry for the two quad geometries; others pass through, so it can
// be applied to a geometry that is not quad.
VRDFrameGeometry GetQuadrantFrameGeometry(VRDFrameGeometry geometry)
{
    if (geometry == VRD_FG_4x1920x1080)
        return VRD_FG_1920x1080;
    if (geometry == VRD_FG_4x2048x1080)
        return VRD_FG_2048x1080;
    return geometry;
}

// Builds the memory layout of one raster in three steps: the table cell, then the VANC height,
// then the 2048-pixel override. A quad format is described by one of its quadrants, and the caller
// multiplies. The pitch is in 32-bit words, and a pitch of 0 means that the combination has no
// layout.
VRDFormatDescriptor MakeFormatDescriptor(VRDStandard standard, VRDFrameBufferFormat format,
                                         bool vanc, bool wide2K, bool tallerVanc)
{
    VRDFormatDescriptor d = {0, 0, 0, 0};
    // Both indexes are checked before the table is touched. The result is then all zeros, which
    // gives a frame size of 0.
    if (standard < 0 || standard >= VRD_STANDARD_INVALID || format < 0 ||
        format >= VRD_FBF_NUMFRAMEBUFFERFORMATS)
        return d;
    const DescriptorCell& cell = kDescriptorCells[standard][format];
    d.numLines = cell.lines;
    d.numPixels = cell.pixels;
    d.linePitch = cell.pitch;
    // VANC lines sit above the picture, so the first active line is the difference of the two
    // heights: for standard 0 it is 1112 - 1080 = 32, or 1114 - 1080 = 34 with the taller form.
    if (vanc) {
        d.numLines = kVancLines[standard][tallerVanc ? 1 : 0];
        d.firstActiveLine = d.numLines - cell.lines;
    }
    // Replaces width and pitch but keeps the line counts set above, so VANC and 2K can be
    // combined.
    if (wide2K) {
        int32_t pitch;
        switch (format) {
        // 2048 is not a multiple of 48, so the line is padded to 2064 pixels: 2064 * 8 / 3 = 5504
        // bytes, or 1376 words.
        case VRD_FBF_10BIT_YCBCR: pitch = 1376; break;
        case VRD_FBF_8BIT_YCBCR:
        case VRD_FBF_8BIT_YCBCR_YUY2: pitch = 1024; break;
        case VRD_FBF_24BIT_RGB:
        case VRD_FBF_24BIT_BGR: pitch = 1536; break;
        case VRD_FBF_48BIT_RGB: pitch = 3072; break;
        // The same ratio as in the cells, 2560 words for 1920 pixels, gives 2730.67 for 2048; the
        // fraction is dropped, as it is in the 1706 for 1280 pixels.
        case VRD_FBF_10BIT_ARGB: pitch = 2730; break;
        case VRD_FBF_16BIT_ARGB: pitch = 4096; break;
        // These formats get no 2048-pixel layout, even where standards 0 and 4 have a cell for
        // them.
        case VRD_FBF_10BIT_YCBCR_DPX:
        case VRD_FBF_8BIT_DVCPRO:
        case VRD_FBF_8BIT_QREZ:
        case VRD_FBF_8BIT_HDV:
        case VRD_FBF_PRORES:
        case VRD_FBF_PRORES_DVCPRO:
        case VRD_FBF_PRORES_HDV: pitch = 0; break;
        // The formats that remain up to 16-bit ARGB take one 32-bit word a pixel, hence 2048.
        // Those above it, the raw formats 24 and 25 included, get none.
        default: pitch = format > VRD_FBF_16BIT_ARGB ? 0 : 2048; break;
        }
        // The whole descriptor is cleared, not just the pitch, so lines taken from the cell or the
        // VANC table do not survive.
        if (pitch == 0)
            return VRDFormatDescriptor{0, 0, 0, 0};
        d.numPixels = 2048;
        d.linePitch = pitch;
    }
    return d;
}

// Works from any width instead of the table, so it also serves full quad widths. The result is in
// bytes, whereas a descriptor's pitch is in words: 1920 pixels of format 0 give 5120 here and 1280
// there.
uint32_t CalcRowBytesForFormat(VRDFrameBufferFormat format, uint32_t width)
{
    switch (format) {
    case VRD_FBF_10BIT_YCBCR:
    case VRD_FBF_10BIT_YCBCR_DPX:
        // Each group of 48 pixels takes 128 bytes, and a partial group counts as a whole one. 1280
        // pixels become 27 groups, or 3456 bytes. Rounding up comes first, which makes the
        // division by 3 exact.
        return (width + 47) / 48 * 48 * 8 / 3;
    case VRD_FBF_8BIT_YCBCR:
    case VRD_FBF_8BIT_YCBCR_YUY2:
    case VRD_FBF_8BIT_DVCPRO:  // UYVY, two bytes per pixel like format 1
        return width * 2;
    case VRD_FBF_ARGB:
    case VRD_FBF_RGBA:
    case VRD_FBF_10BIT_RGB:
    case VRD_FBF_ABGR:
    case VRD_FBF_10BIT_DPX:
    case VRD_FBF_10BIT_DPX_LITTLEENDIAN:
    case VRD_FBF_10BIT_RGB_PACKED:
        return width * 4;
    case VRD_FBF_24BIT_RGB:
    case VRD_FBF_24BIT_BGR:
        return width * 3;
    case VRD_FBF_48BIT_RGB:
        return width * 6;
    // No row size is given for the formats that remain, among them the compressed and raw ones.
    // VRDSimChannelRaster replaces this 0 with two bytes a pixel.
    default:
        return 0;
    }
}

// Size of one frame in bytes, from the descriptor of the format's standard. Format 2 with
// frame-buffer format 1 is 1080 lines of 960 words, so 4147200 bytes. The result is 0 for an
// unknown format and for a combination without a layout, because the pitch is then 0.
uint32_t GetVideoFormatFrameBytes(VRDVideoFormat format, VRDFrameBufferFormat fbFormat,
                                  bool vanc, bool tallerVanc)
{
    const VRDStandard standard = GetVideoFormatStandard(format);
    if (standard == VRD_STANDARD_INVALID)
        return 0;
    const VRDFormatDescriptor d =
        MakeFormatDescriptor(standard, fbFormat, vanc, IsVideoFormat2KWide(format), tallerVanc);
    uint32_t bytes = uint32_t(d.numLines) * uint32_t(d.linePitch) * 4;
    // The descriptor covers one quadrant. Format 89 with frame-buffer format 0 is 1080 * 1376 * 4
    // = 5944320 bytes a quadrant and 23777280 in all. With VANC, the extra lines are counted four
    // times too.
    if (IsQuadVideoFormat(format))
        bytes *= 4;
    return bytes;
}

uint32_t GetAlignedFrameBytes(VRDVideoFormat format, VRDFrameBufferFormat fbFormat,
                              bool vanc, bool tallerVanc)
{
    if (format == VRD_FORMAT_UNKNOWN)
        return 0;
    const uint32_t bytes = GetVideoFormatFrameBytes(format, fbFormat, vanc, tallerVanc);
    // Rounds up to whole 4096-byte units: 4147200 is 1012.5 of them and becomes 1013, or 4149248
    // bytes. A size of 0 stays 0, so an absent layout is still recognisable.
    return (bytes + 4095) / 4096 * 4096;
}

VRDSmpteLineNumbers GetSmpteLineNumbers(VRDStandard standard)
{
    // For the progressive standards 720 and 1080p the second number is the first plus one; for the
    // interlaced ones it lies in the other field. The flag is false for 525 alone, and an invalid
    // standard gives zeros with the flag true.
    switch (standard) {
    case VRD_STANDARD_1080: return {21, 584, true};
    case VRD_STANDARD_720: return {26, 27, true};
    case VRD_STANDARD_525: return {21, 283, false};
    case VRD_STANDARD_625: return {23, 336, true};
    case VRD_STANDARD_1080p: return {42, 43, true};
    case VRD_STANDARD_2K: return {211, 1201, true};
    default: return {0, 0, true};
    }
}

// Goes from the scan codes of an SDI input to a standard. Codes 4 and 8 give the same result, so
// the 2048-pixel width that code 8 stands for is lost and a caller that needs it must look at the
// code itself. The progressive flag matters just for these two; 720 is returned whatever it says.
VRDStandard InputScanCodeToStandard(uint32_t scanCode, bool progressive)
{
    switch (scanCode) {
    case 1: return VRD_STANDARD_525;
    case 2: return VRD_STANDARD_625;
    case 3: return VRD_STANDARD_720;
    case 4:
    case 8: return progressive ? VRD_STANDARD_1080p : VRD_STANDARD_1080;
    case 9: return VRD_STANDARD_2K;
    default: return VRD_STANDARD_INVALID;
    }
}

VRDVideoFormat ConversionModeToPrimaryFormat(VRDConversionMode mode)
{
    // 30 is the last index of both conversion tables, so this limit and their length must change
    // together. Modes 13 to 16 pass the check and still give format 0, because that is what their
    // entries hold.
    if (mode < 0 || mode > 30)
        return VRD_FORMAT_UNKNOWN;
    return VRDVideoFormat(kConversionPrimary[mode]);
}

VRDVideoFormat ConversionModeToSecondaryFormat(VRDConversionMode mode)
{
    // The same limits as for the primary format, so a mode out of range gives VRD_FORMAT_UNKNOWN
    // from both functions.
    if (mode < 0 || mode > 30)
        return VRD_FORMAT_UNKNOWN;
    return VRDVideoFormat(kConversionSecondary[mode]);
}

// Finds the row for the standard and rate, then lets the flags and the geometry choose a column.
// Standard 4 at rate 4 gives 8 for a plain 1080 geometry, 112 for a 2048-wide one, 92 for
// 4x1920x1080 and 96 for 4x2048x1080. False means a null outFormat or a standard and rate without
// a row.
bool VideoFormatFromState(VRDVideoFormat* outFormat, VRDFrameRate rate, VRDFrameGeometry geometry,
                          VRDStandard standard, bool levelB, bool psf)
{
    if (!outFormat)
        return false;
    *outFormat = VRD_FORMAT_UNKNOWN;
    // Three geometries count as 2K because the 2048-wide picture has one without VANC and two with
    // it, of 1112 and 1114 lines.
    const bool geom2K = geometry == VRD_FG_2048x1114 || geometry == VRD_FG_2048x1080 ||
                        geometry == VRD_FG_2048x1112;
    for (const FormatFromStateRow& row : kFormatFromState) {
        if (row.standard != standard || (row.rate != -1 && row.rate != rate))
            continue;
        int32_t result = row.plain;
        // A condition counts just when its column is filled; otherwise the next one is tried.
        // Standard 4 has no level-B formats, so there a set levelB flag is passed over and the
        // geometry decides. At standard 0 with rate 4, level B gives 19 even for a quad geometry,
        // so the order of these tests matters.
        if (levelB && row.levelB != -1)
            result = row.levelB;
        else if (geometry == VRD_FG_4x1920x1080 && row.quad1920 != -1)
            result = row.quad1920;
        else if (geometry == VRD_FG_4x2048x1080 && row.quad2048 != -1)
            result = row.quad2048;
        else if (geom2K && row.geom2K != -1)
            result = row.geom2K;
        else if (psf && row.psf != -1)
            result = row.psf;
        *outFormat = VRDVideoFormat(result);
        // Success does not promise a real format: standard 4 at rate 11 or 12 with a geometry
        // other than 4x2048x1080 returns true with format 0. Callers that need a picture size must
        // check the format too, as VRDSimChannelRaster does through the width and height.
        return true;
    }
    // The output was set to VRD_FORMAT_UNKNOWN before the search, so a caller that ignores this
    // result does not read an old value.
    return false;
}
