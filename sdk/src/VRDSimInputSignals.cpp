/*
 * Translates a video format into the codes a simulated card shows for it and writes them to one
 * input of a board. kSdiRows is the common source: SDI and reference inputs use its scan codes
 * directly, while HDMI and analog inputs go through StandardCode. Each present function fills a
 * signal struct, opens the board and passes both to ZAVSimInputSignals; for format 0 the struct
 * keeps its default values. Nothing is kept here between calls.
 */
#include "sdk/src/VRDSimInputSignals.h"

#include <cctype>
#include <cstdlib>

#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "sdk/src/VRDVideoFormats.h"
#include "simboard/ZAVSimInputSignals.h"

namespace {

// Scan codes the card reports: 1 525, 2 625, 3 720, 4 1080 (progressive bit
// set for 1080p), 8 the 2048-wide 1080 rasters, 9 2K.
struct SdiRow {
    int32_t format;
    uint8_t rate, scan, progressiveBit, psf, level3G;
};
// Formats 80 to 107 have no row, so a lookup refuses them. A psf row repeats the rate and scan of
// its interlaced twin: 28 and 1 are both rate 5, scan 4.
const SdiRow kSdiRows[] = {
    {1, 5, 4, 0, 0, 0},    {2, 4, 4, 0, 0, 0},    {3, 3, 4, 0, 0, 0},    {4, 2, 3, 0, 0, 0},
    {5, 1, 3, 0, 0, 0},    {6, 7, 4, 0, 0, 0},    {7, 6, 4, 0, 0, 0},    {8, 4, 4, 1, 0, 0},
    {9, 3, 4, 1, 0, 0},    {10, 5, 4, 1, 0, 0},   {11, 7, 4, 1, 0, 0},   {12, 6, 4, 1, 0, 0},
    {13, 7, 8, 1, 0, 0},   {14, 6, 8, 1, 0, 0},   {15, 7, 8, 0, 0, 0},   {16, 6, 8, 0, 0, 0},
    {17, 8, 3, 0, 0, 0},   {18, 5, 4, 0, 1, 1},   {19, 4, 4, 0, 1, 1},   {20, 3, 4, 0, 1, 1},
    {21, 7, 3, 0, 0, 0},   {23, 8, 4, 1, 0, 0},   {24, 2, 4, 1, 0, 0},   {25, 1, 4, 1, 0, 0},
    {26, 5, 8, 1, 0, 0},   {27, 5, 8, 0, 0, 0},   {28, 5, 4, 0, 1, 0},   {29, 4, 4, 0, 1, 0},
    {30, 3, 4, 0, 1, 0},   {32, 4, 1, 0, 0, 0},   {33, 5, 2, 0, 0, 0},   {34, 7, 1, 0, 0, 0},
    {35, 6, 1, 0, 0, 0},   {36, 4, 1, 0, 1, 0},   {37, 5, 2, 0, 1, 0},   {64, 14, 9, 1, 0, 0},
    {65, 13, 9, 1, 0, 0},  {66, 7, 9, 1, 0, 0},   {67, 6, 9, 1, 0, 0},   {68, 5, 9, 1, 0, 0},
    {108, 12, 4, 1, 0, 0}, {109, 11, 4, 1, 0, 0}, {110, 1, 8, 1, 0, 0},  {111, 2, 8, 1, 0, 0},
    {112, 4, 8, 1, 0, 0},  {113, 3, 8, 1, 0, 0},  {114, 8, 8, 1, 0, 0},  {115, 10, 4, 1, 0, 0},
    {116, 9, 4, 1, 0, 0},
};

const SdiRow* FindSdiRow(VRDVideoFormat format) {
    for (const SdiRow& r : kSdiRows)
        if (r.format == format) return &r;
    return nullptr;
}

// Standard codes of the HDMI and analog status words (the card's standards).
int32_t StandardCode(VRDVideoFormat format, bool quadCodes) {
    // The 3840-wide formats listed share code 8 and the 4096-wide ones code 9; the rate is lost
    // here, so QuadRate supplies it. Formats 103 to 105 are in neither list and have no SDI row,
    // so they end as -1.
    if (quadCodes) {
        switch (format) {
            case 83: case 84: case 85: case 92: case 93: case 100: case 101: case 102: return 8;
            case 89: case 90: case 91: case 96: case 97: return 9;
            default: break;
        }
    }
    const SdiRow* r = FindSdiRow(format);
    // The code cannot express psf, level B or a 2048-wide 1080 raster, so these are refused: 28
    // would otherwise come out as code 0 at rate 5, the same as format 1.
    if (!r || r->psf || r->level3G || r->scan == 8) return -1;
    switch (r->scan) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 1;
        case 4: return r->progressiveBit ? 4 : 0;
        case 9: return 5;
        default: return -1;
    }
}

