// The edit-list formats the edit-list reader offers, one row per format;
// the batch module merges its format modules' rows with Append. Rows grow
// on demand up to 1,024.
#pragma once

#include "media/core/RynData.h"
#include "media/core/data/extEdlEntry.h"

#include <vector>

class RynDataEdlFeatures : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kExtension = 1,     // by row (SetTypePathN/QueryTypePathN)
        kDescription = 2,   // by row (SetTypePathN/QueryTypePathN)
        kValue3 = 3,        // by row (SetType64N/QueryType64N)
        kValue4 = 4,        // by row (SetType64N/QueryType64N)
        kRows = 5,
    };

    static constexpr unsigned kMaxRows = 1024;

    RynDataEdlFeatures();
    RynDataEdlFeatures(const RynDataEdlFeatures&) = delete;
    RynDataEdlFeatures& operator=(const RynDataEdlFeatures&) = delete;
    ~RynDataEdlFeatures() override;

    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Type name and an empty list.
    virtual void Init();
    // 8 for a row from 1,024 or a key outside 1..4; else grows to row + 1.
    virtual int PrepareIndex(int key, unsigned row);
    // Keys 1..4: 8 beyond the list; key 5: only row 0; others: only row -1.
    virtual int CheckIndex(int key, unsigned row);

    // Appends copies of every row of the other list after this one's.
    void Append(const RynDataEdlFeatures& other);

private:
    std::vector<extEdlEntry>* m_rows;
};
