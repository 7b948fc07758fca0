// Bounded cursor and time-code helpers of the caption side files.
#include "media/formats/captions/CaptionText.h"
#include "base/common/ZAVTimeCode.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/file/RynFile.h"

#include <new>

// Turns the raw bytes of a caption file into bounded tokens, and time-code labels into frame
// counts and back. ReadWholeCaptionFile fills the buffer that a CaptionCursor then walks, and the
// fields taken by TakeTimeCode go to CaptionFrameFromHmsf. CaptionTimeCodeText is the reverse
// path, so both directions need the same time base, drop flag and pairs setting to agree.
bool CaptionCursor::TakeTwoDigits(uint32_t* value)
{
    const int a = Peek(0), b = Peek(1);
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return false;
    *value = static_cast<uint32_t>((a - '0') * 10 + (b - '0'));
    m_pos += 2;
    return true;
}

bool CaptionCursor::TakeTimeCode(uint32_t hmsf[4], bool* drop)
{
    *drop = false;
    for (int i = 0; i < 4; ++i) {
        // A failure here leaves the cursor after the fields already taken, so a caller must give
        // up rather than retry from this position.
        if (!TakeTwoDigits(&hmsf[i]))
            return false;
        if (i < 3) {
            if (Take(';'))
                *drop = true;
            else if (!Take(':'))
                return false;
        }
    }
    return true;
}

int HexDigitValue(int c, bool upperOnly)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (!upperOnly && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

ZAVTimeBase CaptionTimeBase(const ZAVTimeBase& media)
{
    if (media.GetFrameTimeScale() > 0 && media.GetFrameDuration() > 0)
        return media;
    return ZAVTimeBase(30000, 1001);
}

bool IsDropFrameBase(const ZAVTimeBase& tb)
{
    // 30000/1001 leaves a remainder of 971 and counts as drop frame; 25/1 leaves 0 and does not.
    return tb.GetFrameDuration() > 0 && tb.GetFrameTimeScale() % tb.GetFrameDuration() != 0;
}

int64_t CaptionFrameFromHmsf(const uint32_t hmsf[4], const ZAVTimeBase& tb, bool drop, bool pairs)
{
    ZAVTimeCode tc;
    tc.SetStdTcForHighRates(pairs);
    tc.SetHmsf(hmsf[0], hmsf[1], hmsf[2], hmsf[3], tb, drop);
    return tc.GetFrame();
}

std::string CaptionTimeCodeText(int64_t frame, const ZAVTimeBase& tb, bool drop, bool pairs)
{
    std::string text;
    // The frame count is cast to unsigned, so a negative one is held at 0 instead of wrapping to a
    // huge label.
    ZAVTimeCode tc(static_cast<uint32_t>(frame < 0 ? 0 : frame));
    tc.SetStdTcForHighRates(pairs);
    tc.QueryString(text, tb, drop);
    return text;
}

ZAVTimeBase MediaCaptionTimeBase(RynDataMedia& media)
{
    ZAVTimeBase tb;
    if (media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &tb) != 0)
        tb = ZAVTimeBase(0, 0);
    return CaptionTimeBase(tb);
}

int ReadWholeCaptionFile(RynFile& file, std::vector<uint8_t>* text, int64_t maxBytes)
{
    const int64_t size = file.GetFileSize();
    // The limit is checked before the buffer is sized, so the file's length alone cannot force a
    // huge allocation.
    if (size < 0 || size > maxBytes)
        return 4;
    try {
        text->assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    if (size > 0 && (file.Seek(true, 0) != 0 || !file.ReadBytes(text->data(), static_cast<uint64_t>(size), 0)))
        return 5;
    return 0;
}
