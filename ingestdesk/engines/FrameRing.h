// A fixed ring of frame records shared by the stages of an engine. Each slot
// has an owner mask (the consumers holding it now), a ready mask (the
// consumers it holds a frame for) and a stale flag (invalidated while held:
// the next release empties it). Frames move between rings by swapping
// contents, so the records here are allocated once and never replaced.
// Every mask and flag is changed only under the ring's lock; the frame's
// contents are worked on outside it, kept apart by the owner bits.
#pragma once

#include "base/system/ZAVLock.h"
#include "media/core/data/RynDataFrame.h"

#include <cstdint>
#include <vector>

class FrameRing {
public:
    // Every frame carries a video image, a sound block and an ancillary item.
    explicit FrameRing(unsigned slots);
    ~FrameRing();
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    unsigned count() const { return static_cast<unsigned>(m_slots.size()); }
    // Slots ready for and not held by mask.
    unsigned readyCount(int32_t mask);
    RynDataFrame* frameAt(unsigned index) const;

    // Oldest (smallest value A) slot ready for and not held by mask; held.
    RynDataFrame* takeOldest(int32_t mask);
    // First slot neither held by nor ready for mask; with overwrite, else the
    // oldest slot that is ready but held by nobody (its ready mask cleared).
    RynDataFrame* acquireFree(int32_t mask, bool overwrite);
    // As acquireFree without overwrite; else the oldest slot held by nobody
    // that is ready only for consumers in `spare` (they may miss it: the
    // preview), its ready mask cleared.
    RynDataFrame* acquireFreeOrSpare(int32_t mask, int32_t spare);
    // Slot `index` when it is held by nobody and ready for nobody (an empty
    // slot), held by mask; null otherwise.
    RynDataFrame* acquireEmptyAt(unsigned index, int32_t mask);
    // Changes the number of slots; only while no stage uses the ring. New
    // slots are empty frames of the same three items.
    void resize(unsigned slots);
    // Skips (clears the ready bit of) the oldest min(n, count - 1) ready
    // slots and takes the next one.
    RynDataFrame* takeSkipping(int32_t mask, int32_t n);
    // Only when held by mask: a stale slot is emptied, else the bits are set
    // or cleared in the ready mask; mask leaves the owners.
    void release(RynDataFrame* frame, int32_t mask, int32_t bits, bool set);
    // Sets ready bits of a slot without touching its owners.
    void markReady(RynDataFrame* frame, int32_t bits);
    // Every slot: ready mask 0; stale when held by anyone.
    void invalidate();
    // Every other slot not held by mask: ready mask 0.
    void flushOthers(RynDataFrame* frame, int32_t mask);
    // Every other slot held by nobody: ready mask 0.
    void flushUnheldOthers(RynDataFrame* frame);
    // Among slots ready for and not held by mask, the one whose value A is
    // number, else the largest below it; held. Null when none.
    RynDataFrame* takeAtOrBelow(int32_t mask, int64_t number);
    // Empties the slot (owners, ready, stale) and every other ready slot held
    // by nobody whose value A is not above it.
    void emptyUpTo(RynDataFrame* frame);

    // Snapshots for tests and diagnostics.
    int32_t ownersOf(unsigned index);
    int32_t readyOf(unsigned index);
    bool staleOf(unsigned index);

private:
    struct Slot {
        RynDataFrame* frame;
        int32_t owners;
        int32_t ready;
        bool stale;
    };
    int indexOf(const RynDataFrame* frame) const;

    std::vector<Slot> m_slots;
    ZAVLock m_lock;
};
