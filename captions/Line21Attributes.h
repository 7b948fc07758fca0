// Display attributes of one 608 character cell (foreground, background,
// background opacity, flash, italics, underline), their 12-bit hash key and
// the table of all 768 non-flashing attributes indexed by that key.
#pragma once

#include "captions/Line21Types.h"

#include <cstdint>
#include <ostream>
#include <string>

class Line21Attributes
{
public:
    // White on black, opaque, no flash, no italics, no underline.
    Line21Attributes() = default;
    Line21Attributes(uint32_t foreground, uint32_t background, uint32_t opacity, bool italic,
                     bool underline, bool flash);

    uint32_t GetForegroundColor() const { return mForeground; }
    uint32_t GetBackgroundColor() const { return mBackground; }
    uint32_t GetOpacity() const { return mOpacity; }
    bool IsFlashing() const { return mFlash; }
    bool IsItalic() const { return mItalic; }
    bool IsUnderlined() const { return mUnderline; }

    void SetForegroundColor(uint32_t color) { mForeground = color & 7; }
    void SetBackgroundColor(uint32_t color) { mBackground = color & 7; }
    void SetOpacity(uint32_t opacity) { mOpacity = opacity & 3; }
    void SetFlashing(bool on) { mFlash = on; }
    void SetItalic(bool on) { mItalic = on; }
    void SetUnderline(bool on) { mUnderline = on; }

    bool IsDefault() const;
    // bits 0-2 foreground, 3 italic, 4-6 background, 7 underline, 8-9
    // opacity, 11 flash.
    uint16_t GetHashKey() const;
    uint16_t GetHashKeyWithoutFlash() const;
    // Three characters for attribute dumps: blanks for the default.
    std::string ToHexString() const;

    bool operator==(const Line21Attributes& other) const { return GetHashKey() == other.GetHashKey(); }
    bool operator!=(const Line21Attributes& other) const { return GetHashKey() != other.GetHashKey(); }

private:
    uint32_t mForeground = kLine21White;
    uint32_t mBackground = kLine21Black;
    uint32_t mOpacity = kLine21Opaque;
    bool mFlash = false;
    bool mItalic = false;
    bool mUnderline = false;
};

std::ostream& operator<<(std::ostream& stream, const Line21Attributes& attributes);
std::string Line21AttributesToString(const Line21Attributes& attributes);
Line21Attributes Line21AttributesFromString(const std::string& text);
// The attributes whose hash key is the given one (flash bit included).
Line21Attributes Line21AttributesFromHashKey(uint16_t key);

// All 768 non-flashing attributes; entry n has the hash key n.
class Line21AttributeTable
{
public:
    static const uint16_t kCount = 768;
    Line21AttributeTable();
    // Requires index below 768.
    const Line21Attributes& operator[](uint16_t index) const;
    uint16_t GetCount() const { return mCount; }

private:
    Line21Attributes mEntries[kCount];
    uint16_t mCount = 0;
};

extern const Line21AttributeTable gLine21AttributeTable;
extern const Line21Attributes gDefaultLine21Attributes;
