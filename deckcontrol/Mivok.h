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

// In a status reply `param` holds the library's millisecond clock at the
// start of the exchange that read the position; the first four bytes of
// `data` hold it at the moment that exchange's reply had arrived. The deck
// read its position somewhere between the two.
inline void MivokSetPositionEndMs(Mivok* record, int32_t ms)
{
    record->data[0] = uint8_t(ms);
    record->data[1] = uint8_t(ms >> 8);
    record->data[2] = uint8_t(ms >> 16);
    record->data[3] = uint8_t(ms >> 24);
}
inline int32_t MivokPositionEndMs(const Mivok* record)
{
    return int32_t(uint32_t(record->data[0]) | (uint32_t(record->data[1]) << 8) | (uint32_t(record->data[2]) << 16) |
                   (uint32_t(record->data[3]) << 24));
}

// A status reply to a MivokKnownStatus request also carries, in `data`, the
// deck's ten 9-pin status bytes as last read (bytes 4 to 13; all zero from a
// deck that gives none, as an SR deck does) and the channel's time-code type
// (byte 14).
constexpr int kMivokStatusBytesAt = 4;
constexpr int kMivokTcTypeAt = 14;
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
    // On a status request: answer from what the channel already knows, at
    // once, without an exchange and without waiting for one in progress.
    MivokKnownStatus = 0x20000000,
};
