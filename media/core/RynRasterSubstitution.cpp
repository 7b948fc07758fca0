/*
 * Turns compact rows of raster and rate pairs into RynRasterSubstitution objects the first time
 * Count or Get is called. Both read the same finished table, so references from Get stay valid
 * until the static objects are destroyed at exit.
 */
#include "media/core/RynRasterSubstitution.h"

#include <vector>

namespace {

// The s fields describe the source and the t fields the target. A rate is scale over duration:
// 30000 / 1001 is about 29.97 per second.
struct Row {
    int32_t sw, sh;
    int64_t sScale, sDuration;
    int32_t tw, th;
    int64_t tScale, tDuration;
    uint8_t restricted;
};

// Whole and fractional rates stay apart: 24000 / 1000 leads to 60 / 1, while 24000 / 1001 leads to
// 60000 / 1001. Some rows map a format to itself, so an exact match is also found here.
const Row kRows[] = {
    {1280, 720, 25, 1, 1280, 720, 50, 1, 0},
    {960, 720, 25, 1, 1280, 720, 50, 1, 0},
    {1280, 720, 50, 1, 1280, 720, 50, 1, 0},
    {960, 720, 50, 1, 1280, 720, 50, 1, 0},
    {1280, 720, 30000, 1001, 1280, 720, 60000, 1001, 0},
    {960, 720, 30000, 1001, 1280, 720, 60000, 1001, 0},
    {1280, 720, 60000, 1001, 1280, 720, 60000, 1001, 0},
    {960, 720, 60000, 1001, 1280, 720, 60000, 1001, 0},
    {1280, 720, 30, 1, 1280, 720, 60, 1, 0},
    {960, 720, 30, 1, 1280, 720, 60, 1, 0},
    {1280, 720, 60, 1, 1280, 720, 60, 1, 0},
    {960, 720, 60, 1, 1280, 720, 60, 1, 0},
    {1280, 720, 24000, 1001, 1280, 720, 60000, 1001, 0},
    {960, 720, 24000, 1001, 1280, 720, 60000, 1001, 0},
    {1280, 720, 24000, 1000, 1280, 720, 60, 1, 0},
    {960, 720, 24000, 1000, 1280, 720, 60, 1, 0},
    {4096, 2304, 24000, 1001, 4096, 2160, 24000, 1001, 1},
    {4096, 2304, 24000, 1000, 4096, 2160, 24000, 1000, 1},
    {4096, 2304, 25000, 1000, 4096, 2160, 25000, 1000, 1},
};

// Built on first use (thread-safe), so it never depends on the order in which
// other static objects of the process are constructed.
const std::vector<RynRasterSubstitution>& Table()
{
    static const std::vector<RynRasterSubstitution> table = [] {
        std::vector<RynRasterSubstitution> t;
        for (const Row& r : kRows) {
            t.push_back(RynRasterSubstitution{RynRect(0, 0, r.sw, r.sh), ZAVTimeBase(r.sScale, r.sDuration),
                                              RynRect(0, 0, r.tw, r.th), ZAVTimeBase(r.tScale, r.tDuration),
                                              r.restricted});
        }
        return t;
    }();
    return table;
}

} // namespace

size_t RynRasterSubstitution::Count()
{
    return Table().size();
}

const RynRasterSubstitution& RynRasterSubstitution::Get(size_t index)
{
    const std::vector<RynRasterSubstitution>& t = Table();
    // An index past the end yields the last entry: with 19 rows, 25 reads entry 18. This relies on
    // the table not being empty.
    return t[index < t.size() ? index : t.size() - 1];
}
