// Rate texts, time bases, time-code texts and four-character codes.
#include "ingestdesk/bin/BinRates.h"

#include "base/common/ZAVTimeCode.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Converts the bin's texts into rates, frame counts and four-character codes and back. Rates take
// two routes: an exact text is looked up in a table of ids, while a number is matched against a
// table of scale and duration pairs, and both fall back to the 29.97 rate. Time-code texts are
// then read or written against the resulting time base. Everything here is a pure conversion with
// constant tables and no shared state.
struct RateText {
    const char *text;
    int32_t id;
};

// The match is on the whole text, so "30" is not "30.00" and gets the fallback id.
const RateText kRateTexts[] = {
    {"14.98", 1}, {"15.00", 2}, {"23.98", 7}, {"24.00", 8}, {"25.00", 9},
    {"29.97", 10}, {"30.00", 11}, {"47.95", 12}, {"48.00", 13}, {"50.00", 14},
    {"59.94", 15}, {"60.00", 16}, {"100.00", 17}, {"119.88", 18}, {"120.00", 19},
};

// The rate is scale divided by duration: 30000 / 1001 is about 29.97003, for which the table's fps
// holds the rounded 29.97.
struct Rate {
    double fps;
    int64_t scale;
    int64_t duration;
};

// Tested in this order; the first rate within 0.0001 wins.
const Rate kRates[] = {
    {120, 120000, 1000}, {119.88, 120000, 1001}, {60, 60000, 1000}, {59.94, 60000, 1001},
    {50, 50000, 1000}, {48, 48000, 1000}, {47.95, 48000, 1001}, {30, 30000, 1000},
    {29.97, 30000, 1001}, {25, 25000, 1000}, {24, 24000, 1000}, {23.98, 24000, 1001},
    {19, 19000, 1000}, {18.98, 19000, 1001}, {18, 18000, 1000}, {17.98, 18000, 1001},
    {15, 15000, 1000}, {14.98, 15000, 1001},
};

} // namespace

namespace BinRates {

int32_t frameRateIdFromRateText(const QString &text)
{
    for (const RateText &r : kRateTexts)
        if (text == QLatin1String(r.text))
            return r.id;
    // 10 is the table's id for "29.97".
    return 10;
}

ZAVTimeBase timeBaseFromRateText(const QString &text)
{
    return ZAVTimeBase(frameRateIdFromRateText(text));
}

ZAVTimeBase timeBaseFromRate(double fps)
{
    // The tolerance absorbs small rounding: 29.97003 differs from 29.97 by 0.00003 and still
    // selects 30000/1001.
    for (const Rate &r : kRates)
        if (std::fabs(fps - r.fps) <= 0.0001)
            return ZAVTimeBase(r.scale, r.duration);
    return ZAVTimeBase(30000, 1001);
}

double rateFromColumnText(const QString &text)
{
    // "25.00 fps" gives 25. An empty text splits into one empty word, which fails to convert and
    // gives 0.
    const QString first = text.split(QLatin1Char(' ')).value(0);
    bool ok = false;
    const double rate = first.toDouble(&ok);
    return ok ? rate : 0.0;
}

uint32_t framesFromTimecodeText(const QString &text, const ZAVTimeBase &timeBase, bool dropFrame)
{
    if (text.isEmpty())
        return 0;
    // The bytes are held in a named variable because constData() points into them and must stay
    // valid while the time code is built.
    const QByteArray narrow = text.toLatin1();
    // Read as the probe and the base library write them: frame pairs from 48
    // to 60 frames per second, single frames below and from 100 up.
    ZAVTimeCode tc(narrow.constData(), timeBase, dropFrame, true);
    return tc.GetFrame();
}

uint32_t framesFromTimecodeText(const QString &text, double fps)
{
    return framesFromTimecodeText(text, timeBaseFromRate(fps), text.contains(QLatin1Char(';')));
}

QString timecodeTextFromFrames(uint32_t frames, const ZAVTimeBase &timeBase, bool dropFrame)
{
    ZAVTimeCode tc(frames);
    std::string text;
    tc.QueryString(text, timeBase, dropFrame);
    return QString::fromStdString(text);
}

uint32_t fourccFromText(const QString &text)
{
    if (text.size() < 4)
        return 0;
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const ushort c = text.at(i).unicode();
        // Each step moves the earlier characters up one byte: "in24" grows from 0x69 to 0x696E,
        // 0x696E32 and 0x696E3234. A character above 255 still takes up its byte, as zero, so the
        // others keep their places.
        code = (code << 8) | (c > 255 ? 0u : c);
    }
    return code;
}

QString fourccText(uint32_t code)
{
    // Values this small hold no readable characters, so 1 is shown as "1".
    if (code <= 32)
        return QString::number(code);
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.append(QChar(ushort((code >> shift) & 0xff)));
    return text;
}

QString audioFourccText(uint32_t code)
{
    static const char *const kLittleEndian[] = {"42ni", "23ni", "23lf", "46lf"};
    // Only these four stored codes are turned round, for example "23lf" into "fl32"; any other
    // code keeps its order.
    for (const char *reversed : kLittleEndian) {
        if (code == fourccFromText(QLatin1String(reversed))) {
            QString text = fourccText(code);
            std::reverse(text.begin(), text.end());
            return text;
        }
    }
    return fourccText(code);
}

} // namespace BinRates
