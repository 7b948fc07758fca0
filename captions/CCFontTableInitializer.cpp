/*
 * Enters each caption character under every code that can select it, so that a lookup needs no
 * channel or character-set logic. Basic characters use their own byte value as font code; the
 * others take theirs from a table row.
 */
#include "captions/CCFontTableInitializer.h"

#include "captions/CaptionCharacterTables.h"

CCFontTableInitializer::CCFontTableInitializer()
{
    for (uint32_t b = 0x20; b <= 0x7F; ++b)
    {
        gCCFontCharCodes.emplace(MakeLine21CharCode(uint8_t(b), 0, VRD_CC608_DefaultCharacterSet), uint16_t(b));
        gCCFontCharCodes.emplace(MakeLine21CharCode(uint8_t(b), 0, VRD_CC608_DoubleSizeCharacterSet), uint16_t(b));
    }
    for (size_t i = 0; i < kCaptionSpecialAndExtendedRowCount; ++i)
    {
        const CaptionCharacterRow& row = kCaptionSpecialAndExtendedRows[i];
        // Adding 8 gives the second channel's form of the first byte, for example 0x11 and 0x19,
        // so each row yields four entries.
        for (uint8_t first : {row.firstByte, uint8_t(row.firstByte + 8)})
            for (uint32_t set : {0u, 1u})
                gCCFontCharCodes.emplace(MakeLine21CharCode(first, row.secondByte, set), row.fontCode);
    }
}