// Frame-rate code of a quad format on a later-generation HDMI input.
uint32_t QuadRate(VRDVideoFormat format) {
    // Position plus one is the rate code: 102 (60.00) gives 1 and 97 (30.00) gives 3. The zeros
    // are fillers that would match format 0, so call this just for formats to which StandardCode
    // gave 8 or 9.
    static const int32_t k1920[8] = {102, 101, 93, 92, 85, 84, 83, 100};
    static const int32_t k2048[8] = {0, 0, 97, 96, 91, 90, 89, 0};
    for (uint32_t i = 0; i < 8; ++i)
        if (k1920[i] == format || k2048[i] == format) return i + 1;
    return 0;
}

// The constant false result lets callers return Fail(...) directly or append it to a call with ||.
// A null error drops the text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// The models are installed before each open, so callers need no setup step of their own.
std::unique_ptr<ZAVSimBoard> Board(uint32_t board, std::string* error) {
    VRDInstallSimBoardModels();
    return ZAVSimInputSignals::OpenBoard(board, error);
}

std::string Fold(const std::string& s) {
    std::string out;
    // The cast to unsigned char matters because tolower is undefined for most negative values,
    // which a plain char can hold.
    for (char c : s)
        if (c != ' ' && c != '_' && c != '-') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

}  // namespace

bool VRDSimSDICodesForFormat(VRDVideoFormat format, VRDSimSDICodes& codes) {
    const SdiRow* r = FindSdiRow(format);
    if (!r) return false;
    codes = VRDSimSDICodes{r->rate, r->scan, r->progressiveBit != 0, r->psf != 0, r->level3G != 0};
    return true;
}

uint32_t VRDSimVPIDForFormat(VRDVideoFormat format) {
    VRDSimSDICodes c;
    if (!VRDSimSDICodesForFormat(format, c)) return 0;
    // Byte 1: payload kind; byte 2: transport and picture scan and picture
    // rate; byte 3: 4:2:2 sampling; byte 4: 10-bit.
    uint32_t kind = c.level3G ? 0x8A : c.scan == 3 ? 0x84 : (c.scan == 1 || c.scan == 2) ? 0x81 : 0x85;
    // Indexed by the table's rate code; codes 9 and up give 0. Format 2 (rate 4, scan 4) becomes
    // 0x85060001, and format 4 (rate 2, scan 3) becomes 0x84CA0001.
    static const uint8_t kRate[16] = {0, 0xB, 0xA, 7, 6, 5, 3, 2, 9, 0, 0, 0, 0, 0, 0, 0};
    // The 720 rows have progressiveBit clear, so scan 3 is tested on its own. A psf format gets
    // 0x40 without 0x80: a progressive picture on an interlaced transport.
    bool progressivePicture = c.progressiveBit || c.psf || c.scan == 3;
    uint32_t byte2 = (c.progressiveBit || c.scan == 3 ? 0x80 : 0) | (progressivePicture ? 0x40 : 0) | kRate[c.rate & 15];
    return (kind << 24) | (byte2 << 16) | (0x00 << 8) | 0x01;
}

bool VRDSimPresentSDIInput(uint32_t board, uint32_t input, VRDVideoFormat format, std::string* error,
                           const uint32_t* vpidA, const uint32_t* vpidB) {
    if (input > 7) return Fail(error, "SDI inputs are 0-7");
    ZAVSimSdiSignal s;
    if (format != VRD_FORMAT_UNKNOWN) {
        VRDSimSDICodes c;
        if (!VRDSimSDICodesForFormat(format, c)) return Fail(error, "no SDI signal carries that format");
        s.rate = c.rate;
        s.scan = c.scan;
        s.progressive = c.progressiveBit;
        s.level3G = s.level3Gb = c.level3G;
        s.vpidAValid = true;
        // The psf flag is not copied into the signal, so formats 1 and 28 differ just in their
        // default payload IDs, 0x85050001 and 0x85450001.
        s.vpidA = vpidA ? *vpidA : VRDSimVPIDForFormat(format);
        s.vpidBValid = c.level3G || vpidB;
        // Without a vpidB the second ID is the first, given or default, with bit 6 set: 0x8A460001
        // becomes 0x8A460041.
        s.vpidB = vpidB ? *vpidB : (s.vpidA | 0x40);
    }
    auto b = Board(board, error);
    if (!b) return false;
    return ZAVSimInputSignals::SetSdi(*b, input, s) || Fail(error, "the board refused the signal");
}

