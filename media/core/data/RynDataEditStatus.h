// The edit engine's progress: a message, the current line and one row per
// line of the edit list, each with a value and a message. Viewers compare
// the status they last showed with a new one and redraw only on change.
// Rows grow on demand up to 1,024.
#pragma once

#include "media/core/RynData.h"
#include "media/core/data/editStatusEntry.h"

#include <vector>

class RynDataEditStatus : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,     // SetType64/QueryType64
        kMessage = 0,       // QueryTypePath; set through SetMessage
        kRowValue = 1,      // by row (SetType64N/QueryType64N)
        kRowMessage = 2,    // by row (SetTypePathN/QueryTypePathN)
        kCurrentLine = 3,   // -1 none
        kRows = 4,
    };

    static constexpr unsigned kMaxRows = 1024;

    RynDataEditStatus();
    RynDataEditStatus(const RynDataEditStatus&) = delete;
    RynDataEditStatus& operator=(const RynDataEditStatus&) = delete;
    ~RynDataEditStatus() override;

    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Key 0 sets the message, else 3.
    virtual int SetMessage(int key, RynPath text);
    // Type name, empty message, current line -1, no rows.
    virtual void Init();
    // 8 for a row from 1,024, 3 for a key other than 1 and 2, else grows to row + 1.
    virtual int PrepareIndex(int key, unsigned row);
    // Keys 1, 2: 8 for a row beyond the list; other keys: 0 only for row -1.
    virtual int CheckIndex(int key, unsigned row);

    bool operator==(const RynDataEditStatus& other) const;
    bool operator!=(const RynDataEditStatus& other) const { return !(*this == other); }

private:
    struct Payload {
        RynPath message;
        int64_t unreached = 0;
        int64_t currentLine = -1;
        std::vector<editStatusEntry> rows;
    };
    Payload* m_payload;
};
