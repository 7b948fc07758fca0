// Base of every value that crosses a module boundary. Values are typed
// properties addressed by small integer keys; each class names its keys in
// its own enum Key and answers 3 for every other one. Key 0, the time stamp,
// exists in all.
#pragma once

#include "base/common/ZAVTimeBase.h"
#include "media/core/RynBase.h"
#include "media/core/RynColor.h"
#include "media/core/RynPath.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVAudioBase.h"

#include <cstdint>

class RynMetadata;

class RynData : public RynBase {
public:
    enum Key : int {
        kTimeStamp = 0,   // performance counter at construction or Restamp
    };

    RynData();
    RynData(const RynData&) = default;
    RynData& operator=(const RynData&) = default;
    ~RynData() override;

    int Query(RynData* other) override;
    int Set(RynData* other) override;

    virtual int SetTypeMetadata(int key, const RynMetadata* value);
    virtual int SetTypeRect(int key, RynRect value);
    virtual int SetTypePath(int key, const RynPath* value);
    virtual int SetTypeAudioBase(int key, ZAVAudioBase value);
    virtual int SetTypeTimeBase(int key, ZAVTimeBase value);
    virtual int SetTypeColor(int key, RynColor value);
    virtual int SetTypePathN(int key, const RynPath* value, unsigned index);
    virtual int SetTypeFloatN(int key, float value, unsigned index);
    virtual int SetType64N(int key, int64_t value, unsigned index);
    virtual int SetType64(int key, int64_t value);
    virtual int SetTypeFloat(int key, float value);
    virtual int QueryTypeMetadata(int key, RynMetadata* value);
    virtual int QueryTypeAudioBase(int key, ZAVAudioBase* value);
    virtual int QueryTypeTimeBase(int key, ZAVTimeBase* value);
    virtual int QueryTypeRect(int key, RynRect* value);
    virtual int QueryTypePath(int key, RynPath* value);
    virtual int QueryTypeColor(int key, RynColor* value);
    virtual int QueryTypePathN(int key, RynPath* value, unsigned index);
    virtual int QueryTypeFloatN(int key, float* value, unsigned index);
    virtual int QueryType64N(int key, int64_t* value, unsigned index);
    virtual int QueryType64(int key, int64_t* value);
    virtual int QueryTypeDouble(int key, double* value);
    virtual int CopyFrom(RynData* source, int key);
    virtual int CopyKeyFrom(RynData* source, int key);
    virtual int CopyKey(RynData* source, RynData* target, int key);
    virtual int CopyKeys(RynData* source, RynData* target);
    virtual void CopyMainKey(RynData* source, RynData* target);
    virtual int32_t GetInt(int key);
    virtual uint32_t GetUInt(int key);
    virtual int AddItem(RynData* item, uint8_t flag);
    virtual RynData* GetItem(unsigned index);
    virtual unsigned GetCount();
    virtual int64_t GetValue64();
    virtual int64_t ReservedA();
    virtual int64_t ReservedB();
    virtual int Restamp();
    virtual int AddType64(int key, int64_t delta);
    virtual int Copy(RynData* source, RynData* target);

    // Getters for callers that want a value rather than a status; the status
    // is kept as the last result and the default returned on failure.
    int64_t Get64(int key);
    bool GetBool(int key);
    ZAVTimeBase GetTimeBase(int key);
    ZAVAudioBase GetAudioBase(int key);
    RynPath GetPath(int key);
    RynRect GetRect(int key);
    // Defined beside RynMetadata, which this header only names.
    RynMetadata GetMetadata(int key);

    int GetLastResult() const { return m_lastResult; }

protected:
    int64_t m_timeStamp;
    int32_t m_lastResult;
};
