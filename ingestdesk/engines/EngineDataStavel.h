// The record through which the user interface names the engine it wants:
// engine kind, clip path and deck flag. The viewer state keeps one and
// rebuilds or reopens its engine when a key changes.
#pragma once

#include "media/core/RynData.h"
#include "media/core/RynPath.h"

class EngineDataStavel : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kKind = 1,       // Kind
        kClipPath = 2,   // path
        kDeck = 3,       // 1 deck-controlled recording or edit, 0 crash record or none
    };
    enum Kind : int64_t {
        kNoEngine = 0,
        kPlayback = 1,
        kCapture = 2,
        kEditToTape = 3,
    };

    EngineDataStavel();
    EngineDataStavel(const EngineDataStavel&) = delete;
    EngineDataStavel& operator=(const EngineDataStavel&) = delete;
    ~EngineDataStavel() override;

    int Set(RynData* other) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;
    virtual int SetPath(int key, RynPath path);

private:
    struct Payload {
        RynPath path;
        int64_t kind = 0;
        int64_t deck = 0;
    };
    // Replaced as a whole when the record is re-initialised.
    Payload* m_payload;
};
