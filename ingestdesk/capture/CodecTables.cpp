// Codec choice tables as data rows keyed by fourcc text.
#include "ingestdesk/capture/CodecTables.h"

#include "base/common/ZAVPixelFormat.h"
#include "media/core/RynFourcc.h"

#include <cstring>

namespace {

// In an allow row this code lets every codec of the named toolkit through.
constexpr uint32_t kAnyFourcc = 0x20202020;

struct AllowRow {
    const char* toolkit;
    uint32_t fourcc;
};

// Each row names either a toolkit with any code or, with "*", one code from any toolkit. Toolkit
// names are compared exactly, including case.
const AllowRow kAllowTable[] = {
    {"Apple Vt", kAnyFourcc},     {"Avid DNX", kAnyFourcc}, {"cineform", kAnyFourcc},
    {"mainconcept", kAnyFourcc},  {"*", 0x32767579},        {"*", 0x76323130},
    {"*", 0x5231306B},            {"*", 0x52313067},        {"*", 0x42475241},
};

// A fourcc's four characters, first most significant.
QString fourccText(uint32_t code)
{
    char text[5];
    // The shift runs 24, 16, 8, 0, so 0x434F4E54 gives "CONT".
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>(code >> (24 - 8 * i));
    text[4] = '\0';
    return QString::fromLatin1(text, 4);
}

struct CodeValue {
    const char* code;
    int value;
};

// Compares case-sensitively, so "C050" and "c050" are separate rows with their own values. A code
// without a row gives the fallback.
int lookup(const CodeValue* rows, size_t count, uint32_t fourcc, int fallback)
{
    const QString text = fourccText(fourcc);
    for (size_t i = 0; i < count; ++i) {
        if (text == QLatin1String(rows[i].code))
            return rows[i].value;
    }
    return fallback;
}

// Lists only the codes with a multiplier other than 1; the rest get 1 as codecRateMultiplier's
// fallback.
const CodeValue kRateMultipliers[] = {
    {"C050", 2}, {"C059", 2}, {"C060", 2}, {"C119", 2}, {"C120", 2},
    {"c050", 2}, {"c059", 2}, {"c060", 2}, {"c119", 2}, {"c120", 2},
};

// Some codes share an index and differ in their multiplier: "C025" and "C050" both give 39, but
// only "C050" has the multiplier 2.
const CodeValue kFormatIndexes[] = {
    {"C023", 37}, {"C024", 38}, {"C025", 39}, {"C050", 39}, {"C029", 40}, {"C059", 40}, {"C030", 41},
    {"C060", 41}, {"C119", 43}, {"C120", 44}, {"c023", 24}, {"c024", 25}, {"c025", 26}, {"c050", 26},
    {"c029", 27}, {"c059", 27}, {"c030", 28}, {"c060", 28}, {"c119", 30}, {"c120", 31},
};

// Pixel format per codec; -1 marks the codes that depend on the card's bit depth.
constexpr int kBy8BitElse1 = -1;
// Both markers must stay negative, because hwPixelFormatForCodec returns any value from 0 upwards
// as the pixel format itself.
constexpr int kBy8BitElse8 = -2;
const CodeValue kHwPixelFormats[] = {
    {"24BG", 4},  {"BGRA", 4},  {"2vuy", 2},  {"dv25", 2},  {"dv5n", 2},  {"dvh5", 2},  {"dvh6", 2},
    {"AVdn", kBy8BitElse1},     {"apch", kBy8BitElse1},     {"apcn", kBy8BitElse1},     {"apco", kBy8BitElse1},
    {"apcs", kBy8BitElse1},     {"C023", 31}, {"C024", 31}, {"C025", 31}, {"C029", 31}, {"C030", 31},
    {"C050", 31}, {"C059", 31}, {"C060", 31}, {"c023", 31}, {"c024", 31}, {"c025", 31}, {"c029", 31},
    {"c030", 31}, {"c050", 31}, {"c059", 31}, {"c060", 31}, {"C119", 32}, {"C120", 32}, {"c119", 32},
    {"c120", 32}, {"R10g", 8},  {"R10k", 8},  {"ap4h", kBy8BitElse8},     {"v210", 1},
};

struct PixelDefault {
    int pixelFormat;
    const char* text;
};
// chooseCodecEntry looks for these texts among the menu entries by exact comparison, so a changed
// spelling would no longer be found.
const PixelDefault kPixelDefaults[] = {
    {1, "10 bit YCbCr"}, {3, "8 bit BGRA"}, {4, "8 bit BGRA"}, {8, "10 bit BE RGB"},
    {31, "UHD 10 bit 24"}, {32, "UHD 10 bit 120"},
};

}  // namespace

