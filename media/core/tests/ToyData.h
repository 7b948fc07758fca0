// A data object for the plug-in bridge tests: one key of every value type
// the bridge carries, copied key by key through the typed operations, with
// key 1 as its principal key.
//   1..5 64-bit, 6 path, 7 rectangle, 8 time base, 9 audio format, 10 colour,
//   11 metadata
// The keys are numbers on purpose, as a plug-in's own data type has them.
#pragma once

#include "media/core/RynData.h"
#include "media/core/data/RynMetadata.h"

#include <map>

// Typed calls answer 0 on success and 3 when the key does not belong to that type or a needed
// pointer is null, which lets a caller probe for the type of a key. Failed calls leave the stored
// value and the output untouched.
class ToyData : public RynData {
public:
    ToyData() { SetName("RynDataToy"); }
    // Lets the same storage appear under another type name, for code that picks its route by name.
    explicit ToyData(const char* type) { SetName(type); }

    int SetType64(int key, int64_t v) override
    {
        // Key 0 is not one of the toy's own keys and is left to the base class.
        if (key == 0)
            return RynData::SetType64(key, v);
        if (key < 1 || key > 5)
            return 3;
        v64[key] = v;
        return 0;
    }
    int QueryType64(int key, int64_t* v) override
    {
        if (key == 0)
            return RynData::QueryType64(key, v);
        // The map lookup below creates a missing entry as 0, so a key from 1 to 5 that was never
        // set reads as 0 with success rather than as an error.
        if (key < 1 || key > 5 || !v)
            return 3;
        *v = v64[key];
        return 0;
    }
    // The comma expression assigns first and then yields 0. The null test comes before it, so the
    // pointer is not dereferenced when null.
    int SetTypePath(int key, const RynPath* v) override { return key == 6 && v ? (path = *v, 0) : 3; }
    int QueryTypePath(int key, RynPath* v) override { return key == 6 && v ? (*v = path, 0) : 3; }
    int SetTypeRect(int key, RynRect v) override { return key == 7 ? (rect = v, 0) : 3; }
    int QueryTypeRect(int key, RynRect* v) override { return key == 7 && v ? (*v = rect, 0) : 3; }
    int SetTypeTimeBase(int key, ZAVTimeBase v) override { return key == 8 ? (timeBase = v, 0) : 3; }
    int QueryTypeTimeBase(int key, ZAVTimeBase* v) override { return key == 8 && v ? (*v = timeBase, 0) : 3; }
    int SetTypeAudioBase(int key, ZAVAudioBase v) override { return key == 9 ? (audio = v, 0) : 3; }
    int QueryTypeAudioBase(int key, ZAVAudioBase* v) override { return key == 9 && v ? (*v = audio, 0) : 3; }
    int SetTypeColor(int key, RynColor v) override { return key == 10 ? (color = v, 0) : 3; }
    int QueryTypeColor(int key, RynColor* v) override { return key == 10 && v ? (*v = color, 0) : 3; }
    int SetTypeMetadata(int key, const RynMetadata* v) override { return key == 11 && v ? (meta = *v, 0) : 3; }
    int QueryTypeMetadata(int key, RynMetadata* v) override { return key == 11 && v ? (*v = meta, 0) : 3; }

    // Works only through the virtual calls of source and target and never touches this object's
    // own fields, so either side may be a different implementation of the same keys. A failed
    // query returns its code at once and the target is not written.
    int CopyKey(RynData* s, RynData* t, int key) override
    {
        switch (key) {
        case 6: {
            RynPath p;
            int r = s->QueryTypePath(6, &p);
            return r ? r : t->SetTypePath(6, &p);
        }
        case 7: {
            RynRect v;
            int r = s->QueryTypeRect(7, &v);
            return r ? r : t->SetTypeRect(7, v);
        }
        case 8: {
            ZAVTimeBase v;
            int r = s->QueryTypeTimeBase(8, &v);
            return r ? r : t->SetTypeTimeBase(8, v);
        }
        case 9: {
            ZAVAudioBase v;
            int r = s->QueryTypeAudioBase(9, &v);
            return r ? r : t->SetTypeAudioBase(9, v);
        }
        case 10: {
            RynColor v;
            int r = s->QueryTypeColor(10, &v);
            return r ? r : t->SetTypeColor(10, v);
        }
        case 11: {
            RynMetadata v;
            int r = s->QueryTypeMetadata(11, &v);
            return r ? r : t->SetTypeMetadata(11, &v);
        }
        // Other keys are tried as 64-bit values. Key 12, for example, gets a 3 from a toy source.
        default: {
            int64_t v = 0;
            int r = s->QueryType64(key, &v);
            return r ? r : t->SetType64(key, v);
        }
        }
    }
    int CopyKeys(RynData* s, RynData* t) override
    {
        int r = 0;
        // A key that cannot be copied does not stop the ones after it. A new key needs this upper
        // bound raised as well as a case in CopyKey, unless it is 64-bit.
        for (int key = 1; key <= 11; ++key)
            r = CopyKey(s, t, key);
        return r;
    }
    void CopyMainKey(RynData* s, RynData* t) override { CopyKey(s, t, 1); }

    std::map<int, int64_t> v64;
    RynPath path;
    RynRect rect;
    ZAVTimeBase timeBase;
    ZAVAudioBase audio;
    RynColor color;
    RynMetadata meta;
};
