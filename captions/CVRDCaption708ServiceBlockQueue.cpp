/*
 * Stores service blocks back to back in one byte deque, with no separate record of where each
 * begins. Block boundaries are recovered from the headers, so pushes must add whole blocks and
 * pops must start at a header. Pushing, peeking, popping, flushing and the counters take mLock,
 * and the log lines of pushes, peeks and pops are written while it is held. Log lines carry a
 * channel label chosen through SetDebugChannel.
 */
#include "captions/CVRDCaption708ServiceBlockQueue.h"

#include "base/system/ZAVAutoLock.h"
#include "captions/CaptionStaticTables.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace
{
std::atomic<unsigned> sQueueCount{0};
const uint64_t kQueueTraceMask = 0x2000000;
}  // namespace

CVRDCaption708ServiceBlockQueue::CVRDCaption708ServiceBlockQueue()
{
    SetName("Caption708ServiceBlockQueue-" + std::to_string(++sQueueCount));
}

std::ostream& CVRDCaption708ServiceBlockQueue::Log() const
{
    return GetLogStreamForMask(kQueueTraceMask);
}

// Drops the queued bytes only; the push counters and the maximum depth keep their values.
void CVRDCaption708ServiceBlockQueue::Flush()
{
    ZAVAutoLock guard(&mLock);
    mServiceBlockQueue.clear();
}

bool CVRDCaption708ServiceBlockQueue::IsEmpty() const
{
    ZAVAutoLock guard(&mLock);
    return mServiceBlockQueue.empty();
}

// The depth is in bytes: a three-byte command with a one-byte header adds 4.
int CVRDCaption708ServiceBlockQueue::GetQueueDepth() const
{
    ZAVAutoLock guard(&mLock);
    return int(mServiceBlockQueue.size());
}

// Highest byte count seen right after a push. Neither popping nor flushing lowers it.
int CVRDCaption708ServiceBlockQueue::GetMaxQueueDepth() const
{
    ZAVAutoLock guard(&mLock);
    return mMaxDepth;
}

int CVRDCaption708ServiceBlockQueue::GetBlocksPushed() const
{
    ZAVAutoLock guard(&mLock);
    return mBlocksPushed;
}

int CVRDCaption708ServiceBlockQueue::GetBlocksPopped() const
{
    ZAVAutoLock guard(&mLock);
    return mBlocksPopped;
}

int CVRDCaption708ServiceBlockQueue::GetBytesPushed() const
{
    ZAVAutoLock guard(&mLock);
    return mBytesPushed;
}

int CVRDCaption708ServiceBlockQueue::GetBytesPopped() const
{
    ZAVAutoLock guard(&mLock);
    return mBytesPopped;
}

// Appends the bytes as given, without comparing count with the size in the header. The caller must
// pass exactly one complete block, because a mismatch would make the next pop take a data byte for
// a header. Null or empty input is refused and leaves the counters unchanged.
bool CVRDCaption708ServiceBlockQueue::PushServiceBlock(const uint8_t* bytes, int count)
{
    if (!bytes || count <= 0)
        return false;
    ZAVAutoLock guard(&mLock);
    const size_t before = mServiceBlockQueue.size();
    try
    {
        mServiceBlockQueue.insert(mServiceBlockQueue.end(), bytes, bytes + count);
    }
    catch (const std::bad_alloc&)
    {
        // A partial block would misalign every later pop.
        mServiceBlockQueue.resize(before);
        return false;
    }
    mBytesPushed += count;
    mBlocksPushed += 1;
    mMaxDepth = std::max(mMaxDepth, int32_t(mServiceBlockQueue.size()));
    Log() << "## " << GetName() << GetDebugChannelText() << ":  " << "PushServiceBlock:  " << count
          << "-byte Service Block" << "\n"
          << std::endl;
    return true;
}

