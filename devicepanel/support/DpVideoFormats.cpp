// Video-format labels and format relations, each relation a small table.
#include "devicepanel/support/DpVideoFormats.h"

#include "sdk/src/VRDVideoFormats.h"

#include <QRegularExpression>

namespace
{
// Answers questions about numeric format codes from constant tables and lists, with no state
// between calls. The mappings return a code without a row unchanged, so callers may apply them to
// any format without testing it first. Video formats and frame buffer formats are separate number
// ranges: 24 is a raw frame buffer format and also a 1080p video format, so a code must go to the
// function for its own range.
struct Pair
{
    int from, to;
};

// The first matching row wins, so a second row with the same from value would never be reached. A
// pair works in one direction only; the reverse needs its own row.
int MapFormat(const Pair* pairs, size_t count, int format)
{
    for (size_t i = 0; i < count; ++i)
        if (pairs[i].from == format)
            return pairs[i].to;
    return format;
}

template <size_t N> int Map(const Pair (&pairs)[N], int format) { return MapFormat(pairs, N, format); }

bool InList(std::initializer_list<int> list, int v)
{
    for (int x : list)
        if (x == v)
            return true;
    return false;
}
} // namespace

int VideoFormatNameCount() { return kVideoFormatShortNameCount; }

QString VideoFormatNames(int format)
{
    return QString::fromStdString(GetVideoFormatShortName(VRDVideoFormat(format)));
}

// Removes a letter only at the very end: 1080p50b becomes 1080p50, and an a or b elsewhere stays.
QString RemoveLevelSuffix(const QString& label)
{
    QString out = label;
    out.remove(QRegularExpression(QStringLiteral("[ab]$")));
    return out;
}

// Only the listed formats have a level B name: 23 gives 1080p50b when the flag is set. In other
// cases the caller's label comes back unchanged.
QString LevelBFormatName(int format, bool isLevelB, const QString& label)
{
    static const struct
    {
        int format;
        const char* name;
    } kLevelB[] = {{23, "1080p50b"}, {24, "1080p59.94b"}, {25, "1080p60b"},
                   {110, "2Kp60b"},  {111, "2Kp59.94b"},  {114, "2Kp50b"}};
    if (isLevelB)
        for (const auto& row : kLevelB)
            if (row.format == format)
                return QString::fromLatin1(row.name);
    return label;
}

// Both directions are listed, so applying it twice gives back the original: 1 to 28 to 1.
int InterlacedPsfTwin(int format)
{
    static const Pair kTwins[] = {{1, 28}, {28, 1}, {2, 29}, {29, 2}, {3, 30}, {30, 3}, {32, 36}, {36, 32}, {33, 37}, {37, 33}};
    return Map(kTwins, format);
}

// Not reversible for PsF: 1 and 28 both map to 18, but 18 maps back to 1 only.
int DualLinkFormatTwin(int format)
{
    static const Pair kTwins[] = {{1, 18}, {28, 18}, {2, 19}, {29, 19}, {3, 20}, {30, 20}, {18, 1}, {19, 2}, {20, 3}};
    return Map(kTwins, format);
}

int HighRate4kToQuadFormat(int format)
{
    static const Pair kQuad[] = {{100, 85}, {101, 92}, {102, 93}, {103, 91}, {104, 96}, {105, 105}};
    return Map(kQuad, format);
}

bool IsHighRate4kFormat(int format) { return format >= 100 && format <= 105; }
bool IsPulldownFormat(int format) { return format == 21 || format == 34; }
bool IsSdiOutTransportWide(int code) { return InList({2, 4, 6, 8}, code); }

// Works in either order but covers only three pairs. The 32/36 and 33/37 twins of
// InterlacedPsfTwin do not count as the same here.
bool IsSameFormatOrPsfTwin(int a, int b)
{
    if (a == b)
        return true;
    static const Pair kPairs[] = {{1, 28}, {2, 29}, {3, 30}};
    for (const Pair& p : kPairs)
        if ((a == p.from && b == p.to) || (a == p.to && b == p.from))
            return true;
    return false;
}

// The level part is one-way: 18 with 23 passes, 23 with 18 does not. Callers that need both orders
// must ask twice.
bool IsSameFormatOrLevelTwin(int a, int b)
{
    if (IsSameFormatOrPsfTwin(a, b))
        return true;
    return (a == 18 && b == 23) || (a == 19 && b == 24) || (a == 20 && b == 25);
}

bool IsPsfVideoFormat(int format)
{
    return InList({6, 7, 15, 16, 27, 28, 29, 30, 36, 37, 80, 81, 82, 86, 87, 88, 94, 95, 98, 99}, format);
}

// Defined by exclusion, so PsF formats such as 28 count as progressive, and so does an unset 0.
bool IsProgressivePicture(int format) { return !InList({1, 2, 3, 32, 33}, format); }
bool IsDualLinkVideoFormat(int format) { return format >= 18 && format <= 20; }

bool IsHighRateProgressiveFormat(int format)
{
    return (format >= 23 && format <= 25) || (format >= 100 && format <= 107) || format == 110 ||
           format == 111 || (format >= 114 && format <= 116);
}

bool IsRawFrameBufferFormat(int frameBufferFormat) { return frameBufferFormat == 24 || frameBufferFormat == 25; }

bool IsRGBFrameBufferFormat(int frameBufferFormat)
{
    return InList({2, 3, 4, 6, 7, 12, 13, 15, 16, 20, 21, 22}, frameBufferFormat);
}

// Alpha and RGB are independent properties: 4 and 7 are RGB without alpha, and 14 has alpha
// without being RGB.
bool FrameBufferFormatHasAlpha(int frameBufferFormat) { return InList({2, 3, 6, 14, 21, 22}, frameBufferFormat); }

// The range includes the high-rate codes 100 to 105, so callers that treat those differently must
// test IsHighRate4kFormat as well.
bool IsQuadFormat(int format) { return format >= 80 && format <= 109; }

bool Is2KFormat(int format)
{
    return (format >= 13 && format <= 16) || format == 26 || format == 27 || (format >= 64 && format <= 68) ||
           (format >= 110 && format <= 116);
}

// Formats outside the quad range come back unchanged, so callers need no test first. The same
// happens to 98, 99, 108 and 109, whose result is therefore still a quad format.
int QuadrantVideoFormat(int format)
{
    // UHD quadrants are 1080 pictures, 4K quadrants 2K ones, at the same rate;
    // 4Ksf29.97/30 and the 120 Hz formats have no quadrant format.
    static const Pair kQuadrants[] = {{80, 6},   {81, 7},   {82, 28},  {83, 11},  {84, 12},  {85, 10},  {92, 8},
                                      {93, 9},   {94, 2},   {95, 3},   {100, 23}, {101, 24}, {102, 25}, {86, 15},
                                      {87, 16},  {88, 27},  {89, 13},  {90, 14},  {91, 26},  {96, 112}, {97, 113},
                                      {106, 115}, {107, 116}, {103, 114}, {104, 111}, {105, 110}};
    return Map(kQuadrants, format);
}

// Marks only the first dash, turning RGB-10 into RGBs-10; a text without a dash is returned as it
// is.
QString AddSmpteRangeMark(const QString& text)
{
    QString out = text;
    const int dash = out.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        out.insert(dash, QLatin1Char('s'));
    return out;
}