bool VRDSimPresentHDMIInput(uint32_t board, VRDVideoFormat format, std::string* error) {
    // The board is opened before the format is checked, because the model's HDMI generation
    // decides the encoding.
    auto b = Board(board, error);
    if (!b) return false;
    const VRDDeviceID id = static_cast<VRDDeviceID>(static_cast<int32_t>(b->Model().deviceID));
    const uint32_t generation = GetHDMIVersion(id);
    ZAVSimHdmiSignal s;
    if (format != VRD_FORMAT_UNKNOWN) {
        const bool later = generation == 2 || generation == 3;
        int32_t code = StandardCode(format, later);
        if (code < 0 || (!later && code == 5)) return Fail(error, "no HDMI signal of this model carries that format");
        s.locked = true;
        // A code other than 8 or 9 came from an SDI row, so this lookup cannot return null. Format
        // 84 on generation 2 gives code 8 and rate 6.
        s.rate = (code == 8 || code == 9) ? QuadRate(format) : FindSdiRow(format)->rate;
        if (later)
            s.hdmiStandard = static_cast<uint32_t>(code);
        else
            s.standard = static_cast<uint32_t>(code);
    }
    return ZAVSimInputSignals::SetHdmi(*b, s) || Fail(error, "the board refused the signal");
}

bool VRDSimPresentAnalogInput(uint32_t board, VRDVideoFormat format, std::string* error) {
    ZAVSimAnalogSignal s;
    if (format != VRD_FORMAT_UNKNOWN) {
        int32_t code = StandardCode(format, false);
        if (code < 0 || code == 5) return Fail(error, "no analog signal carries that format");
        s.locked = true;
        s.standard = static_cast<uint32_t>(code);
        s.rate = FindSdiRow(format)->rate;
        // Composite detection: 525 lines, or 625 lines with bits 15 and 18.
        s.bit16 = format == VRD_FORMAT_525_5994 || format == VRD_FORMAT_625_5000;
        s.bit15 = s.bit18 = format == VRD_FORMAT_625_5000;
    }
    auto b = Board(board, error);
    if (!b) return false;
    return ZAVSimInputSignals::SetAnalog(*b, s) || Fail(error, "the board refused the signal");
}

bool VRDSimPresentReference(uint32_t board, VRDVideoFormat format, std::string* error) {
    ZAVSimReferenceSignal s;
    if (format != VRD_FORMAT_UNKNOWN) {
        const SdiRow* r = FindSdiRow(format);
        if (!r || r->psf || r->level3G || r->scan > 7) return Fail(error, "no reference signal carries that format");
        s.rate = r->rate;
        s.scan = r->scan;
        s.progressive = r->progressiveBit != 0;
    }
    auto b = Board(board, error);
    if (!b) return false;
    return ZAVSimInputSignals::SetReference(*b, s) || Fail(error, "the board refused the signal");
}

bool VRDSimParseVideoFormat(const std::string& text, VRDVideoFormat& format) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    // Base 0 also takes hex and octal, so 010 means format 8. A fully numeric text that is out of
    // range fails here without being tried as a name; 1080i29.97 stops at the i and goes on to the
    // names.
    if (*end == 0) {
        if (v < 0 || v > 117) return false;
        format = static_cast<VRDVideoFormat>(v);
        return true;
    }
    const std::string wanted = Fold(text);
    if (wanted == "none") {
        format = VRD_FORMAT_UNKNOWN;
        return true;
    }
    // The programs' names ("1080i29.97"), and the SDK's long ones
    // ("1080i 59.94") that earlier scripts use.
    for (int32_t f = 1; f <= 117; ++f) {
        // Empty names are skipped so that a text of blanks, which folds to nothing, does not match
        // a hole in the tables.
        for (const std::string& name : {GetVideoFormatShortName(static_cast<VRDVideoFormat>(f)),
                                        GetVideoFormatString(static_cast<VRDVideoFormat>(f))}) {
            if (!name.empty() && Fold(name) == wanted) {
                format = static_cast<VRDVideoFormat>(f);
                return true;
            }
        }
    }
    return false;
}
