// Time-code conversion by type code. Each type counts frames in its own way:
// plain rates count frames + rate x seconds; the drop-frame types leave out
// frame numbers at the start of each minute but every tenth; type 132 leaves
// one frame in 1,200 out of a 24-frame count; type 69 is clock time.
#include "deckcontrol/kqTimeCode.h"

#include <cstdio>
#include <cstring>

namespace {

struct TypeInfo {
    uint32_t code;
    int32_t perSecond;  // frames counted per second in the label
    int32_t perMinute;  // frames of a full minute (first of each ten)
    int32_t perHour;    // frames of an hour of count
    int32_t perTen;     // drop types: frames per ten minutes
    int32_t dropped;    // drop types: frame numbers left out per minute
    int32_t hour99Last; // last count of hour 99 (0x2000), -1 for none
    char separator;
    char letter;        // 0: none
};

const TypeInfo kTypes[] = {
    {1, 24, 1440, 86400, 0, 0, -1, '-', 'F'},
    {2, 30, 1800, 108000, 0, 0, 10789199, ':', 'N'},
    {4, 30, 1800, 107892, 17982, 2, 10789199, ';', 'D'},
    {8, 25, 1500, 90000, 0, 0, 8999999, '.', 'P'},
    {16, 50, 3000, 180000, 0, 0, 17999999, '.', 'p'},
    {32, 60, 3600, 215784, 35964, 4, 21578399, ';', 'd'},
    {34, 60, 3600, 215892, 35982, 2, 21589199, ';', 0},
    {64, 60, 3600, 216000, 0, 0, 21599999, ':', 'n'},
    {68, 100, 6000, 360000, 0, 0, 35999999, '^', '0'},
    {69, 100, 6000, 360000, 0, 0, -1, '.', 'I'},
    {128, 24, 1440, 86400, 0, 0, 8639999, '_', 'f'},
    // Type 132 counts 1,199 of every 1,200 labels: its last count of hour
    // 99 is the one whose label is 99:59:59+22 (the last label shares it).
    {132, 24, 1440, 86400, 0, 0, 8632799, '+', 't'},
};

// Counting of any type that is not listed.
const TypeInfo kDefault = {0, 30, 1800, 108000, 0, 0, -1, ':', 0};

const TypeInfo* find(uint32_t code)
{
    for (const TypeInfo& t : kTypes)
        if (t.code == code)
            return &t;
    return nullptr;
}

bool pairsType(uint32_t code)
{
    return code == 16 || code == 32 || code == 34 || code == 64;
}

int bcdToInt(uint32_t b)
{
    return static_cast<int>(((b >> 4) & 0xF) * 10 + (b & 0xF));
}

uint8_t intToBcd(int v)
{
    if (v < 0)
        v = 0;
    v %= 100;
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// The type a text names by its separator or letter.
uint32_t textType(char c)
{
    switch (c) {
    case ';': case 'D': case 'd': return 4;
    case 'N': case 'n': return 2;
    case '.': case 'P': case 'p': return 8;
    case '-': case 'F': return 1;
    case '_': case 'f': return 128;
    case '+': case 't': return 132;
    default: return 0;
    }
}

} // namespace

int32_t kqTCMaxFrames(uint32_t type)
{
    bool fields = (type & KQ_TC_FIELDS) != 0;
    switch (type & KQ_TC_TYPE_MASK) {
    case 1: case 2: case 128: return fields ? 5183998 : 2591999;
    case 8: return fields ? 4319998 : 2159999;
    case 16: return 4319999;
    case 32: return 5178815;
    case 64: return 5183999;
    case 68: return fields ? 17279998 : 8639999;
    // One day of labels at 24 frames less one frame in 1,200: 2,071,872
    // counts. A longer day would need hour labels past 23 (and past 99),
    // which the BCD form cannot carry.
    case 132: return fields ? 4143742 : 2071871;
    default: return fields ? 5178814 : 2589407;
    }
}

int32_t kqTCToFrames(void* timeCode, uint32_t type, int32_t* frames)
{
    if (!timeCode) {
        if (frames)
            *frames = 0;
        return 0;
    }
    uint32_t code = type & KQ_TC_TYPE_MASK;
    uint32_t form = type & KQ_TC_FORM_MASK;
    bool framesFirst = (type & KQ_TC_FRAMES_FIRST) != 0;
    bool pairs = (type & KQ_TC_FRAME_PAIRS) != 0;
    uint32_t value = 0;
    uint32_t named = 0;
    int hours = 0, minutes = 0, seconds = 0, ff = 0;
    if (form == KQ_TC_FORM_BCD || form == KQ_TC_FORM_BINARY) {
        auto* b = static_cast<uint8_t*>(timeCode);
        if (form == KQ_TC_FORM_BCD) {
            // Clear the flag bits that decks set in the time-code bytes. At
            // 100 frames a second the frames byte needs all its bits for the
            // digits 80 to 99, so it carries no flags.
            const int framesAt = framesFirst ? 0 : 3;
            const bool wholeFrames = code == 68;
            if (pairs && !wholeFrames)
                b[framesAt] &= 0x3F;
            else if (wholeFrames)
                b[0] &= framesAt == 0 ? 0xFF : 0x7F;
            else if (code == 16 || code == 32 || code == 34 || code == 64)
                b[0] &= 0x7F;
            else
                b[0] &= 0x3F;
            for (int i = 0; i < 4; ++i)
                value = (value << 8) | (wholeFrames && i == framesAt ? b[i] : (b[i] & 0x7F));
        } else {
            for (int i = 0; i < 4; ++i) {
                int v = b[i] > 60 ? 60 : b[i];
                value = (value << 8) | intToBcd(v);
            }
        }
    } else if (form == KQ_TC_FORM_PACKED) {
        uint32_t w;
        std::memcpy(&w, timeCode, 4);
        if (type & KQ_TC_PACKED_SECOND) {
            // Binary fields, hours highest.
            for (int i = 3; i >= 0; --i)
                value = (value << 8) | intToBcd(static_cast<int>((w >> (8 * i)) & 0xFF));
        } else {
            value = w; // BCD digits, hours highest
        }
    } else {
        const char* s = static_cast<const char*>(timeCode);
        for (int i = 0; i < 15 && static_cast<unsigned char>(s[i]) > 32; ++i) {
            char c = s[i];
            if (c >= '0' && c <= '9')
                value = (value << 4) | static_cast<uint32_t>(c - '0');
            else if (uint32_t t = textType(c))
                named = t;
        }
    }
    if (code == 0)
        code = named ? named : 2;
    uint32_t hi = (value >> 24) & 0xFF, m = (value >> 16) & 0xFF, s = (value >> 8) & 0xFF, lo = value & 0xFF;
    if (framesFirst) {
        ff = bcdToInt(hi);
        seconds = bcdToInt(m);
        minutes = bcdToInt(s);
        hours = bcdToInt(lo);
    } else {
        hours = bcdToInt(hi);
        minutes = bcdToInt(m);
        seconds = bcdToInt(s);
        ff = bcdToInt(lo);
    }
    int64_t secs = seconds + 60 * minutes + 3600 * hours;
    int64_t tens = minutes / 10 + 6 * hours;
    int64_t units = minutes % 10;
    int64_t count;
    int64_t f = ff;
    if (pairsType(code) && pairs)
        f = 2 * ff;
    switch (code) {
    case 1: case 128: count = ff + 24 * secs; break;
    case 2: count = ff + 30 * secs; break;
    case 8: count = ff + 25 * secs; break;
    case 68: count = ff + 100 * secs; break;
    case 4: count = ff + 17982 * tens + 1798 * units + 30 * seconds; break;
    case 16: count = f + 50 * secs; break;
    case 64: count = f + 60 * secs; break;
    case 32: count = f + 35964 * tens + 3596 * units + 60 * seconds; break;
    case 34: count = f + 35982 * tens + 3598 * units + 60 * seconds; break;
    case 132: {
        int64_t n = ff + 24 * secs;
        count = n - n / 1200;
        break;
    }
    default:
        if (frames)
            *frames = -1;
        return -1;
    }
    if (type & KQ_TC_FIELDS)
        count *= 2;
    int32_t result = static_cast<int32_t>(count);
    if (frames)
        *frames = result;
    return result;
}

int32_t kqFramesToTC(int32_t frames, uint32_t type, void* output)
{
    if (!output)
        return 0;
    uint32_t code = type & KQ_TC_TYPE_MASK;
    const TypeInfo* info = find(code);
    const TypeInfo& t = info ? *info : kDefault;
    int64_t n = frames < 0 ? 0 : frames;
    if (code != 69) {
        if (type & KQ_TC_ALLOW_99_HOURS) {
            if (t.hour99Last >= 0 && n > t.hour99Last)
                n = t.hour99Last;
        } else if (n > static_cast<int64_t>(kqTCMaxFrames(type)) + 1) {
            n = kqTCMaxFrames(type);
        }
        if (type & KQ_TC_FIELDS)
            n /= 2;
    }
    int hours = 0, minutes = 0, seconds = 0, ff = 0;
    int lastFrame = (code == 69 ? 100 : t.perSecond) - 1;
    if (code != 69 && n / 107892 > 99) {
        hours = 99;
        minutes = 59;
        seconds = 59;
        ff = lastFrame;
    } else if (code == 69) {
        uint32_t w = static_cast<uint32_t>(frames);
        hours = static_cast<int>((w >> 26) & 0x3F);
        minutes = static_cast<int>((w >> 20) & 0x3F);
        seconds = static_cast<int>((w >> 14) & 0x3F);
        ff = static_cast<int>((w & 0x3FFF) / 10);
        uint32_t sub = (type >> 24) & 0xF;
        if (sub == 1 || sub == 2 || sub == 3 || sub == 4 || sub == 6)
            ff = 0;
    } else if (t.perTen != 0) {
        hours = static_cast<int>(n / t.perHour);
        int64_t r = n % t.perHour;
        int64_t tens = r / t.perTen;
        int64_t q = r % t.perTen;
        int64_t counted = t.perMinute - t.dropped; // frames of a dropped minute
        int64_t rest;
        if (q / counted == 0) {
            minutes = static_cast<int>(tens * 10);
            rest = q % t.perMinute;
        } else {
            int64_t h = q % counted;
            minutes = static_cast<int>(tens * 10 + q / counted - (h < t.dropped ? 1 : 0));
            rest = h < t.dropped ? h + counted : h;
        }
        seconds = static_cast<int>(rest / t.perSecond);
        ff = static_cast<int>(rest % t.perSecond);
    } else {
        int64_t m = n;
        bool split = true;
        if (code == 132) {
            m = n + n / 1199;
            if (m >= 100LL * 107892) {
                hours = 99;
                minutes = 59;
                seconds = 59;
                ff = 23;
                split = false;
            }
        }
        if (split) {
            hours = static_cast<int>(m / t.perHour);
            int64_t r = m % t.perHour;
            minutes = static_cast<int>(r / t.perMinute);
            r %= t.perMinute;
            seconds = static_cast<int>(r / t.perSecond);
            ff = static_cast<int>(r % t.perSecond);
        }
    }
    if (pairsType(code) && (type & KQ_TC_FRAME_PAIRS))
        ff /= 2;
    int fields[4] = {hours, minutes, seconds, ff};
    if (type & KQ_TC_FRAMES_FIRST) {
        fields[0] = ff;
        fields[1] = seconds;
        fields[2] = minutes;
        fields[3] = hours;
    }
    uint32_t form = type & KQ_TC_FORM_MASK;
    if (form == KQ_TC_FORM_BCD) {
        auto* b = static_cast<uint8_t*>(output);
        for (int i = 0; i < 4; ++i)
            b[i] = intToBcd(fields[i]);
        if ((type & KQ_TC_BCD_DROP_BIT) && (code & 0x4))
            b[0] |= 0x40;
        if (type & KQ_TC_BCD_BIT7)
            b[0] |= 0x80;
    } else if (form == KQ_TC_FORM_BINARY) {
        auto* b = static_cast<uint8_t*>(output);
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<uint8_t>(fields[i]);
    } else if (form == KQ_TC_FORM_PACKED) {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = (w << 8) | ((type & KQ_TC_PACKED_SECOND) ? static_cast<uint32_t>(fields[i] & 0xFF)
                                                          : intToBcd(fields[i]));
        std::memcpy(output, &w, 4);
    } else {
        char* out = static_cast<char*>(output);
        bool separators = (type & KQ_TC_TEXT_SEPARATORS) != 0;
        char last = (type & KQ_TC_TEXT_COLON_FRAMES) ? ':' : t.separator;
        char seps[3] = {':', ':', last};
        size_t pos = 0;
        int first = 0;
        if (!(type & KQ_TC_TEXT_TWO_DIGITS)) {
            // Leading zero fields are left out; seconds and frames always show.
            while (first < 2 && fields[first] == 0)
                ++first;
        }
        for (int i = first; i < 4; ++i) {
            pos += static_cast<size_t>(std::snprintf(out + pos, 16 - pos, (i == first && !(type & KQ_TC_TEXT_TWO_DIGITS)) ? "%d" : "%02d",
                                                     fields[i] % 100));
            if (i < 3 && separators)
                out[pos++] = seps[i];
        }
        if (type & KQ_TC_TEXT_LETTER) {
            out[pos++] = ' ';
            out[pos++] = t.letter ? t.letter : ' ';
        }
        out[pos] = 0;
    }
    return 0;
}
