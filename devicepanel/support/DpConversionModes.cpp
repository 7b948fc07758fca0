// The conversion pairs as one table of format names, resolved through the
// video-format name table once.
#include "devicepanel/support/DpConversionModes.h"

#include <QString>

#include <vector>

#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpVideoFormats.h"

namespace {

// One converter mode for one source and target. The formats are held by name, and the spelling
// must match VideoFormatNames exactly, because GetConversionMode turns the names into format
// numbers before it compares anything.
struct ModePair
{
    int mode;
    const char* from;
    const char* to;
};

// The pair is the key, not the mode: mode 8 takes 720p50 to either 1080i25 or 1080sf25, so it has
// two rows. Modes 13 to 16 and 33 have no row and are never returned by the lookup.
const ModePair kPairs[] = {
    {0, "1080i29.97", "525i29.97"},   {1, "1080i25", "625i25"},         {2, "720p59.94", "525i29.97"},
    {3, "720p50", "625i25"},          {4, "525i29.97", "1080i29.97"},   {5, "525i29.97", "720p59.94"},
    {6, "625i25", "1080i25"},         {7, "625i25", "720p50"},          {8, "720p50", "1080i25"},
    {8, "720p50", "1080sf25"},        {9, "720p59.94", "1080i29.97"},   {9, "720p59.94", "1080sf29.97"},
    {10, "720p60", "1080i30"},        {10, "720p60", "1080sf30"},       {11, "1080sf23.98", "525i23.98"},
    {12, "1080sf23.98", "525i29.97"}, {17, "1080i25", "720p50"},        {17, "1080sf25", "720p50"},
    {18, "1080i29.97", "720p59.94"},  {18, "1080sf29.97", "720p59.94"}, {19, "1080i30", "720p60"},
    {19, "1080sf30", "720p60"},       {20, "1080sf23.98", "720p23.98"}, {21, "720p23.98", "1080sf23.98"},
    {22, "525i23.98", "1080sf23.98"}, {23, "525i29.97", "525i29.97"},   {24, "625i25", "625i25"},
    {25, "525i29.97", "525sf29.97"},  {26, "625i25", "625sf25"},        {27, "1080i25", "1080sf25"},
    {28, "1080i29.97", "1080sf29.97"}, {29, "1080i30", "1080sf30"},     {30, "1080p30", "720p60"},
    {31, "1080sf23.98", "1080i29.97"}, {32, "1080sf24", "1080i30"},     {34, "1080p23.98", "1080i29.97"},
    {35, "1080p24", "1080i30"},       {36, "1080p25", "1080i25"},
};

// Scans the numbers 1 to 117 and returns the first whose label equals the name, or -1 when none
// does. Zero is never a result.
int FormatNamed(const char* name)
{
    const QString wanted = QString::fromLatin1(name);
    for (int format = 1; format < 118; ++format)
        if (VideoFormatNames(format) == wanted)
            return format;
    return -1;
}

} // namespace

int GetConversionMode(int inputFormat, int outputFormat)
{
    struct Resolved
    {
        int mode, from, to;
    };
    // The names are resolved on the first call only, since each one may cost over a hundred string
    // comparisons. Later calls compare integers.
    static const std::vector<Resolved> resolved = [] {
        std::vector<Resolved> out;
        for (const ModePair& p : kPairs)
            out.push_back({p.mode, FormatNamed(p.from), FormatNamed(p.to)});
        return out;
    }();
    // The test for a positive source keeps a row whose source name did not resolve, stored as -1,
    // from matching a caller that passes -1.
    for (const Resolved& r : resolved)
        if (r.from == inputFormat && r.to == outputFormat && r.from > 0)
            return r.mode;
    return kNoConversionMode;
}

bool DeviceCanDoConversionMode(uint32_t deviceId, int mode)
{
    // The range check accepts 0 to 36 and so rejects kNoConversionMode, which lets a caller pass
    // on a failed lookup. The device's answer does not depend on which mode it is.
    return mode >= 0 && mode < kNoConversionMode && DeviceCanDoFunction(deviceId, kFnFormatConverter);
}
