// Rate and time-code conversions used by the bin, the transport and the
// viewer; the two rate tables are data rows tried in order.
#include "ingestdesk/capture/RateConversions.h"

#include "base/common/ZAVTimeCode.h"
#include "ingestdesk/capture/UvoPreferences.h"

#include <cmath>

namespace {

// Rates become time bases by two separate tables: texts map to a rate id, numbers to a scale and
// duration. Both lookups take the first matching row and fall back to 29.97. The time-code
// conversion builds on the numeric lookup, while the separator and source rules use neither table.
struct RateTextRow {
    const char* text;
    int32_t rateId;
};

// The whole text must match: "25.00" finds id 9, but "25" finds no row and gets the default id.
const RateTextRow kRateTexts[] = {
    {"14.98", 1}, {"15.00", 2},  {"23.98", 7},  {"24.00", 8},  {"25.00", 9},    {"29.97", 10},   {"30.00", 11}, {"47.95", 12},
    {"48.00", 13}, {"50.00", 14}, {"59.94", 15}, {"60.00", 16}, {"100.00", 17}, {"119.88", 18}, {"120.00", 19},
};
constexpr int32_t kDefaultRateId = 10;

struct RateRow {
    double rate;
    int64_t scale;
    int64_t duration;
};

// The first column is the two-decimal rate that the lookup compares with, not the exact quotient:
// 23.98 stands for 24000/1001, which is about 23.976.
const RateRow kRates[] = {
    {120, 120000, 1000}, {119.88, 120000, 1001}, {60, 60000, 1000}, {59.94, 60000, 1001}, {50, 50000, 1000},
    {48, 48000, 1000},   {47.95, 48000, 1001},   {30, 30000, 1000}, {29.97, 30000, 1001}, {25, 25000, 1000},
    {24, 24000, 1000},   {23.98, 24000, 1001},   {19, 19000, 1000}, {18.98, 19000, 1001}, {18, 18000, 1000},
    {17.98, 18000, 1001}, {15, 15000, 1000},     {14.98, 15000, 1001},
};

}  // namespace

ZAVTimeBase timeBaseFromRateText(const QString& rate, bool* fractional)
{
    int32_t id = kDefaultRateId;
    for (const RateTextRow& row : kRateTexts) {
        if (rate == QLatin1String(row.text)) {
            id = row.rateId;
            break;
        }
    }
    // Judged from the text and not from the row found, so an unmatched "25" counts as fractional
    // too.
    if (fractional)
        *fractional = !rate.contains(QLatin1String(".00"));
    return ZAVTimeBase(id);
}

ZAVTimeBase timeBaseFromRate(double framesPerSecond)
{
    for (const RateRow& row : kRates) {
        // The tolerance absorbs floating-point noise; the closest rows are 0.02 apart, so no rate
        // can match two.
        if (std::fabs(framesPerSecond - row.rate) <= 0.0001)
            return ZAVTimeBase(row.scale, row.duration);
    }
    return ZAVTimeBase(30000, 1001);
}

uint32_t frameFromTimecodeText(const QString& timecode, double framesPerSecond)
{
    const ZAVTimeBase timeBase = timeBaseFromRate(framesPerSecond);
    // Kept in a variable because both uses of constData() below need the bytes alive.
    const QByteArray text = timecode.toLatin1();
    const bool dropFrame = ZAVTimeCode::QueryIsDropFrame(text.constData());
    ZAVTimeCode tc(text.constData(), timeBase, dropFrame, true);
    return tc.GetFrame();
}

QString replaceFrameSeparator(const QString& timecode, const QString& separator)
{
    QString out = timecode;
    // Only one kind is replaced: with ":" as separator "01:00:00;12" becomes "01:00:00:12", and
    // dots stay if a ";" was present.
    if (out.contains(QLatin1Char(';')))
        out.replace(QLatin1Char(';'), separator);
    else if (out.contains(QLatin1Char('.')))
        out.replace(QLatin1Char('.'), separator);
    return out;
}

int resolveTimecodeSource(int source, bool flag)
{
    // Source 0 becomes 1 only when the flag is set and the stored deck source is 0 as well.
    if (source == 0)
        return flag && UvoPreferences::deckTimecodeSource() == 0 ? 1 : 0;
    if (source == 2)
        return flag ? 1 : 3;
    return 0;
}
