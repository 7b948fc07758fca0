// The process-wide table of 256 status channels. Each owns a fixed area in
// static storage that keeps its contents after the channel object is gone;
// a deck-control channel n keeps its status record in status channel n + 64.
#pragma once

#include "deckcontrol/Mivok.h"

#include <cstdint>

// A record pointer and a whole-record copy out.
class CMivok {
public:
    explicit CMivok(Mivok* record) : mRecord(record) {}
    virtual ~CMivok() {}
    // Clears the reserved words of the record, sets its tag and size and
    // copies all 1,116 bytes to destination.
    virtual void CopyOut(Mivok* destination);

    Mivok* Record() const { return mRecord; }

protected:
    Mivok* mRecord;
};

class CDSyncChannelBase : public CMivok {
public:
    CDSyncChannelBase(uint8_t* area, int32_t index);
    ~CDSyncChannelBase() override {}

    void CopyOut(Mivok* destination) override;
    virtual int32_t ReadWord1();
    virtual void CopyDataBlock(void* destination);
    virtual Mivok* CopyIn(const Mivok* record);
    virtual void SetWord0(int32_t v);
    virtual int32_t GetWord0();
    virtual void SetWord1(int32_t v);
    virtual int32_t GetWord1();
    virtual void SetWord2(int32_t v);
    virtual int32_t GetWord2();
    virtual void SetWord3(int32_t v);
    virtual int32_t GetWord3();
    virtual void SetWord4(int32_t v);
    virtual int32_t GetWord4();
    virtual void SetWord5(int32_t v);
    virtual int32_t GetWord5();

    int32_t Index() const { return mIndex; }
    int32_t mWord;
    uint8_t* mArea;
    int32_t mRefCount;
    int32_t mIndex;

private:
    int32_t* word(int32_t offset);
    int32_t* redirect();
};

class CDSyncChannel : public CDSyncChannelBase {
public:
    CDSyncChannel(uint8_t* area, int32_t index) : CDSyncChannelBase(area, index) {}
};

enum : int32_t {
    kStatusChannelCount = 256,
    kStatusAreaSize = 9376,
    kStatusDataBlockSize = 8244,
    kStatusRecordOffset = 8248,
    kStatusRedirectOffset = 9364,
};

CDSyncChannel* AcquireStatusChannel(int32_t index);
void ReleaseStatusChannel(CDSyncChannel* channel);
