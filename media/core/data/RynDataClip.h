// A clip as the user set it up: its path, the parser preferences, which
// streams are used, and values that override what the media says.
//
// Keys: 0 time stamp; 1 digits of the frame number in still-sequence file
// names; 2 video used; 3 audio used; 4 ancillary data used; 5 clip path;
// 6, 7 parser-preference rows by index (6 the parser's type name, 7 the file
// extension it is preferred for); 8 number of rows (setting it resizes);
// 9 override flags (1 bottom-up, 2 frame rate, 4 field mode, 8 pixel aspect);
// 10 bottom-up value; 11 frame rate; 12 field mode; 13 pixel aspect (rect).
//
// The frame rate and pixel aspect are set through the pointer forms below;
// the by-value forms every data object has answer 3 for this class.
#pragma once

#include "media/core/RynData.h"

class RynDataClip : public RynData {
public:
    static constexpr unsigned kMaxRows = 1024;

    RynDataClip();
    RynDataClip(const RynDataClip&) = delete;
    RynDataClip& operator=(const RynDataClip&) = delete;
    ~RynDataClip() override;

    using RynData::SetTypeRect;
    using RynData::SetTypeTimeBase;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int SetTypePath(int key, const RynPath* value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int QueryTypeRect(int key, RynRect* value) override;
    int CopyKey(RynData* source, RynData* target, int key) override;
    int CopyKeys(RynData* source, RynData* target) override;
    int Copy(RynData* source, RynData* target) override;

    // Key 13 only, else 3.
    virtual int SetTypeRect(int key, const RynRect* value);
    // Key 11 only, else 3.
    virtual int SetTypeTimeBase(int key, const ZAVTimeBase* value);

    // Frees the payload and makes a new one with every default.
    void Reinit();

private:
    struct Payload;
    Payload* m_payload;
};
