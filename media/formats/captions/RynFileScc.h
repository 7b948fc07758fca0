// The SCC caption side file: CEA-608 field-1 byte pairs, one per video
// frame, grouped into time-coded lines. Capture turns the per-frame stream
// into bursts (a line starts at the first caption-bearing frame and ends
// after eight frames without captions or after 64 words); playout parses
// the whole file at open and answers each frame's word from memory.
#pragma once
#include "media/core/file/RynFile.h"
#include <cstdint>
#include <vector>

class RynFileScc : public RynFile {
public:
    static constexpr uint32_t kFiller = 0x80808080u;
    static constexpr int kMaxRunWords = 64;
    static constexpr int kMaxFillers = 7;
    // Larger files are refused (4): a caption file never comes near this.
    static constexpr int64_t kMaxFileBytes = 256 << 20;

    RynFileScc();
    ~RynFileScc() override;

    int Open() override;
    int Close() override;
    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // Parses SCC text into the caption list; 0 or 21. Times are frame
    // counts under the time base (drop frame where the text says so).
    int ParseText(const uint8_t* data, size_t size, const ZAVTimeBase& timeBase);

    struct Run {
        int64_t start;
        int64_t end;
        std::vector<uint32_t> words;
    };
    const std::vector<Run>& Runs() const { return m_runs; }

private:
    int Flush();
    ZAVTimeBase MediaTimeBase();

    std::vector<uint8_t> m_text;
    std::vector<Run> m_runs;
    // Write side.
    std::vector<uint32_t> m_run;
    bool m_started;
    int64_t m_runStart;
    int64_t m_lastTime;
    int m_fillers;
};
