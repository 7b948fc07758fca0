// Status channels over their static areas.
#include "deckcontrol/CDSyncChannel.h"

#include <cstring>
#include <mutex>

namespace {

// Aligned so that the words and the record can be used in place through casts. An area outlives
// its channel object and is cleared when a new object is made for its index.
alignas(8) uint8_t gAreas[kStatusChannelCount][kStatusAreaSize];
// Null where no channel object is alive. Read and written under gTableLock.
CDSyncChannel* gChannels[kStatusChannelCount];
// Channels of different deck channels are acquired from different threads.
std::mutex gTableLock;

} // namespace

void CMivok::CopyOut(Mivok* destination)
{
    if (!mRecord || !destination)
        return;
    // These writes go to the live record, so the channel's own area changes along with the copy.
    mRecord->reserved0 = mRecord->reserved1 = mRecord->reserved2 = 0;
    mRecord->tag = kMivokTag;
    mRecord->size = kMivokSize;
    std::memcpy(destination, mRecord, sizeof(Mivok));
}

// The record is a view into the area, not a copy. The count starts at 1 for the caller that
// acquires the channel.
CDSyncChannelBase::CDSyncChannelBase(uint8_t* area, int32_t index)
    : CMivok(reinterpret_cast<Mivok*>(area + kStatusRecordOffset)), mWord(0), mArea(area), mRefCount(1),
      mIndex(index)
{
}

void CDSyncChannelBase::CopyOut(Mivok* destination)
{
    CMivok::CopyOut(destination);
}

int32_t* CDSyncChannelBase::word(int32_t offset)
{
    return reinterpret_cast<int32_t*>(mArea + offset);
}

// The redirect of word 1 is kept as the offset of the word within the area
// (the pointer slot is 4 bytes wide): 0 means not set yet.
int32_t* CDSyncChannelBase::redirect()
{
    // The slot lies right behind the record: 8248 + 1116 = 9364. A cleared area holds 0 there,
    // which becomes 4, the plain place of word 1.
    int32_t* slot = word(kStatusRedirectOffset);
    if (*slot == 0)
        *slot = 4;
    return word(*slot);
}

int32_t CDSyncChannelBase::ReadWord1() { return *redirect(); }
// Copies bytes 4 to 8247, up to the start of the record. Word 1 is taken from its plain place
// here, without the redirect.
void CDSyncChannelBase::CopyDataBlock(void* destination)
{
    if (destination)
        std::memcpy(destination, mArea + 4, kStatusDataBlockSize);
}
// With null, or with the channel's own record, nothing is copied and only tag and size are set.
Mivok* CDSyncChannelBase::CopyIn(const Mivok* record)
{
    if (record && record != mRecord)
        std::memcpy(mRecord, record, sizeof(Mivok));
    mRecord->tag = kMivokTag;
    mRecord->size = kMivokSize;
    return mRecord;
}
void CDSyncChannelBase::SetWord0(int32_t v) { *word(0) = v; }
int32_t CDSyncChannelBase::GetWord0() { return *word(0); }
void CDSyncChannelBase::SetWord1(int32_t v) { *redirect() = v; }
int32_t CDSyncChannelBase::GetWord1() { return *redirect(); }
void CDSyncChannelBase::SetWord2(int32_t v) { *word(8) = v; }
int32_t CDSyncChannelBase::GetWord2() { return *word(8); }
void CDSyncChannelBase::SetWord3(int32_t v) { *word(12) = v; }
int32_t CDSyncChannelBase::GetWord3() { return *word(12); }
void CDSyncChannelBase::SetWord4(int32_t v) { *word(16) = v; }
int32_t CDSyncChannelBase::GetWord4() { return *word(16); }
void CDSyncChannelBase::SetWord5(int32_t v) { *word(20) = v; }
int32_t CDSyncChannelBase::GetWord5() { return *word(20); }

// Returns the one object of this index, or null outside 0 to 255. Each successful call needs its
// own ReleaseStatusChannel.
CDSyncChannel* AcquireStatusChannel(int32_t index)
{
    if (index < 0 || index >= kStatusChannelCount)
        return nullptr;
    std::lock_guard<std::mutex> lock(gTableLock);
    if (gChannels[index]) {
        ++gChannels[index]->mRefCount;
        return gChannels[index];
    }
    std::memset(gAreas[index], 0, kStatusAreaSize);
    gChannels[index] = new CDSyncChannel(gAreas[index], index);
    return gChannels[index];
}

void ReleaseStatusChannel(CDSyncChannel* channel)
{
    if (!channel)
        return;
    std::lock_guard<std::mutex> lock(gTableLock);
    if (--channel->mRefCount > 0)
        return;
    int32_t i = channel->mIndex;
    // Clears the entry before the delete, under the same lock, so that no acquire can return a
    // dying object.
    if (i >= 0 && i < kStatusChannelCount && gChannels[i] == channel)
        gChannels[i] = nullptr;
    delete channel;
}
