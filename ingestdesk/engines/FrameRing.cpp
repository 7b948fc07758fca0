// Frame ring: slot selection by age and the owner/ready bookkeeping.
#include "ingestdesk/engines/FrameRing.h"

#include "base/system/ZAVAutoLock.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataVideoImage.h"

#include <algorithm>

// Hands a fixed set of reusable frames between threads, using two bit masks per slot: ready says
// for whom a frame waits, owners who holds it. A producer acquires a slot, fills it and releases
// it with ready bits set; a consumer takes a frame whose ready bit is set and clears that bit on
// release. Among waiting frames the choice goes by the number in GetValue64, not by slot position.
// The slot masks change under one lock, while frames are filled and read outside it, protected by
// the owner bits.
FrameRing::FrameRing(unsigned slots)
{
    resize(slots);
}

// Shrinking deletes frames from the end without looking at their owners, so no thread may still
// use those. Slots that stay keep their frame and state.
void FrameRing::resize(unsigned slots)
{
    ZAVAutoLock hold(&m_lock);
    while (m_slots.size() > slots) {
        delete m_slots.back().frame;
        m_slots.pop_back();
    }
    m_slots.reserve(slots);
    while (m_slots.size() < slots) {
        auto* frame = new RynDataFrame;
        frame->AddItem(new RynDataVideoImage, 0);
        frame->AddItem(new RynDataBlip, 0);
        frame->AddItem(new RynDataAncillary, 0);
        m_slots.push_back(Slot{frame, 0, 0, false});
    }
}

FrameRing::~FrameRing()
{
    for (Slot& s : m_slots)
        delete s.frame;
}

RynDataFrame* FrameRing::frameAt(unsigned index) const
{
    return index < m_slots.size() ? m_slots[index].frame : nullptr;
}

// Takes no lock itself: release, markReady and emptyUpTo call it with the lock held.
int FrameRing::indexOf(const RynDataFrame* frame) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].frame == frame)
            return static_cast<int>(i);
    return -1;
}

RynDataFrame* FrameRing::takeOldest(int32_t mask)
{
    ZAVAutoLock hold(&m_lock);
    Slot* best = nullptr;
    for (Slot& s : m_slots) {
        // The ready bit stays set while a frame is held, so the owner bit is what stops a second
        // take.
        if ((s.owners & mask) || !(s.ready & mask))
            continue;
        if (!best || s.frame->GetValue64() < best->frame->GetValue64())
            best = &s;
    }
    if (!best)
        return nullptr;
    best->owners |= mask;
    return best->frame;
}

// Only the caller's own bits must be clear for a slot to count as free; another user may still
// hold it under other bits.
RynDataFrame* FrameRing::acquireFree(int32_t mask, bool overwrite)
{
    ZAVAutoLock hold(&m_lock);
    for (Slot& s : m_slots) {
        if (!(s.owners & mask) && !(s.ready & mask) && !s.stale) {
            s.owners |= mask;
            return s.frame;
        }
    }
    if (!overwrite)
        return nullptr;
    // Overwriting gives up the oldest waiting frame, for all its consumers, but never one that
    // somebody holds.
    Slot* best = nullptr;
    for (Slot& s : m_slots) {
        if (s.owners || !s.ready)
            continue;
        if (!best || s.frame->GetValue64() < best->frame->GetValue64())
            best = &s;
    }
    if (!best)
        return nullptr;
    best->ready = 0;
    best->owners |= mask;
    return best->frame;
}

unsigned FrameRing::readyCount(int32_t mask)
{
    ZAVAutoLock hold(&m_lock);
    unsigned n = 0;
    for (const Slot& s : m_slots)
        n += (s.ready & mask) && !(s.owners & mask) ? 1 : 0;
    return n;
}

RynDataFrame* FrameRing::acquireFreeOrSpare(int32_t mask, int32_t spare)
{
    ZAVAutoLock hold(&m_lock);
    Slot* best = nullptr;
    for (Slot& s : m_slots) {
        if (!(s.owners & mask) && !(s.ready & mask) && !s.stale) {
            s.owners |= mask;
            return s.frame;
        }
        // A frame may be lost only if nobody outside spare waits for it: with spare 2, ready 2 can
        // be reused, ready 3 cannot. A free slot later in the loop still wins.
        if (s.owners || !s.ready || (s.ready & ~spare))
            continue;
        if (!best || s.frame->GetValue64() < best->frame->GetValue64())
            best = &s;
    }
    if (!best)
        return nullptr;
    best->ready = 0;
    best->owners |= mask;
    return best->frame;
}

RynDataFrame* FrameRing::acquireEmptyAt(unsigned index, int32_t mask)
{
    ZAVAutoLock hold(&m_lock);
    if (index >= m_slots.size())
        return nullptr;
    Slot& s = m_slots[index];
    if (s.owners || s.ready || s.stale)
        return nullptr;
    s.owners = mask;
    return s.frame;
}

