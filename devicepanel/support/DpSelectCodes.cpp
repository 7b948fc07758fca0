// SDI input and output selection codes.
#include "devicepanel/support/DpSelectCodes.h"

// Range matters only in mode 1, where any value but 1 gives 6002. Modes other than 1 and 2 share
// 6001, which decodes to mode 0.
int EncodeSdiInputSelect(int mode, int range)
{
    if (mode == 1)
        return range == 1 ? 6003 : 6002;
    return mode == 2 ? 6004 : 6001;
}

void DecodeSdiInputSelect(int code, int& mode, int& range)
{
    switch (code)
    {
    case 6002: mode = 1; range = 2; break;
    case 6003: mode = 1; range = 1; break;
    case 6004: mode = 2; break;
    default: mode = 0; break;
    }
}

// The base tells the two code families apart and the offset carries mode and range: mode 2, range
// 1, alternate gives 1203.
int EncodeSdiOutputSelect(int mode, int range, bool alternate)
{
    const int base = alternate ? 1200 : 1000;
    switch (mode)
    {
    case 1: return base + 1;
    case 2: return base + (range == 1 ? 3 : 2);
    case 3: return base + 4;
    case 4: return base + 5;
    default: return base;
    }
}

void DecodeSdiOutputSelect(int code, int& mode, int& range)
{
    // The family is dropped here, so 1003 and 1203 both decode to mode 2, range 1. Codes outside
    // both families become -1 and end as mode 0.
    const int offset = (code >= 1200 && code <= 1205) ? code - 1200 : (code >= 1000 && code <= 1005 ? code - 1000 : -1);
    switch (offset)
    {
    case 1: mode = 1; break;
    case 2: mode = 2; range = 2; break;
    case 3: mode = 2; range = 1; break;
    case 4: mode = 3; break;
    case 5: mode = 4; break;
    default: mode = 0; break;
    }
}
