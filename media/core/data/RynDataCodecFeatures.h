// What a codec can do, one row per conversion, plus a list of texts. Every
// codec holds one; the codec collection appends all of them into one.
//
// Keys: 0 time stamp; by row (SetType64N/QueryType64N, texts through
// SetTypePathN/QueryTypePathN): 1 input code, 2 output code, 3 width limit,
// 4 height limit, 5 display width, 6 display height, 7 field order (3 in a
// new row), 8 display name, 9 direction (1 compress, 2 decompress; others
// store 0 and answer 8), 10 configuration dialog, 11 about box, 12, 13
// values, 14 position (-1 in a new row), 15 family id; 16 number of rows;
// 17 texts by row; 18 number of texts. Rows from 1,024 on are refused.
#pragma once

#include "media/core/RynData.h"
#include "media/core/data/codecEntry.h"

#include <vector>

class RynDataCodecFeatures : public RynData {
public:
    static constexpr unsigned kMaxRows = 1024;

    RynDataCodecFeatures();
    RynDataCodecFeatures(const RynDataCodecFeatures&) = delete;
    RynDataCodecFeatures& operator=(const RynDataCodecFeatures&) = delete;
    ~RynDataCodecFeatures() override;

    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    // 8 for a row from 1,024; keys 1..15 grow the rows, 17 the texts.
    virtual int PrepareIndex(int key, unsigned row);
    // Keys 1..15 against the rows, 17 against the texts, others only row 0.
    virtual int CheckIndex(int key, unsigned row);

    // Type name and two empty lists.
    void Init();
    // Appends every row and every text of the other object after these.
    void Append(const RynDataCodecFeatures& other);

private:
    struct Payload {
        std::vector<codecEntry> rows;
        std::vector<RynPath> texts;
    };
    Payload* m_payload;
};
