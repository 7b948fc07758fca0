// Every start-up object of the caption library is defined in this one file,
// so that C++ builds them in the order in which they depend on each other:
// box pieces, null stream, byte texts, the CAPTIONLOG reader, name tables,
// attribute table, default attribute, font and character tables, font name,
// UTF-8 table and finally the renderer cache.
#include "captions/CaptionStaticTables.h"

#include "captions/CCFontTableInitializer.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CaptionCharacterTables.h"
#include "captions/CaptionLogEnvironmentReader.h"
#include "captions/CVRDCaptionRenderer.h"
#include "captions/CVRDCaptionRendererCache.h"
#include "captions/Line21Attributes.h"
#include "captions/NulStreambuf.h"
#include "captions/Utf8TableInitializer.h"
#include "captions/VRDCCFont.h"

namespace
{
template <int kLength>
constexpr ByteTextTable<kLength> MakeByteTexts(unsigned radix)
{
    ByteTextTable<kLength> table{};
    const char digits[] = "0123456789ABCDEF";
    for (unsigned v = 0; v < 256; ++v)
    {
        unsigned rest = v;
        for (int i = kLength - 1; i >= 0; --i)
        {
            table.text[v][i] = digits[rest % radix];
            rest /= radix;
        }
        table.text[v][kLength] = '\0';
    }
    return table;
}
}  // namespace

// 1. box-drawing sets
const BoxDrawingSet gSingleLineBox = {"┌", "┬", "┐", "├", "┤", "└", "┴", "┘", "│", "─", "┼"};
const BoxDrawingSet gDoubleLineBox = {"╔", "╦", "╗", "╠", "╣", "╚", "╩", "╝", "║", "═", "╬"};

// 4. null stream, byte texts, environment reader
NulStreambuf gNulStreambuf;
std::ostream BitBucket(&gNulStreambuf);
constexpr ByteTextTable<2> gByteHexTexts = MakeByteTexts<2>(16);
constexpr ByteTextTable<8> gByteBinaryTexts = MakeByteTexts<8>(2);
constexpr ByteTextTable<3> gByteOctalTexts = MakeByteTexts<3>(8);
static CaptionLogEnvironmentReader sCaptionLogEnvironmentReader;

// 5. names of the 608 vocabulary and the attribute table
const std::string gFieldNames[3] = {"", "F1", "F2"};
const std::string gCaptionChannelNames[9] = {"CC1", "CC2", "CC3", "CC4", "Tx1", "Tx2", "Tx3", "Tx4", "XDS"};
const std::string gCaptionModeNames[6] = {"", "PopOn", "RollUp2", "RollUp3", "RollUp4", "PaintOn"};
const std::string gColorNames[8] = {"wht", "grn", "blu", "cyn", "red", "yel", "mag", "blk"};
const std::string gOpacityNames[3] = {"opq", "tsl", "tsp"};
const std::string gCharacterSetNames[7] = {"Default", "DoubleSize", "Private1", "Private2",
                                           "PRChina", "Korean", "Registered1"};
const std::string gEmptyText;
const Line21AttributeTable gLine21AttributeTable;

// 6. the default attribute value
const Line21Attributes gDefaultLine21Attributes;

// 7. font-code table, the font and its name, UTF-8 table
std::map<Line21CharCode, uint16_t> gCCFontCharCodes;
static CCFontTableInitializer sCCFontTableInitializer;
VRDCCFont gNormalCCFont("CCFontNormal");
std::map<Line21CharCode, std::string> gCCFontUtf8Texts;
static Utf8TableInitializer sUtf8TableInitializer;

// 8. the renderer cache
CVRDCaptionRendererCache gCaptionRendererCache;
