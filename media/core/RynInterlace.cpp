/*
 * Holds a field order that Set limits to 0 through 3 and tests two orders for being opposite.
 */
#include "media/core/RynInterlace.h"

RynInterlace::~RynInterlace() = default;

void RynInterlace::Set(int32_t value)
{
    // The unsigned cast turns -1 into 4294967295, so negative values also become 0.
    mode = static_cast<uint32_t>(value) <= 3 ? value : 0;
}

int32_t RynInterlace::Get() const
{
    return mode;
}

bool RynInterlace::IsSwapped(const RynInterlace& other) const
{
    return IsSwapped(other.mode);
}

bool RynInterlace::IsSwapped(int32_t other) const
{
    return (mode == 1 && other == 2) || (mode == 2 && other == 1);
}
