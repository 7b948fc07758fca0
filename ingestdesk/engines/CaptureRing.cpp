// Slot states of the capture rings, each change under the ring's lock.
#include "ingestdesk/engines/CaptureRing.h"

#include "base/system/ZAVAutoLock.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataVideoImage.h"

#include <limits>

namespace {
// The largest value, so that a slot without a number sorts behind the numbered ones and does not
// hold back takeReadyInOrder().
constexpr int64_t kUnknown = std::numeric_limits<int64_t>::max();
}

CaptureRing::CaptureRing(unsigned count)
{
    resize(count);
}

void CaptureRing::resize(unsigned count)
{
    ZAVAutoLock hold(&m_lock);
    // Slots go from the back whatever their state, and their frames are deleted, so pointers to
    // them handed out earlier are dead afterwards.
    while (m_slots.size() > count) {
        delete m_slots.back().frame;
        m_slots.pop_back();
    }
    m_slots.reserve(count);
    while (m_slots.size() < count) {
        auto* f = new RynDataFrame;
        f->AddItem(new RynDataVideoImage, 0);
        f->AddItem(new RynDataBlip, 0);
        f->AddItem(new RynDataAncillary, 0);
        m_slots.push_back(Slot{f, kFree, kUnknown});
    }
}

CaptureRing::~CaptureRing()
{
    for (Slot& s : m_slots)
        delete s.frame;
}

RynDataFrame* CaptureRing::frameAt(unsigned index) const
{
    // Read without the lock, which holds only because the slots are not resized while threads use
    // the ring.
    return index < m_slots.size() ? m_slots[index].frame : nullptr;
}

CaptureRing::Slot* CaptureRing::slotOf(const RynDataFrame* frame)
{
    // Callers hold the lock and must be done with the returned slot before they release it. A null
    // or foreign frame matches no slot, so the changes built on this lookup do nothing for it.
    for (Slot& s : m_slots)
        if (s.frame == frame)
            return &s;
    return nullptr;
}

RynDataFrame* CaptureRing::acquireFree()
{
    ZAVAutoLock hold(&m_lock);
    // The lowest free slot is taken, not the one free for longest.
    for (Slot& s : m_slots)
        if (s.state == kFree) {
            s.state = kHeld;
            s.sequence = kUnknown;
            return s.frame;
        }
    return nullptr;
}

RynDataFrame* CaptureRing::acquireFreeAt(unsigned index)
{
    ZAVAutoLock hold(&m_lock);
    if (index >= m_slots.size() || m_slots[index].state != kFree)
        return nullptr;
    m_slots[index].state = kHeld;
    m_slots[index].sequence = kUnknown;
    return m_slots[index].frame;
}

RynDataFrame* CaptureRing::takeReady()
{
    ZAVAutoLock hold(&m_lock);
    Slot* best = nullptr;
    // Held frames are passed over: with 5 held and 6 and 7 ready, this takes 6. The number stays
    // with the slot once it is held.
    for (Slot& s : m_slots)
        if (s.state == kReady && (!best || s.sequence < best->sequence))
            best = &s;
    if (!best)
        return nullptr;
    best->state = kHeld;
    return best->frame;
}

RynDataFrame* CaptureRing::takeReadyInOrder()
{
    ZAVAutoLock hold(&m_lock);
    Slot* best = nullptr;
    // Held frames compete too: with 5 held and 6 ready the best is 5, so the answer is null. A
    // frame taken here keeps its number and blocks later ones until it is freed.
    for (Slot& s : m_slots)
        if (s.state != kFree && (!best || s.sequence < best->sequence))
            best = &s;
    if (!best || best->state != kReady)
        return nullptr;
    best->state = kHeld;
    return best->frame;
}

unsigned CaptureRing::countReady()
{
    ZAVAutoLock hold(&m_lock);
    unsigned n = 0;
    for (const Slot& s : m_slots)
        n += s.state == kReady ? 1 : 0;
    return n;
}

unsigned CaptureRing::countBefore(int64_t sequence)
{
    ZAVAutoLock hold(&m_lock);
    unsigned n = 0;
    // A frame counts until it is freed, not just until it is taken, so one still being worked on
    // is included. Held frames without a number are left out.
    for (const Slot& s : m_slots)
        n += s.state != kFree && s.sequence != kUnknown && s.sequence < sequence ? 1 : 0;
    return n;
}

void CaptureRing::markReady(RynDataFrame* frame)
{
    // The caller holds the frame, so reading its value races with no one.
    const int64_t sequence = frame ? frame->GetValue4() : 0;
    ZAVAutoLock hold(&m_lock);
    // Only a held slot becomes ready; one freed in the meantime, by setAll() for instance, stays
    // free.
    if (Slot* s = slotOf(frame))
        if (s->state == kHeld) {
            s->state = kReady;
            s->sequence = sequence;
        }
}

void CaptureRing::setSequence(RynDataFrame* frame, int64_t sequence)
{
    ZAVAutoLock hold(&m_lock);
    // The state is not looked at or changed; the number matters to the takes and counts once the
    // slot is held or ready.
    if (Slot* s = slotOf(frame))
        s->sequence = sequence;
}

void CaptureRing::free(RynDataFrame* frame)
{
    ZAVAutoLock hold(&m_lock);
    if (Slot* s = slotOf(frame)) {
        s->state = kFree;
        // Clears the old number, so the next holder does not inherit a place in the order.
        s->sequence = kUnknown;
    }
}

void CaptureRing::setAll(int64_t state)
{
    ZAVAutoLock hold(&m_lock);
    // Overrides holders as well: a thread still working on a frame loses its claim to the slot.
    for (Slot& s : m_slots) {
        s.state = state;
        s.sequence = kUnknown;
    }
}

int64_t CaptureRing::stateOf(unsigned index)
{
    ZAVAutoLock hold(&m_lock);
    // An index outside the ring gives -1, which is none of the states.
    return index < m_slots.size() ? m_slots[index].state : -1;
}
