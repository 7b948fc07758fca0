// The preferred codec per four-character code, which the codec collection
// consults when several codecs can handle a format; one row per stored
// preference. Rows grow on demand up to 1,024.
#pragma once

#include "media/core/RynData.h"
#include "media/core/data/RynDataPackPreferred.h"

#include <vector>

class RynDataPack : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kCodec = 1,   // by row, the preferred codec; QueryType64 always answers -1
        kCode = 2,    // by row, the four-character code
        kRows = 3,
    };

    static constexpr unsigned kMaxRows = 1024;

    RynDataPack();
    ~RynDataPack() override;

    int SetType64(int key, int64_t value) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int QueryType64(int key, int64_t* value) override;
    // A row beyond the list answers 8 and leaves -1 (key 1) or 0 (key 2) in
    // the output, so a caller that ignores the answer sees "no preference".
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int Copy(RynData* source, RynData* target) override;

private:
    std::vector<RynDataPackPreferred> m_rows;
};
