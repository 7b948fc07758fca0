// A fixed ring of frame records between two stages of the capture pipeline.
// Each slot has a state (0 free, 1 held by a thread, 2 ready for the next
// stage) and the capture sequence number of its frame (the frame's value 4;
// value 3 carries the system counter when it was last handed on). State and
// sequence live in the ring, changed only under its lock: the frames'
// contents, values included, are swapped by their holders outside the lock. Frames move between rings by swapping contents, so every record
// here is allocated once with its video image, sound block and ancillary item.
#pragma once

#include "base/system/ZAVLock.h"
#include "media/core/data/RynDataFrame.h"

#include <cstdint>
#include <vector>

class CaptureRing {
public:
    enum State : int64_t { kFree = 0, kHeld = 1, kReady = 2 };

    explicit CaptureRing(unsigned count);
    ~CaptureRing();
    CaptureRing(const CaptureRing&) = delete;
    CaptureRing& operator=(const CaptureRing&) = delete;

    unsigned count() const { return static_cast<unsigned>(m_slots.size()); }
    // Grows or shrinks the ring to `count` frames; only while no thread uses
    // it (frames made here get their buffers on first use).
    void resize(unsigned count);
    RynDataFrame* frameAt(unsigned index) const;

    // The first free frame, now held; null when none.
    RynDataFrame* acquireFree();
    // The frame of slot `index` when it is free, now held; else null.
    RynDataFrame* acquireFreeAt(unsigned index);
    // The ready frame with the smallest sequence number, now held; null when none.
    RynDataFrame* takeReady();
    // Among held and ready frames the one with the smallest sequence number,
    // returned (and held) only when it is ready: strict capture order.
    RynDataFrame* takeReadyInOrder();
    unsigned countReady();
    // Frames held or ready whose sequence number is below `sequence`.
    unsigned countBefore(int64_t sequence);
    // Held -> ready; the slot takes the frame's sequence number (value 4).
    void markReady(RynDataFrame* frame);
    // The sequence number a held frame will carry, so that in-order takes
    // wait for it (a freshly acquired frame does not hold anyone back).
    void setSequence(RynDataFrame* frame, int64_t sequence);
    void free(RynDataFrame* frame);
    void setAll(int64_t state);
    int64_t stateOf(unsigned index);

private:
    struct Slot {
        RynDataFrame* frame;
        int64_t state;
        int64_t sequence;
    };
    Slot* slotOf(const RynDataFrame* frame);

    std::vector<Slot> m_slots;
    ZAVLock m_lock;
};
