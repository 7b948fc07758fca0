// Pictures of a tape line pass once the deck has been seen at their frame
// (see TapeGate.h).
#include "ingestdesk/engines/TapeGate.h"

#include "media/core/RynData.h"

#include <chrono>

TapeGate::TapeGate(RynLib* clip, std::thread::id reporter) : m_clip(clip), m_reporter(reporter)
{
    SetName("TapeGate");
}

void TapeGate::Reached(int64_t frame)
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (frame <= m_reached)
            return;
        m_reached = frame;
    }
    m_moved.notify_all();
}

void TapeGate::Seal()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_closed = true;
    }
    m_moved.notify_all();
}

bool TapeGate::WaitCame(int64_t frame, int ms)
{
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_came.wait_for(hold, std::chrono::milliseconds(ms), [&] { return m_next > frame; });
}

int64_t TapeGate::Passed() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_passed;
}

int64_t TapeGate::Refused() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_refused;
}

int TapeGate::Query(RynData* data)
{
    return m_clip->Query(data);
}

int TapeGate::Set(RynData* data)
{
    return m_clip->Set(data);
}

int TapeGate::Read(RynData* data)
{
    return m_clip->Read(data);
}

int TapeGate::Do(RynData* source, RynData* target)
{
    return m_clip->Do(source, target);
}

int TapeGate::Write(RynData* data)
{
    if (!data)
        return m_clip->Write(data);
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        if (data->IsName("RynDataVideoImage")) {
            const int64_t frame = m_next++;
            m_came.notify_all();
            // The engine's writer waits here for the deck's next readings:
            // the capture rings hold its pictures meanwhile.
            if (std::this_thread::get_id() != m_reporter)
                m_moved.wait_for(hold, std::chrono::milliseconds(kWaitMs),
                                 [&] { return m_reached >= frame || m_closed; });
            // A picture never proven to be the tape's passes unless the tape
            // is known to have left before it: nothing is held back on a
            // guess.
            m_refusing = m_closed && frame > m_reached;
            if (m_refusing) {
                ++m_refused;
                return kRynOk;
            }
            ++m_passed;
        } else if (m_refusing) {
            return kRynOk;
        }
    }
    return m_clip->Write(data);
}
