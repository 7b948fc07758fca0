// Small helpers shared by the caption side-file readers and writers: a
// bounded cursor over a whole-file buffer (every read checks the end, so a
// cut or hostile file can only fail the parse, never read past it), the
// whole-file read that fills it, the media's time base, the time-code text
// of a frame count and the choice of drop frame.
#pragma once
#include "base/common/ZAVTimeBase.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RynDataMedia;
class RynFile;

class CaptionCursor {
public:
    CaptionCursor(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_pos(0) {}
    bool AtEnd() const { return m_pos >= m_size; }
    size_t Pos() const { return m_pos; }
    size_t Left() const { return m_size - m_pos; }
    // The byte at pos + ahead, or -1 past the end.
    int Peek(size_t ahead = 0) const { return m_pos + ahead < m_size ? m_data[m_pos + ahead] : -1; }
    void Skip(size_t n) { m_pos = n > Left() ? m_size : m_pos + n; }
    bool Take(char c)
    {
        if (Peek() != static_cast<unsigned char>(c))
            return false;
        ++m_pos;
        return true;
    }
    // "\n" or "\r" optionally followed by "\n"; false when neither is here.
    bool TakeLineBreak()
    {
        if (Take('\n'))
            return true;
        if (Take('\r')) {
            Take('\n');
            return true;
        }
        return false;
    }
    // Two decimal digits.
    bool TakeTwoDigits(uint32_t* value);
    // "hh?mm?ss?ff" with ':' or ';' separators; drop is set when any is ';'.
    bool TakeTimeCode(uint32_t hmsf[4], bool* drop);

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

// Value of a hexadecimal digit, -1 for another character.
int HexDigitValue(int c, bool upperOnly);

// The time base to use for a media description's key-6 value: a usable
// one as it is, else 30000/1001 (the caption files' home rate).
ZAVTimeBase CaptionTimeBase(const ZAVTimeBase& media);

// CaptionTimeBase of the media description's key 6 (none there reads as unusable).
ZAVTimeBase MediaCaptionTimeBase(RynDataMedia& media);

// Reads the whole of `file` into `text`: 0, 4 when it is larger than
// `maxBytes` or the memory is refused, 5 when the bytes cannot be read.
int ReadWholeCaptionFile(RynFile& file, std::vector<uint8_t>* text, int64_t maxBytes);

// True when the time base is not a whole number of frames per second.
bool IsDropFrameBase(const ZAVTimeBase& tb);

// Frame count from hours, minutes, seconds and frames under a time base.
// Above 30 frames a second the frame field counts either every frame (00
// to 59 at 59.94, as the MCC's rate line and the movie's time-code track
// say) or, with `pairs`, frame pairs (standard time code, 00 to 29: the
// SCC, whose labels every reader takes at 30 a second).
int64_t CaptionFrameFromHmsf(const uint32_t hmsf[4], const ZAVTimeBase& tb, bool drop, bool pairs);

// "hh:mm:ss:ff" (";" before the frames for drop frame), frames counted as
// CaptionFrameFromHmsf reads them.
std::string CaptionTimeCodeText(int64_t frame, const ZAVTimeBase& tb, bool drop, bool pairs);
