// What a file parser handles: file extensions with flags and descriptions,
// toolkit texts, the video and audio four-character codes it carries, and a
// list of texts. Every parser answers one; the process-wide parser registry
// is one more, into which the answers of all parsers are merged.
//
// Row keys: texts through SetTypePathN/QueryTypePathN, numbers through
// SetType64N/QueryType64N; counts through QueryType64. Setting a row grows
// its list; rows from 1,024 on are refused with 8. SetType64 of
// kExtFlags, kVideoCode and kAudioCode sets row 0.
#pragma once

#include "media/core/RynData.h"
#include "media/core/data/audioEntry.h"
#include "media/core/data/extEntry.h"
#include "media/core/data/toolkitEntry.h"
#include "media/core/data/videoEntry.h"

#include <vector>

class RynDataMediaFeatures : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        // Extensions:
        kExtParser = 1,
        kExtension = 2,
        kExtDescription = 3,
        kExtFlags = 4,
        kExtSideAudio = 5,
        kExtCount = 6,
        // Toolkits:
        kToolkitParser = 7,
        kToolkit = 8,
        kToolkitCount = 9,
        // Video codes:
        kVideoParser = 10,
        kVideoExtension = 11,
        kVideoCode = 12,
        kVideoCodeName = 13,
        kVideoCount = 14,
        // Audio codes:
        kAudioParser = 15,
        kAudioExtension = 16,
        kAudioCode = 17,
        kAudioCodeName = 18,
        kAudioCount = 19,
        // Texts:
        kText = 20,
        kTextCount = 21,
    };

    static constexpr unsigned kMaxRows = 1024;

    RynDataMediaFeatures();
    RynDataMediaFeatures(const RynDataMediaFeatures&) = delete;
    RynDataMediaFeatures& operator=(const RynDataMediaFeatures&) = delete;
    ~RynDataMediaFeatures() override;

    int SetType64(int key, int64_t value) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int QueryType64(int key, int64_t* value) override;
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int CopyKeys(RynData* source, RynData* target) override;
    int Copy(RynData* source, RynData* target) override;

    // Type name and five empty lists.
    virtual void Init();
    // Grows the key's list to row + 1; 8 for a row from 1,024 or a key without a list.
    virtual int PrepareIndex(int key, unsigned row);
    // 8 when the row does not exist for the key (count keys 6, 9, 19: any row but 0).
    virtual int CheckIndex(int key, unsigned row);

private:
    struct Payload {
        std::vector<extEntry> extensions;
        std::vector<toolkitEntry> toolkits;
        std::vector<audioEntry> audioCodes;
        std::vector<videoEntry> videoCodes;
        std::vector<RynPath> texts;
    };

    RynPath* TextField(int key, unsigned row);
    void AppendLists(const RynDataMediaFeatures& other);

    friend void MergeIntoRegistry(const RynDataMediaFeatures& features);

    Payload* m_payload;
};

// The process-wide parser registry: created empty before main runs and
// filled once by the clip module's registry builder, which serialises every
// change to it; afterwards it is only read.
RynDataMediaFeatures& ParserRegistry();

// Appends every entry of all five lists to the registry, in order, never
// merging equal entries (two parsers claiming "mov" give two entries).
void MergeIntoRegistry(const RynDataMediaFeatures& features);
