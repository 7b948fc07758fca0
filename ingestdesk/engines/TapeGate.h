// Between the capture engine and the clip of a line captured from tape. The
// file's picture n is the tape's in point + n: a picture goes on to the clip
// once the deck has been read at that frame or past it, so pictures the board
// took after the tape stopped, was ejected or left remote control (the deck
// never reached their frames) never reach the file, while every picture taken
// as the tape moved does. The sound and data that come with a picture follow
// it. Everything else (queries, settings) passes straight through.
//
// A picture whose frame the deck has not been seen at yet waits for the edit
// engine's next readings, never longer than a bound and never on the thread
// that reports them.
#pragma once

#include "media/core/RynLib.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TapeGate : public RynLib {
public:
    // `clip` is not owned; `reporter` is the thread that calls Reached and
    // Seal (a write on it never waits).
    TapeGate(RynLib* clip, std::thread::id reporter);

    // The deck has been read at frame `frame` of the line (0: the in point).
    void Reached(int64_t frame);
    // The tape has left the line: no picture past the last frame reached
    // goes on.
    void Seal();
    // Waits up to `ms` until the picture of `frame` has come (a tape that
    // stops shows its last frame while the board still takes it); false
    // when it did not.
    bool WaitCame(int64_t frame, int ms);
    // Pictures that went on to the clip, and pictures held back for good.
    int64_t Passed() const;
    int64_t Refused() const;
    // Longest a picture waits for a reading, milliseconds.
    static constexpr int kWaitMs = 2000;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

private:
    RynLib* m_clip;
    std::thread::id m_reporter;
    mutable std::mutex m_mutex;
    std::condition_variable m_moved;
    std::condition_variable m_came;
    int64_t m_reached = -1;
    bool m_closed = false;
    int64_t m_next = 0;        // the next picture's frame of the line
    bool m_refusing = false;   // the current picture was held back: so is what comes with it
    int64_t m_passed = 0;
    int64_t m_refused = 0;
};
