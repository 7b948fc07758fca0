// Bounds of a frame's beginning from position readings (see TapeCrossing.h).
#include "ingestdesk/engines/TapeCrossing.h"

#include <algorithm>
#include <limits>

// Keeps a sliding window of position readings and intersects what each one says about the moment a
// frame begins. Add fills the window, Bounds does the intersection, and Begin and Spread reduce it
// to a middle and a width. Nothing is cached, so a new frame length applies to readings already
// held. There is no lock here: callers on several threads must take turns.
TapeCrossing::TapeCrossing(double frameUs) : m_frameUs(frameUs) {}

void TapeCrossing::Add(const Reading& reading)
{
    Reading r = reading;
    if (r.endUs < r.startUs)
        r.endUs = r.startUs;
    if (m_readings.size() >= kKept)
        m_readings.erase(m_readings.begin());
    m_readings.push_back(r);
}

size_t TapeCrossing::Positions() const
{
    std::vector<uint32_t> seen;
    for (const Reading& r : m_readings)
        if (std::find(seen.begin(), seen.end(), r.position) == seen.end())
            seen.push_back(r.position);
    return seen.size();
}

bool TapeCrossing::Bounds(uint32_t frame, double* earliest, double* latest) const
{
    if (m_readings.empty())
        return false;
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    // With 40000 us frames, position 100 read from 1000000 to 1004000 puts frame 102 between
    // 1040000 and 1084000: middle 1062000, spread 44000. Positions become doubles before the
    // subtraction, since unsigned values would wrap once the frame is past.
    for (const Reading& r : m_readings) {
        // Frames from the one read to the one sought (negative once past it).
        const double ahead = (double(frame) - double(r.position)) * m_frameUs;
        low = std::max(low, double(r.startUs) - m_frameUs + ahead);
        high = std::min(high, double(r.endUs) + ahead);
    }
    *earliest = low;
    *latest = high;
    return true;
}

double TapeCrossing::Begin(uint32_t frame) const
{
    double low = 0, high = 0;
    if (!Bounds(frame, &low, &high))
        return 0;
    return (low + high) / 2;
}

double TapeCrossing::Spread(uint32_t frame) const
{
    double low = 0, high = 0;
    if (!Bounds(frame, &low, &high))
        return std::numeric_limits<double>::infinity();
    return high - low;
}
