// SCC caption side file: writer of bursts and whole-file reader.
#include "media/formats/captions/RynFileScc.h"
#include "media/core/data/RynDataFile.h"
#include "media/formats/captions/CaptionText.h"
#include "media/core/data/RynDataAncillary.h"

#include <cstdio>
#include <cstring>

namespace {
// Stores caption words as time-coded lines of hexadecimal text and hands them back frame by frame.
// When writing, Write gathers words in m_run and Flush turns them into one line, either at a limit
// or from Close. When reading, Open loads the whole text, ParseText turns it into m_runs, and Read
// only searches those. A word's frame is never stored: it follows from its run's start and its
// position, so Write needs one call per frame, in order.
const char kHeader[] = "Scenarist_SCC V1.0";
constexpr size_t kHeaderLength = sizeof(kHeader) - 1;
} // namespace

RynFileScc::RynFileScc() : m_started(false), m_runStart(0), m_lastTime(0), m_fillers(0)
{
    SetName("RynFileScc");
    AddExtensionAndToolkit("scc", "Closed Caption File", 0x23, "ZAV Closed Caption File Parser");
}

RynFileScc::~RynFileScc() = default;

ZAVTimeBase RynFileScc::MediaTimeBase()
{
    return MediaCaptionTimeBase(m_media);
}

int RynFileScc::Open()
{
    if (const int status = BeginOpen())
        return status;
    return OpenWriteAndRead(OpenBoth::kReadAfterWrite, [this](int read) {
        return read != 0 ? read : ParseText(m_text.data(), m_text.size(), MediaTimeBase());
    });
}

int RynFileScc::OpenWrite()
{
    // The second line break makes the blank line that ParseText requires before the first time
    // code.
    return WriteBytes(const_cast<char*>("Scenarist_SCC V1.0\n\n"), kHeaderLength + 2, 0, false) ? 0 : 5;
}

int RynFileScc::OpenRead()
{
    return ReadWholeCaptionFile(*this, &m_text, kMaxFileBytes);
}

int RynFileScc::ParseText(const uint8_t* data, size_t size, const ZAVTimeBase& timeBase)
{
    m_runs.clear();
    if (!data || size <= kHeaderLength || memcmp(data, kHeader, kHeaderLength) != 0)
        return 21;
    CaptionCursor c(data, size);
    c.Skip(kHeaderLength);
    c.Take('\r');
    c.Take('\n');
    for (;;) {
        // The last line's own break may be the file's last byte.
        if (c.AtEnd())
            return 0;
        // The header or data line has already consumed its own break, so this one is the blank
        // line between entries.
        if (!c.TakeLineBreak())
            return 21;
        const int next = c.Peek();
        // A further blank line or a leading space ends the parse successfully, keeping the runs
        // read so far.
        if (next < 0 || next == '\r' || next == '\n' || next == ' ')
            return 0;
        uint32_t hmsf[4];
        bool drop = false;
        if (!c.TakeTimeCode(hmsf, &drop) || !c.Take('\t'))
            return 21;
        Run run;
        run.start = CaptionFrameFromHmsf(hmsf, timeBase, drop, true);
        for (;;) {
            // Only LF or CR LF ends a data line; a lone CR falls through to the digit check and
            // fails with 21.
            if (c.Take('\n') || (c.Peek() == '\r' && c.Peek(1) == '\n' && (c.Skip(2), true)))
                break;
            if (c.AtEnd())
                return 21;
            int d[4];
            for (int i = 0; i < 4; ++i)
                d[i] = HexDigitValue(c.Peek(i), false);
            if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0)
                return 21;
            c.Skip(4);
            // The first byte of the text goes into the low half: "9420" becomes 0x2094, and Flush
            // prints the low byte first to restore "9420".
            run.words.push_back(static_cast<uint32_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8));
            for (int i = 0; i < 2 && (c.Peek() == ' ' || c.Peek() == '\t'); ++i)
                c.Skip(1);
        }
        // The end is exclusive: three words starting at frame 100 give 103 and cover frames 100 to
        // 102.
        run.end = run.start + static_cast<int64_t>(run.words.size());
        m_runs.push_back(std::move(run));
    }
}

