// The colour tables whose entries replace the placeholders of the dark and
// slate style sheets. They are data, built once, and never change.
#pragma once

#include <vector>

struct ZavColorEntry {
    const char *name;  // the placeholder exactly as the sheet writes it
    int red;
    int green;
    int blue;
    int alpha;
};

namespace ZavColorTable {

// The dark table (94 entries), used with style kind 2.
const std::vector<ZavColorEntry> &dark();
// The slate table (108 entries): its own 17 entries, then the dark table from
// its fourth entry on, used with style kind 3.
const std::vector<ZavColorEntry> &slate();

}  // namespace ZavColorTable
