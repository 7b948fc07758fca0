// The deck protocol over the deck-control library. The library opens no
// serial port for this module: it is handed the module as its context and
// the five callbacks below, and moves every RS-422 byte through them to the
// module at link 1 (the serial I/O module) with Read and Write. Open binds
// channel 0 of the library, Close lets it go; transport, edit, position and
// status requests become Mivok records for the channel. The variant with a
// refresh thread (RynProtocolMorvane2) builds on this class.
#pragma once

#include "media/processing/RynProtocol.h"

#include <atomic>
#include <cstdint>

class ZAVTimeBase;

struct Mivok;

class RynProtocolMorvane : public RynProtocol {
public:
    RynProtocolMorvane();
    ~RynProtocolMorvane() override;

    int Open() override;
    int Close() override;
    int Query(RynData* data) override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    // Sets the channel's time-code type from the protocol setting (26 of
    // Write). In the 29.97 family the type follows the tape: drop frame or
    // not as its time code says; the setting's drop-frame flag then takes
    // the tape's.
    virtual int SetTimecodeType();
    virtual int StartEdit(int type);
    virtual int ProbeDeck(int type);
    virtual int GetDeckState(int* state);

    // Key 3 of a status read (command 6): the status as last known, or
    // polled first (see ReadKnownStatus).
    enum StatusRead { kStatusKnown = 1, kStatusPolled = 2 };

    // The time base and drop-frame flag of a deck time-code type value;
    // false for a value that names none.
    static bool DeckRate(int32_t type, ZAVTimeBase* rate, bool* drop);

    // The callbacks, in the order the library takes them; context is the module.
    static int32_t SerialAttach(void* context);
    static int32_t SerialDetach(void* context);
    static int32_t SerialPurgeCallback(void* context, int32_t receive, int32_t transmit);
    static int32_t SerialReadCallback(void* context, void* destination, uint32_t count, uint32_t* countRead);
    static int32_t SerialWriteCallback(void* context, const void* source, uint32_t count, uint32_t* countWritten);

    // Reads and discards pending input (at most three reads of 3 bytes); 0.
    virtual int32_t SerialPurge();
    // 1 with the count moved, 0 (and a count of 0) on failure or without a link.
    virtual int32_t SerialRead(void* destination, uint32_t count, uint32_t* countRead);
    virtual int32_t SerialWrite(const void* source, uint32_t count, uint32_t* countWritten);

    // The serial link: the module at link 1, not owned; Close clears it
    // while a library thread may still be in an exchange.
    void SetSerialLink(RynLib* link) { m_serialLink.store(link); }
    RynLib* GetSerialLink() const { return m_serialLink.load(); }

    // A cleared request with the library's defaults.
    static void ClearRecord(Mivok* record);
    // One request on the module's channel: the library's answer (0 = done).
    int32_t Command(Mivok* record);
    // The deck library's channel values this module reads and sets, by the
    // library's numbers.
    enum DeckValue : int32_t {
        kTimeCodeSource = 7,
        kTimeCodeType = 8,     // set with the top bit
        kInPoint = 11,         // frames; -2 resets it
        kOutPoint = 13,        // frames; -2 resets it
        kPrerollSeconds = 17,
        kAutoMode = 19,
        kEditMode = 109,
        kLocal = 1000,         // 1 while the deck is switched to local
        kPort = 1016,          // the serial port
    };
    int32_t SetValue(int32_t number, int32_t value);
    int32_t GetValue(int32_t number, int32_t* value);

protected:
    // Library start and channel open (Open's steps 1 to 5): 0, 3 or 7.
    int OpenChannel();
    // Reads the deck's time code, then the channel's time-code type (value
    // 8) into `value`: the library's answer.
    int32_t DetectedType(int32_t* value);
    // Channel close and library quit, once the serial module is let go.
    void CloseChannel();
    // Position request's `position` field: 0 here, -1 for the older module.
    virtual int32_t PositionRequestValue() const { return -1; }
    // Read of command 6 with key 3 = 1: the deck's status as the library
    // last knew it, answered at once without an exchange and without the
    // module lock: keys 6 and 7 (code, text), 4 (speed, percent), 2
    // (position), 8 and 13 (when the position was read), 11 (the deck's
    // 9-pin status bytes 0 to 2, byte 0 lowest; 0 from a deck without them),
    // 12 (the library's transport state) and 10 (the time-code type). With
    // key 3 = 2 the deck's status is polled once first (one exchange, still
    // without the module lock).
    int ReadKnownStatus(RynData* data);

private:
    std::atomic<RynLib*> m_serialLink{nullptr};
    std::atomic<int32_t> m_channel{-1};
};
