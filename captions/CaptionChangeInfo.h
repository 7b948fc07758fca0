// Change record that the 608 channel decoders hand to their subscriber.  It
// lives on the notifier's stack: read it only during the callback.
#pragma once

#include "captions/Line21Types.h"

#include <cstdint>
#include <ostream>

struct CaptionChangeInfo
{
    enum Kind : uint16_t
    {
        kChannel = 1,
        kRow = 2,
        kColumn = 4,
        kScreen = 8,
        kMode = 16,
        kCharacter = 32,
        kAttribute = 64
    };

    // Old value (channel, row, column, screen or mode); the screen number for
    // character and attribute changes.
    uint16_t firstValue = 0;
    // New value; the row for character and attribute changes.
    uint16_t secondValue = 0;
    uint16_t column = 0;
    uint16_t oldAttributeKey = 0;
    // New attributes' key (attribute change) or old character (character change).
    union
    {
        uint16_t newAttributeKey;
        uint32_t oldCharacter;
    } overlay = {0};
    uint32_t newCharacter = 0;
    uint16_t kind = 0;
    uint32_t channel = 0;
};

std::ostream& operator<<(std::ostream& stream, const CaptionChangeInfo& change);
