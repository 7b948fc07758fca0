/*
 * Packs display attributes into a hash key and back, and converts them to and from a fixed-width
 * text. Equality compares the keys, so every attribute must have its own bits there. The table is
 * filled in key order, which lets a key without the flash bit serve directly as an index.
 */
#include "captions/Line21Attributes.h"

#include "captions/CaptionStaticTables.h"

#include <cassert>
#include <cstdlib>
#include <sstream>

// The masks keep each value inside its key bits, so colour 9 becomes 1 instead of spilling into
// the italic bit.
Line21Attributes::Line21Attributes(uint32_t foreground, uint32_t background, uint32_t opacity,
                                   bool italic, bool underline, bool flash)
    : mForeground(foreground & 7), mBackground(background & 7), mOpacity(opacity & 3),
      mFlash(flash), mItalic(italic), mUnderline(underline)
{
}

bool Line21Attributes::IsDefault() const
{
    return mForeground == kLine21White && mBackground == kLine21Black && mOpacity == kLine21Opaque &&
           !mFlash && !mItalic && !mUnderline;
}

// Red on blue, italic, translucent gives 0x04 | 0x08 | 0x20 | 0x100 = 0x12C. With opacity 0 to 2
// the result stays below 768.
uint16_t Line21Attributes::GetHashKeyWithoutFlash() const
{
    return uint16_t(mForeground | (mItalic ? 0x08 : 0) | (mBackground << 4) | (mUnderline ? 0x80 : 0) |
                    (mOpacity << 8));
}

uint16_t Line21Attributes::GetHashKey() const
{
    return uint16_t(GetHashKeyWithoutFlash() | (mFlash ? 0x800 : 0));
}

std::string Line21Attributes::ToHexString() const
{
    if (IsDefault())
        return "   ";
    uint16_t key = GetHashKey();
    // Black is colour 7, so italic white on black has the key 0x078; dropping the background bits
    // shows it as 008.
    if (mBackground == kLine21Black)
        key &= ~uint16_t(0x70);
    std::string text = std::string(gByteHexTexts[key >> 8]) + gByteHexTexts[key & 0xFF];
    // The key never exceeds 0xBFF, so the first of the four hex digits is 0 and can go.
    return text.substr(1);
}

std::ostream& operator<<(std::ostream& stream, const Line21Attributes& a)
{
    // Opacity 3 has no name, so nothing at all is printed.
    if (a.GetOpacity() > kLine21Transparent)
        return stream;
    return stream << "(" << Line21ColorToString(a.GetForegroundColor()) << "-"
                  << Line21ColorToString(a.GetBackgroundColor()) << "-" << Line21OpacityToString(a.GetOpacity())
                  << "-" << (a.IsFlashing() ? "F" : "f") << (a.IsItalic() ? "I" : "i")
                  << (a.IsUnderlined() ? "U" : "u") << ")";
}

std::string Line21AttributesToString(const Line21Attributes& attributes)
{
    std::ostringstream text;
    text << attributes;
    return text.str();
}

Line21Attributes Line21AttributesFromString(const std::string& text)
{
    // The accepted shape is exactly that of the stream operator, such as (wht-blk-opq-fiu); any
    // other shape gives the default attributes.
    if (text.size() != 17 || text[0] != '(' || text[16] != ')' || text[4] != '-' || text[8] != '-' ||
        text[12] != '-')
        return Line21Attributes();
    // Unknown names become white or opaque, and a flag is on only for its capital letter.
    return Line21Attributes(StringToLine21Color(text.substr(1, 3)), StringToLine21Color(text.substr(5, 3)),
                            StringToLine21Opacity(text.substr(9, 3)), text[14] == 'I', text[15] == 'U',
                            text[13] == 'F');
}

Line21Attributes Line21AttributesFromHashKey(uint16_t key)
{
    return Line21Attributes(key & 7, (key >> 4) & 7, (key >> 8) & 3, (key & 0x08) != 0, (key & 0x80) != 0,
                            (key & 0x800) != 0);
}

Line21AttributeTable::Line21AttributeTable()
{
    // The innermost loop drives the lowest key bits and the outermost the highest, so the running
    // count equals the key. Reordering the loops would trip the check below.
    for (uint32_t opacity = 0; opacity <= 2; ++opacity)
        for (int underline = 0; underline <= 1; ++underline)
            for (uint32_t background = 0; background <= 7; ++background)
                for (int italic = 0; italic <= 1; ++italic)
                    for (uint32_t foreground = 0; foreground <= 7; ++foreground)
                    {
                        const Line21Attributes a(foreground, background, opacity, italic != 0, underline != 0,
                                                 false);
                        if (a.GetHashKey() != mCount)
                            std::abort();  // the key layout and the table disagree
                        mEntries[mCount++] = a;
                    }
    if (mCount != kCount)
        std::abort();
}

const Line21Attributes& Line21AttributeTable::operator[](uint16_t index) const
{
    // Where assert is compiled out, a bad index yields entry 0, which is white on white and not
    // the default attribute.
    assert(index < kCount);
    return mEntries[index < kCount ? index : 0];
}
