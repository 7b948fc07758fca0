// Base class of every deck-control channel: one virtual get and set
// operation per value-command id (answering -1, not supported, unless this
// class or a channel class gives it a body), a few values of its own, and
// ValueCmd, which executes the value commands of a command record (14 get,
// 15 set, 16 query) by mapping the record's fields to the operations'
// arguments. The ids and their argument forms are listed in
// CHBWSettingsValues.def.
#pragma once

#include "deckcontrol/Mivok.h"
#include "deckcontrol/hbwBaseClass/CHBWSettingsForms.h"
#include "deckcontrol/kqTypes.h"

#include <cstdint>

class CHBWSettings {
public:
    CHBWSettings();
    virtual ~CHBWSettings();

#define HBW_VALUE(id, setForm, getForm, marks, setBody, getBody) HBW_DS_##setForm(id) HBW_DG_##getForm(id)
#include "deckcontrol/hbwBaseClass/CHBWSettingsValues.def"
#undef HBW_VALUE

    // Ids without operations of their own.
    virtual int32_t SetValueUnknown(Mivok* record);
    virtual int32_t GetValueUnknown(Mivok* record);
    // The track masks that a get of ids 100 to 102 reads.
    virtual int32_t GetVideoMask();
    virtual int32_t GetAudioMask();
    virtual int32_t GetInfoMask();
    // The get of id 65537 for commands other than 14.
    virtual int32_t GetValue65537Other(int32_t position);
    // Runs before the set of ids 95 and 96.
    virtual int32_t PrepareValue95(int32_t* start);

    // Executes one value command on the record in place; answers the
    // record's position afterwards.
    virtual int32_t ValueCmd(Mivok* record);

protected:
    struct Rect {
        int32_t left;
        int32_t top;
        int32_t right;
        int32_t bottom;
    };

    // The record being executed.
    int32_t mCommand;
    int32_t mPosition;
    int32_t mStart;
    int32_t mEnd;
    char mTextA[KQ_MAX_PATH];
    char mTextB[KQ_MAX_PATH];
    char mTextC[KQ_MAX_PATH];
    char mTextSpare[KQ_MAX_PATH];
    char mTextD[KQ_MAX_PATH];
    char mFolder[KQ_MAX_PATH];
    int32_t mWords21[4]; // ids 21 to 24
    int32_t mMirror;     // id 720
    int32_t mWord729;
    int32_t mSwitch1010;
    Mivok mStored[10]; // ids 3000 to 3009
    int32_t mWord1100006;
    int32_t mWord1100007;
    int32_t mWord1100011;
    int32_t mWord1100012;
    int32_t mWord1100020;
    char mTextE[KQ_MAX_PATH]; // id 1100008
    Rect mRect1;              // id 1100009
    Rect mRect2;              // id 1100010
    int32_t mInternalChannels; // id 64265

private:
    int32_t storeRecord(int32_t memory, Mivok* record);
    int32_t recallRecord(int32_t memory, Mivok* record);
    int32_t setRect(Rect* r, int32_t position, int32_t end, int32_t start, int32_t speed);
    int32_t getRect(const Rect* r, int32_t* start, int32_t* end, int32_t* speed);
};
