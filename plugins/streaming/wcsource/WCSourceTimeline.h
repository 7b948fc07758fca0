// The host time line of one capture source. Video is stamped from the
// board's own frame time and audio from its position in the 48 kHz stream,
// both counted from the first frame delivered since the last (re)start, so
// sound and picture stay together and a dropped frame shows as a gap in the
// video stamps. Audio lost with dropped frames is reported as a gap the
// caller fills with silence, so the audio clock keeps time. Pictures made
// without a board frame (no signal) continue the line by the host's clock.
#pragma once

#include <cstdint>

class WCSourceTimeline {
public:
    static constexpr uint32_t kInputRate = 48000;
    // Gaps longer than this are skipped rather than filled: the audio stamps
    // then jump with the video's.
    static constexpr uint64_t kMaxFillSamples = 10 * kInputRate;

    // The next frame starts a new line at 0.
    void Reset();
    // Stamp in microseconds of a frame the board captured at frameNs (board
    // clock); the first frame since Reset is 0.
    int64_t VideoStamp(int64_t frameNs);
    // Before appending a frame's audio: the 48 kHz samples lost since the
    // last frame's (to be filled with silence), from where the frame lies
    // on the board's clock. `frameSamples` is about one frame's worth; gaps
    // smaller than half of it are rounding, not loss. Returns 0 and sets
    // *skipped when the gap is too long to fill: the caller drops its partly
    // collected block and the position moves on.
    uint64_t AudioGap(int64_t frameNs, uint32_t frameSamples, bool* skipped);
    // Counts samples appended (received or filled).
    void AddAudioSamples(uint64_t samples) { m_audioSamples += samples; }
    // Samples appended since Reset.
    uint64_t AudioSamples() const { return m_audioSamples; }
    // Stamp of the 48 kHz sample numbered `sample` since Reset.
    static int64_t AudioStamp(uint64_t sample);
    // Stamp of a picture made at host time nowUs without a board frame: 0
    // for the first of the line, else the line continued by host time, never
    // repeating a stamp.
    int64_t PatternStamp(uint64_t nowUs);

private:
    bool m_started = false;
    int64_t m_baseNs = 0;
    int64_t m_lastStamp = -1;
    uint64_t m_audioSamples = 0;
    bool m_patternRun = false;
    uint64_t m_patternHostBase = 0;
    int64_t m_patternStampBase = 0;
};
