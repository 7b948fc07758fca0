// The deck-control library's 1,116-byte command and status record: every
// request to a channel and every status from it travels in one of these.
#pragma once

#include <cstdint>

struct Mivok {
    int32_t reserved0;
    int32_t reserved1;
    int32_t reserved2;
    int32_t reserved3[3];
    uint32_t tag;
    int32_t size;
    int32_t subChannel;
    int32_t command;
    int32_t flags;
    int32_t speed;
    int32_t videoChannels;
    int32_t audioChannels;
    int32_t infoChannels;
    int32_t param;
    int32_t position;
    int32_t start;
    int32_t end;
    char clipName[255];
    uint8_t data[785];
};

static_assert(sizeof(Mivok) == 1116, "the record is 1,116 bytes");
static_assert(__builtin_offsetof(Mivok, tag) == 24, "record layout");
static_assert(__builtin_offsetof(Mivok, command) == 36, "record layout");
static_assert(__builtin_offsetof(Mivok, param) == 60, "record layout");
static_assert(__builtin_offsetof(Mivok, clipName) == 76, "record layout");
static_assert(__builtin_offsetof(Mivok, data) == 331, "record layout");

const uint32_t kMivokTag = 0xFA250200u;
const int32_t kMivokSize = 1116;

// Command codes of a request.
enum MivokCommand : int32_t {
    MivokStop = 0,
    MivokPause = 1,
    MivokPlay = 2,
    MivokRecord = 3,
    MivokRecordSetup = 4,
    MivokEject = 5,
    MivokTransfer = 6,
    MivokClipSelect = 9,
    MivokEditMode = 11,
    MivokStatus = 12,
    MivokGetValue = 14,
    MivokSetValue = 15,
    MivokQueryValue = 16,
    MivokDetectTimecode = 22,
    MivokRefreshStatus = 23,
    MivokReconnect = 24,
};

// Bits of `flags`.
enum : int32_t {
    MivokDeferred = 0x1,
    MivokSpeedValid = 0x10,
    MivokMasksValid = 0x20,
    MivokPositionValid = 0x40,
    MivokPositionRelative = 0x80,
    MivokStartValid = 0x100,
    MivokStartRelative = 0x200,
    MivokEndValid = 0x400,
    MivokEndRelative = 0x800,
    MivokClipNameValid = 0x2000,
    MivokFromFramework = 0x10000,
};