RynDataFrame* FrameRing::takeSkipping(int32_t mask, int32_t n)
{
    // Handed on before locking, as takeOldest takes the lock itself.
    if (n <= 0)
        return takeOldest(mask);
    ZAVAutoLock hold(&m_lock);
    std::vector<Slot*> list;
    for (Slot& s : m_slots)
        if (!(s.owners & mask) && (s.ready & mask))
            list.push_back(&s);
    if (list.empty())
        return nullptr;
    std::sort(list.begin(), list.end(),
              [](Slot* a, Slot* b) { return a->frame->GetValue64() < b->frame->GetValue64(); });
    // The newest frame is never skipped: with 10, 11, 12 and 13 waiting, n = 2 drops 10 and 11 and
    // returns 12, while n = 9 returns 13.
    const size_t skip = std::min<size_t>(static_cast<size_t>(n), list.size() - 1);
    for (size_t i = 0; i < skip; ++i)
        list[i]->ready &= ~mask;
    list[skip]->owners |= mask;
    return list[skip]->frame;
}

void FrameRing::release(RynDataFrame* frame, int32_t mask, int32_t bits, bool set)
{
    ZAVAutoLock hold(&m_lock);
    const int i = indexOf(frame);
    if (i < 0)
        return;
    Slot& s = m_slots[static_cast<size_t>(i)];
    if (!(s.owners & mask))
        return;
    // The content was invalidated while held, so it is dropped even if the holder asks to set
    // ready bits.
    if (s.stale) {
        s.stale = false;
        s.ready = 0;
    } else if (set) {
        s.ready |= bits;
    } else {
        s.ready &= ~bits;
    }
    s.owners &= ~mask;
}

void FrameRing::markReady(RynDataFrame* frame, int32_t bits)
{
    ZAVAutoLock hold(&m_lock);
    const int i = indexOf(frame);
    if (i >= 0 && !m_slots[static_cast<size_t>(i)].stale)
        m_slots[static_cast<size_t>(i)].ready |= bits;
}

void FrameRing::invalidate()
{
    ZAVAutoLock hold(&m_lock);
    for (Slot& s : m_slots) {
        s.ready = 0;
        // A held slot can't be emptied under its holder; the mark defers that to release.
        s.stale = s.owners != 0;
    }
}

// Slots held under other bits lose their ready bits too, unlike in flushUnheldOthers.
void FrameRing::flushOthers(RynDataFrame* frame, int32_t mask)
{
    ZAVAutoLock hold(&m_lock);
    for (Slot& s : m_slots)
        if (s.frame != frame && !(s.owners & mask))
            s.ready = 0;
}

void FrameRing::flushUnheldOthers(RynDataFrame* frame)
{
    ZAVAutoLock hold(&m_lock);
    for (Slot& s : m_slots)
        if (s.frame != frame && s.owners == 0)
            s.ready = 0;
}

// Picks the newest frame not past number: of 7, 9 and 12 with number 10, it takes 9. Frame 7 stays
// ready until emptyUpTo clears it.
RynDataFrame* FrameRing::takeAtOrBelow(int32_t mask, int64_t number)
{
    ZAVAutoLock hold(&m_lock);
    Slot* best = nullptr;
    for (Slot& s : m_slots) {
        if ((s.owners & mask) || !(s.ready & mask))
            continue;
        const int64_t a = s.frame->GetValue64();
        if (a > number)
            continue;
        if (!best || a > best->frame->GetValue64())
            best = &s;
    }
    if (!best)
        return nullptr;
    best->owners |= mask;
    return best->frame;
}

void FrameRing::emptyUpTo(RynDataFrame* frame)
{
    ZAVAutoLock hold(&m_lock);
    const int i = indexOf(frame);
    if (i < 0)
        return;
    const int64_t limit = frame->GetValue64();
    for (Slot& s : m_slots) {
        if (&s == &m_slots[static_cast<size_t>(i)]) {
            // Ends every hold on this slot, not just the caller's, so no separate release is
            // needed.
            s.owners = 0;
            s.ready = 0;
            s.stale = false;
        } else if (s.owners == 0 && s.ready && s.frame->GetValue64() <= limit) {
            s.ready = 0;
        }
    }
}

int32_t FrameRing::ownersOf(unsigned index)
{
    ZAVAutoLock hold(&m_lock);
    return index < m_slots.size() ? m_slots[index].owners : 0;
}

int32_t FrameRing::readyOf(unsigned index)
{
    ZAVAutoLock hold(&m_lock);
    return index < m_slots.size() ? m_slots[index].ready : 0;
}

bool FrameRing::staleOf(unsigned index)
{
    ZAVAutoLock hold(&m_lock);
    return index < m_slots.size() && m_slots[index].stale;
}