// One row has to fit in both code and toolkit. Any code passes for "cineform", while a toolkit
// without a row of its own passes only with a starred code.
bool isCodecAllowed(uint32_t fourcc, const QString& toolkitName)
{
    for (const AllowRow& row : kAllowTable) {
        const bool codeFits = row.fourcc == fourcc || row.fourcc == kAnyFourcc;
        const bool toolkitFits = toolkitName == QLatin1String(row.toolkit) || std::strcmp(row.toolkit, "*") == 0;
        if (codeFits && toolkitFits)
            return true;
    }
    return false;
}

QString shortFileTypeLabel(const QString& typeName)
{
    QString out = typeName;
    out.remove(QStringLiteral("Pelor "), Qt::CaseSensitive);
    out.remove(QStringLiteral(" File"), Qt::CaseSensitive);
    return out;
}

QString shortCodecLabel(const QString& entryText)
{
    // The order matters: longer texts come before the shorter ones they contain. "1080i50 DV"
    // becomes "DV"; with "1080i" removed first, "50 DV" would remain.
    static const char* const removed[] = {"Apple ", "AVID ",    " Encoder", "MC ",      "720p50 ",  "720p60 ", "720p ",
                                          "720p",   "1080i50 ", "1080i50",  "1080i60 ", "1080i60", "1080i ",  "1080i"};
    QString out = entryText;
    for (const char* r : removed)
        out.remove(QString::fromLatin1(r), Qt::CaseSensitive);
    // Done after the removals: "10 bit YCbCr" becomes "10b YCbCr".
    out.replace(QStringLiteral(" bit"), QStringLiteral("b"));
    out.replace(QStringLiteral("Uncompressed"), QStringLiteral("YCbCr"));
    return out;
}

int codecRateMultiplier(uint32_t fourcc)
{
    return lookup(kRateMultipliers, sizeof kRateMultipliers / sizeof kRateMultipliers[0], fourcc, 1);
}

int rateCodecFormatIndex(uint32_t fourcc)
{
    return lookup(kFormatIndexes, sizeof kFormatIndexes / sizeof kFormatIndexes[0], fourcc, 0);
}

// The codec decides first, and the preferred format matters only for the marked codes. "v210"
// always gives 1; "apcn" gives 2 when the preferred format has 8 bits and 1 otherwise; "ap4h"
// gives 4 or 8. A code without a row gives 0.
int hwPixelFormatForCodec(uint32_t fourcc, int preferredPixelFormat)
{
    const int v = lookup(kHwPixelFormats, sizeof kHwPixelFormats / sizeof kHwPixelFormats[0], fourcc, 0);
    if (v >= 0)
        return v;
    const bool eightBit = ZAVPixelFormat(preferredPixelFormat).GetBitDepth() == 8;
    if (v == kBy8BitElse1)
        return eightBit ? 2 : 1;
    return eightBit ? 4 : 8;
}

// Formats without a row get "8 bit YCbCr", the same text chooseCodecEntry tries as its last
// candidate.
QString defaultCodecTextForPixelFormat(int pixelFormat)
{
    for (const PixelDefault& d : kPixelDefaults) {
        if (d.pixelFormat == pixelFormat)
            return QString::fromLatin1(d.text);
    }
    return QStringLiteral("8 bit YCbCr");
}

// The one place where the map's keys are set, so codec rows and uncompressed formats have the same
// shape. addUnlessPresent compares whole maps, so a difference in any field makes a separate menu
// entry. The three int arguments stand side by side, and the compiler will not notice if they are
// swapped.
QVariantMap makeCodecItemData(uint32_t format, int codecNumber, int aboutPassback, int configurePassback,
                              bool aboutAvailable, bool configureAvailable, const QString& flag)
{
    QVariantMap map;
    map.insert(QStringLiteral("format"), format);
    map.insert(QStringLiteral("codec_num"), codecNumber);
    map.insert(QStringLiteral("a_passback_num"), aboutPassback);
    map.insert(QStringLiteral("c_passback_num"), configurePassback);
    map.insert(QStringLiteral("about_avail"), aboutAvailable);
    map.insert(QStringLiteral("config_avail"), configureAvailable);
    map.insert(QStringLiteral("flag"), flag);
    return map;
}