int RynFileScc::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataAncillary"))
        return kRynNotSupported;
    int64_t index = 0, origin = 0, word = 0;
    data->QueryType64(RynDataAncillary::kValue6, &index);
    data->QueryType64(RynDataAncillary::kValue2, &origin);
    data->QueryType64(RynDataAncillary::kCaptionBytes, &word);
    const int64_t time = index + origin;
    m_lastTime = time;
    const uint32_t w = static_cast<uint32_t>(word);
    if (w != kFiller) {
        if (!m_started) {
            m_started = true;
            m_runStart = time;
        }
        m_run.push_back(w);
        m_fillers = 0;
        if (static_cast<int>(m_run.size()) >= kMaxRunWords)
            return Flush();
        return kRynOk;
    }
    // Fillers before a burst are dropped, so a line's time code is that of its first non-filler
    // word.
    if (!m_started)
        return kRynOk;
    // A filler inside a burst must be kept, since it holds the place of its frame and keeps later
    // words on time.
    m_run.push_back(w);
    ++m_fillers;
    // The eighth filler in a row closes the burst; the word limit counts fillers too.
    if (m_fillers > kMaxFillers || static_cast<int>(m_run.size()) >= kMaxRunWords)
        return Flush();
    return kRynOk;
}

int RynFileScc::Flush()
{
    // m_fillers returns to 0 at each caption word, so it counts just the trailing fillers. Three
    // words followed by eight fillers make a run of 11, of which 3 are written.
    const size_t keep = m_run.size() - static_cast<size_t>(m_fillers);
    int result = 0;
    if (keep > 0) {
        const ZAVTimeBase tb = MediaTimeBase();
        std::string line = CaptionTimeCodeText(m_runStart, tb, IsDropFrameBase(tb), true);
        line += '\t';
        char hex[8];
        for (size_t i = 0; i < keep; ++i) {
            const uint32_t w = m_run[i];
            snprintf(hex, sizeof hex, "%02x%02x", w & 0xFF, (w >> 8) & 0xFF);
            if (i)
                line += ' ';
            line += hex;
        }
        line += "\n\n";
        if (!WriteBytes(&line[0], line.size(), 0, false))
            result = 5;
    }
    // The burst is discarded even when the write failed, so the next caption word starts a new
    // line with its own time.
    m_run.clear();
    m_started = false;
    m_runStart = 0;
    m_fillers = 0;
    return result;
}

int RynFileScc::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataAncillary"))
        return kRynOk;
    int64_t t = 0;
    data->QueryType64(RynDataAncillary::kValue2, &t);
    uint32_t answer = kFiller;
    if (t >= 0) {
        for (const Run& run : m_runs) {
            // Stopping early relies on runs standing in rising order of start; ParseText keeps
            // them in file order.
            if (t < run.start)
                break;
            if (t < run.end) {
                answer = run.words[static_cast<size_t>(t - run.start)];
                break;
            }
        }
    }
    data->SetType64(RynDataAncillary::kCaptionBytes, answer);
    return kRynOk;
}

int RynFileScc::Close()
{
    if (!m_open)
        return kRynNotOpen;
    // The burst still being collected belongs to the file: without this the
    // last captions of every capture would be lost.
    int result = 0;
    if (m_file.GetBool(RynDataFile::kWrite) && m_started)
        result = Flush();
    Message("Close: %s\n", m_typeName);
    // The state is reset even if the last Flush failed; its error is still returned at the end.
    m_open = 0;
    m_text.clear();
    m_text.shrink_to_fit();
    m_runs.clear();
    m_run.clear();
    m_started = false;
    m_runStart = 0;
    m_lastTime = 0;
    m_fillers = 0;
    return result;
}
