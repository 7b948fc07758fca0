/*
 * Fills gCCFontUtf8Texts for character sets 0 and 1, taking the exceptions to ASCII before ASCII
 * itself because emplace keeps the first entry.
 */
#include "captions/Utf8TableInitializer.h"

#include "captions/CaptionCharacterTables.h"

Utf8TableInitializer::Utf8TableInitializer()
{
    for (const auto& row : kCaptionReplacedStandardRows)
        for (uint32_t set : {0u, 1u})
            gCCFontUtf8Texts.emplace(MakeLine21CharCode(row.byte, 0, set), UnicodeToUtf8(row.unicode));
    for (uint32_t b = 0x20; b <= 0x7F; ++b)
        for (uint32_t set : {0u, 1u})
            gCCFontUtf8Texts.emplace(MakeLine21CharCode(uint8_t(b), 0, set), std::string(1, char(b)));
    for (size_t i = 0; i < kCaptionSpecialAndExtendedRowCount; ++i)
    {
        const CaptionCharacterRow& row = kCaptionSpecialAndExtendedRows[i];
        // Special and extended characters are registered under two first bytes 8 apart, so a row
        // with 0x11 also answers to 0x19.
        for (uint8_t first : {row.firstByte, uint8_t(row.firstByte + 8)})
            for (uint32_t set : {0u, 1u})
                gCCFontUtf8Texts.emplace(MakeLine21CharCode(first, row.secondByte, set), UnicodeToUtf8(row.unicode));
    }
}