// Reads the front header without removing anything. 0x23 gives service 1, block size 3 and total
// size 4; 0xE2 0x09 gives service 9, extended, block size 2 and total size 4. The sizes are those
// the header announces, not a check that the data is queued. Use the outputs only when the result
// is true.
bool CVRDCaption708ServiceBlockQueue::PeekNextServiceBlockInfo(int& outTotalSize, int& outBlockSize,
                                                               int& outServiceNumber, bool& outExtended) const
{
    outTotalSize = 0;
    outBlockSize = 0;
    outServiceNumber = 0;
    outExtended = false;
    ZAVAutoLock guard(&mLock);
    if (mServiceBlockQueue.empty())
        return false;
    const uint8_t h = mServiceBlockQueue.front();
    outBlockSize = h & 0x1F;
    outServiceNumber = h >> 5;
    if (outServiceNumber == 7)
    {
        // The real service number is in the second byte, so a lone extended header cannot be
        // described yet.
        if (mServiceBlockQueue.size() < 2)
            return false;
        outServiceNumber = mServiceBlockQueue[1] & 0x3F;
        outExtended = true;
    }
    outTotalSize = outBlockSize + 1 + (outExtended ? 1 : 0);
    Log() << "## " << GetName() << GetDebugChannelText() << ":  " << "PeekNextServiceBlockInfo:  " << outBlockSize
          << "-byte Service Block pending:  Svc " << outServiceNumber << (outExtended ? " +Extended" : "") << "\n"
          << std::endl;
    return true;
}

// Does not lock by itself; the caller must already hold mLock, so that the header it read and the
// bytes removed here belong to the same block.
int CVRDCaption708ServiceBlockQueue::TakeFront(uint8_t* outBuffer, int count)
{
    const int n = std::min(count, int(mServiceBlockQueue.size()));
    for (int i = 0; i < n; ++i)
    {
        if (outBuffer)
            outBuffer[i] = mServiceBlockQueue.front();
        mServiceBlockQueue.pop_front();
    }
    return n;
}

int CVRDCaption708ServiceBlockQueue::PopServiceBlock(uint8_t* outBuffer)
{
    if (!outBuffer)
        return 0;
    ZAVAutoLock guard(&mLock);
    if (mServiceBlockQueue.empty())
        return 0;
    const uint8_t h = mServiceBlockQueue.front();
    // From 0xE0 up the service bits are 7, which means a second header byte. For 0xE2 the total is
    // 2 + 1 + 1 = 4.
    const int total = (h & 0x1F) + 1 + (h >= 0xE0 ? 1 : 0);
    // A header announcing more than is queued only yields what is there.
    const int taken = TakeFront(outBuffer, total);
    Log() << "## " << GetName() << GetDebugChannelText() << ":  " << "PopServiceBlock:  Popped " << taken
          << "-byte Service Block" << "\n"
          << std::endl;
    return taken;
}

// Returns the number of data bytes only, while the log line counts the header as well. Zero can
// therefore mean an empty queue or a block without data, whose header has still been removed.
int CVRDCaption708ServiceBlockQueue::PopServiceBlockData(uint8_t* outBuffer)
{
    if (!outBuffer)
        return 0;
    ZAVAutoLock guard(&mLock);
    if (mServiceBlockQueue.empty())
        return 0;
    const uint8_t h = mServiceBlockQueue.front();
    const int size = h & 0x1F;
    const int headerBytes = h >= 0xE0 ? 2 : 1;
    const int droppedHeader = TakeFront(nullptr, headerBytes);
    const int taken = TakeFront(outBuffer, size);
    Log() << "## " << GetName() << GetDebugChannelText() << ":  " << "PopServiceBlockData:  Popped "
          << (droppedHeader + taken) << "-byte Service Block" << "\n"
          << std::endl;
    return taken;
}

void CVRDCaption708ServiceBlockQueue::SetDebugChannel(int channel)
{
    if (channel == mDebugChannel)
        return;
    // The old label has to be built before the assignment, since GetDebugChannelText reads
    // mDebugChannel.
    const std::string oldText = GetDebugChannelText();
    mDebugChannel = channel;
    const std::string newText = GetDebugChannelText();
    Log() << "## " << GetName() << newText << ":  " << "SetDebugChannel:  Log channel changed:  " << oldText
          << "  ==>  " << newText << std::endl;
}

CVRDCaption708ServiceBlockQueue& CVRDCaption708ServiceBlockQueue::operator=(const CVRDCaption708ServiceBlockQueue&)
{
    // Queues are not copied; assigning a queue to itself is the one allowed
    // form and changes nothing.
    return *this;
}

// Channels 0 to 8 are looked up by name. Higher values are service numbers shifted up by 9 to keep
// the two ranges apart, so 12 becomes [3].
std::string CVRDCaption708ServiceBlockQueue::GetDebugChannelText() const
{
    if (mDebugChannel >= 0 && mDebugChannel <= 8)
        return "[" + gCaptionChannelNames[mDebugChannel] + "]";
    return "[" + std::to_string(mDebugChannel - 9) + "]";
}
