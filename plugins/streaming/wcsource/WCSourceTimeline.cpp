// The capture source's host time line (see WCSourceTimeline.h).
#include "plugins/streaming/wcsource/WCSourceTimeline.h"

void WCSourceTimeline::Reset() { *this = WCSourceTimeline(); }

int64_t WCSourceTimeline::VideoStamp(int64_t frameNs) {
    if (!m_started) {
        m_started = true;
        m_baseNs = frameNs;
    }
    m_patternRun = false;
    int64_t stamp = (frameNs - m_baseNs + 500) / 1000;
    // A board clock that stepped back never makes the host's line go back.
    if (stamp <= m_lastStamp) stamp = m_lastStamp + 1;
    m_lastStamp = stamp;
    return stamp;
}

uint64_t WCSourceTimeline::AudioGap(int64_t frameNs, uint32_t frameSamples, bool* skipped) {
    *skipped = false;
    if (!m_started || frameNs <= m_baseNs) return 0;
    // Where this frame's audio starts in the 48 kHz stream since the base.
    const unsigned __int128 elapsed = static_cast<unsigned __int128>(frameNs - m_baseNs);
    const uint64_t due = static_cast<uint64_t>((elapsed * kInputRate + 500000000) / 1000000000);
    if (due <= m_audioSamples || due - m_audioSamples < frameSamples / 2) return 0;
    const uint64_t gap = due - m_audioSamples;
    if (gap <= kMaxFillSamples) return gap;
    *skipped = true;
    m_audioSamples = due;
    return 0;
}

int64_t WCSourceTimeline::AudioStamp(uint64_t sample) {
    return static_cast<int64_t>((sample * 1000000 + kInputRate / 2) / kInputRate);
}

int64_t WCSourceTimeline::PatternStamp(uint64_t nowUs) {
    if (!m_patternRun) {
        m_patternRun = true;
        m_patternHostBase = nowUs;
        m_patternStampBase = m_lastStamp < 0 ? 0 : m_lastStamp + 1;
    }
    int64_t stamp = m_patternStampBase + static_cast<int64_t>(nowUs - m_patternHostBase);
    if (stamp <= m_lastStamp) stamp = m_lastStamp + 1;
    m_lastStamp = stamp;
    return stamp;
}
