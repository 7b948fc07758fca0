// First-in first-out queue of CEA-708 service blocks (header byte, extended
// service byte for services 7 and above, data) kept as one byte stream.  A
// producer thread may push while a consumer peeks and pops: every operation
// holds the queue's lock.
#pragma once

#include "base/system/ZAVLock.h"
#include "captions/CVRDCaptionLogConfig.h"

#include <cstdint>
#include <deque>
#include <string>

class CVRDCaption708ServiceBlockQueue : public CVRDCaptionLogConfig
{
public:
    CVRDCaption708ServiceBlockQueue();
    ~CVRDCaption708ServiceBlockQueue() override = default;

    virtual void Flush();
    virtual bool IsEmpty() const;
    virtual int GetQueueDepth() const;
    virtual int GetMaxQueueDepth() const;
    virtual int GetBlocksPushed() const;
    virtual int GetBlocksPopped() const;
    virtual int GetBytesPushed() const;
    virtual int GetBytesPopped() const;
    virtual bool PushServiceBlock(const uint8_t* bytes, int count);
    virtual bool PeekNextServiceBlockInfo(int& outTotalSize, int& outBlockSize, int& outServiceNumber,
                                          bool& outExtended) const;
    // The buffer must hold 33 bytes (two header bytes and 31 data bytes).
    virtual int PopServiceBlock(uint8_t* outBuffer);
    // The buffer must hold 31 bytes.
    virtual int PopServiceBlockData(uint8_t* outBuffer);
    virtual void SetDebugChannel(int channel);
    virtual CVRDCaption708ServiceBlockQueue& operator=(const CVRDCaption708ServiceBlockQueue& other);
    virtual std::string GetDebugChannelText() const;

    CVRDCaption708ServiceBlockQueue(const CVRDCaption708ServiceBlockQueue&) = delete;

private:
    std::ostream& Log() const;
    // Moves up to `count` bytes from the front into the buffer (or drops
    // them when the buffer is null); never past what is queued.
    int TakeFront(uint8_t* outBuffer, int count);

    std::deque<uint8_t> mServiceBlockQueue;
    mutable ZAVLock mLock;
    int32_t mDebugChannel = -1;
    int32_t mBlocksPushed = 0;
    int32_t mBytesPushed = 0;
    int32_t mMaxDepth = 0;
    int32_t mBlocksPopped = 0;
    int32_t mBytesPopped = 0;
};
