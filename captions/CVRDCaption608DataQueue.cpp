/*
 * Passes caption byte pairs from a producer to a consumer in arrival order. Pushing, popping,
 * flushing and the queries take the same lock, so they may be called from different threads.
 * Alongside the pairs it keeps push and pop counts and the greatest depth reached, and it logs
 * each operation when its log bit is on.
 */
#include "captions/CVRDCaption608DataQueue.h"

#include "base/system/ZAVAutoLock.h"
#include "captions/CaptionStaticTables.h"
#include "captions/Line21Types.h"

#include <atomic>

namespace
{
// Atomic because queues may be constructed on several threads at once; the first is numbered 1.
std::atomic<unsigned> sQueueCount{0};
const uint64_t kQueueLogBit = 0x4000000;
}  // namespace

CVRDCaption608DataQueue::CVRDCaption608DataQueue(int field) : CVRDCaptionLogConfig(std::string())
{
    SetName("Caption608DataQueue-" + std::to_string(++sQueueCount));
    SetField(field);
}

CVRDCaption608DataQueue::~CVRDCaption608DataQueue() = default;

std::ostream& CVRDCaption608DataQueue::Log() const
{
    return GetLogStreamForMask(kQueueLogBit) << "## " << GetName() << "[" << Line21FieldToString(uint32_t(mField))
                                             << "]:  ";
}

// Discards the waiting entries only; the counts and the greatest depth are kept.
void CVRDCaption608DataQueue::Flush()
{
    ZAVAutoLock guard(&mLock);
    mQueue.clear();
    if (TestLogMask(kQueueLogBit, false))
        Log() << "Flush:  depth=" << mQueue.size() << std::endl;
}

void CVRDCaption608DataQueue::SetField(int field)
{
    // Any value other than 1 or 2 is stored as 0.
    mField = (field == 1 || field == 2) ? field : 0;
}

// An entry without data takes a place in the queue too, so the consumer meets the gap in the right
// position. The depth has no limit here.
bool CVRDCaption608DataQueue::Push608Data(uint8_t byte1, uint8_t byte2, bool gotData)
{
    ZAVAutoLock guard(&mLock);
    mQueue.push_back(Entry{gotData, byte1, byte2});
    ++mPushCount;
    if (int(mQueue.size()) > mMaxDepth)
        mMaxDepth = int(mQueue.size());
    if (TestLogMask(kQueueLogBit, false))
    {
        if (gotData)
            Log() << "Push608Data:  byte1=0x" << gByteHexTexts[byte1] << ", byte2=0x" << gByteHexTexts[byte2]
                  << ", depth=" << mQueue.size() << std::endl;
        else
            Log() << "Push608Data:  noData, depth=" << mQueue.size() << std::endl;
    }
    return true;
}

bool CVRDCaption608DataQueue::Pop608Data(uint8_t& outByte1, uint8_t& outByte2, bool& outGotData)
{
    ZAVAutoLock guard(&mLock);
    if (mQueue.empty())
    {
        // 0x80 is the caption null byte with its odd parity bit set. An empty queue and a stored
        // entry without data both clear outGotData; only the return value tells them apart.
        outByte1 = outByte2 = 0x80;
        outGotData = false;
        if (TestLogMask(kQueueLogBit, false))
            Log() << "Pop608Data:  queue empty" << std::endl;
        return false;
    }
    const Entry entry = mQueue.front();
    mQueue.pop_front();
    ++mPopCount;
    outByte1 = entry.byte1;
    outByte2 = entry.byte2;
    outGotData = entry.gotData;
    if (TestLogMask(kQueueLogBit, false))
    {
        if (entry.gotData)
            Log() << "Pop608Data:  byte1=0x" << gByteHexTexts[entry.byte1] << ", byte2=0x" << gByteHexTexts[entry.byte2]
                  << ", depth=" << mQueue.size() << std::endl;
        else
            Log() << "Pop608Data:  noData, depth=" << mQueue.size() << std::endl;
    }
    return true;
}

bool CVRDCaption608DataQueue::IsEmpty() const
{
    ZAVAutoLock guard(&mLock);
    return mQueue.empty();
}

// A snapshot: other threads may change the depth as soon as the lock is released.
int CVRDCaption608DataQueue::GetQueueDepth() const
{
    ZAVAutoLock guard(&mLock);
    return int(mQueue.size());
}

int CVRDCaption608DataQueue::GetMaxQueueDepth() const
{
    ZAVAutoLock guard(&mLock);
    return mMaxDepth;
}

int CVRDCaption608DataQueue::GetPushCount() const
{
    ZAVAutoLock guard(&mLock);
    return mPushCount;
}

int CVRDCaption608DataQueue::GetPopCount() const
{
    ZAVAutoLock guard(&mLock);
    return mPopCount;
}
