// What a codec can do, one row per conversion, plus a list of texts. Every
// codec holds one; the codec collection appends all of them into one. Row
// keys go through SetType64N/QueryType64N (texts through SetTypePathN/
// QueryTypePathN). Rows from 1,024 on are refused.
#pragma once

#include "media/core/RynData.h"
#include "media/core/data/codecEntry.h"

#include <vector>

class RynDataCodecFeatures : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        // By row:
        kInputCode = 1,
        kOutputCode = 2,
        kMaxWidth = 3,
        kMaxHeight = 4,
        kDisplayWidth = 5,
        kDisplayHeight = 6,
        kFieldOrder = 7,       // 3 in a new row
        kDisplayName = 8,      // text
        kDirection = 9,        // Direction; others store 0 and answer 8
        kConfigDialog = 10,
        kAboutBox = 11,
        kValue12 = 12,
        kValue13 = 13,
        kPosition = 14,        // -1 in a new row
        kFamily = 15,          // family id
        kRows = 16,
        kText = 17,            // texts by row
        kTexts = 18,
    };
    enum Direction : int64_t {
        kCompress = 1,
        kDecompress = 2,
    };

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
