// The list of test patterns a pattern generator offers (at most 1,024
// rows). Row keys go through SetType64N/QueryType64N with the row index;
// the five flags are stored as true when any bit is set, answered 0 or 1.
#pragma once

#include "media/core/RynData.h"
#include "media/processing/image/imagePatternEntry.h"

#include <vector>

class RynDataVideoImagePatternFeatures : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,   // QueryType64
        kFormat = 1,      // format code
        kPattern = 2,     // pattern id
        kWidth = 3,
        kHeight = 4,
        kName = 5,        // SetTypePathN/QueryTypePathN
        kFlag6 = 6,
        kFlag7 = 7,
        kFlag8 = 8,
        kFlag9 = 9,
        kFlag10 = 10,
        kRows = 11,       // with index 0, or through QueryType64
    };

    static constexpr unsigned kMaxRows = 1024;

    RynDataVideoImagePatternFeatures();

    int SetType64N(int key, int64_t value, unsigned index) override;
    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Makes sure row `index` exists (growing the list with empty rows):
    // 0, or 8 for an index of 1,024 or more.
    virtual int EnsureRow(unsigned index);
    // 0 when (key, index) may be queried: 8 for a row beyond the list, or,
    // for keys outside 1..10, for an index other than 0.
    virtual int CheckRow(int key, unsigned index) const;
    // Sets the type name and starts an empty list.
    virtual void Reset();

    const std::vector<imagePatternEntry>& Rows() const { return m_rows; }

private:
    std::vector<imagePatternEntry> m_rows;
};
