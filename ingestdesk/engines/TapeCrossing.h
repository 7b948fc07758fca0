// When a frame of a playing tape begins, from the deck's time-stamped
// position readings. A reading says the deck showed `position` at some moment
// between the start and the end of its exchange, so the frame it showed
// began at most one frame before that start and no later than that end.
// Carried to the frame sought at one frame per frame, the readings together
// bound that frame's beginning; the estimate is the middle of the bounds, and
// the bounds narrow as readings fall at different places inside the frames.
// Where a reading fell inside its frame is what the bounds account for: a
// reading's own time alone is up to a whole frame after its frame began.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TapeCrossing {
public:
    struct Reading {
        uint32_t position;   // frames
        int64_t startUs;     // the exchange began
        int64_t endUs;       // its reply had arrived (at least startUs)
    };

    // `frameUs`: the deck's frame at play speed, microseconds.
    explicit TapeCrossing(double frameUs = 0);

    void SetFrame(double frameUs) { m_frameUs = frameUs; }
    double Frame() const { return m_frameUs; }
    void Clear() { m_readings.clear(); }
    // Keeps the latest readings (a line's preroll is a few seconds).
    void Add(const Reading& reading);
    size_t Readings() const { return m_readings.size(); }
    // Different positions read.
    size_t Positions() const;

    // Earliest (exclusive) and latest moment at which `frame` begins, by
    // every reading; false without readings. With a deck that does not play
    // at one frame per frame the bounds may cross (earliest > latest).
    bool Bounds(uint32_t frame, double* earliest, double* latest) const;
    // The middle of the bounds: the best estimate of when `frame` begins.
    double Begin(uint32_t frame) const;
    // How far apart the bounds are (negative when they cross).
    double Spread(uint32_t frame) const;

private:
    static constexpr size_t kKept = 256;
    double m_frameUs;
    std::vector<Reading> m_readings;
};
