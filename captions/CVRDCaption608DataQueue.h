// Locked first-in-first-out queue of CEA-608 byte pairs for one field; an
// entry also records whether the frame carried data at all, so frames
// without data keep their place.  One thread may push while another pops.
#pragma once

#include "base/system/ZAVLock.h"
#include "captions/CVRDCaptionLogConfig.h"

#include <cstdint>
#include <deque>

class CVRDCaption608DataQueue : public CVRDCaptionLogConfig
{
public:
    explicit CVRDCaption608DataQueue(int field = 0);
    ~CVRDCaption608DataQueue() override;

    virtual void Flush();
    virtual void SetField(int field);
    virtual bool Push608Data(uint8_t byte1, uint8_t byte2, bool gotData);
    virtual bool Pop608Data(uint8_t& outByte1, uint8_t& outByte2, bool& outGotData);
    virtual bool IsEmpty() const;
    virtual int GetQueueDepth() const;
    virtual int GetMaxQueueDepth() const;
    virtual int GetPushCount() const;
    virtual int GetPopCount() const;

    CVRDCaption608DataQueue(const CVRDCaption608DataQueue&) = delete;
    CVRDCaption608DataQueue& operator=(const CVRDCaption608DataQueue&) = delete;

private:
    struct Entry
    {
        bool gotData;
        uint8_t byte1;
        uint8_t byte2;
    };
    std::ostream& Log() const;

    std::deque<Entry> mQueue;
    mutable ZAVLock mLock;
    int32_t mField = 0;
    int32_t mPushCount = 0;
    int32_t mPopCount = 0;
    int32_t mMaxDepth = 0;
};
