// Lookup curves: shaping operations and table exports.
#include "media/processing/image/RynLut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Quadratic Bernstein weights over the 10-bit scale: shadows (1 - x)^2,
// midtones 2x(1 - x), highlights x^2; filled once, read-only afterwards.
float gShadow[RynLut::kSize];
// The three weights add up to 1 at each position, so a zone operation whose three zones all give
// the same result yields just that result, and neutral settings leave a curve as it was, apart
// from rounding and the white limit.
float gMidtone[RynLut::kSize];
float gHighlight[RynLut::kSize];
// The tables are shared by all curves; the flag lets objects be constructed on several threads
// while the tables are filled just once.
std::once_flag gBasisOnce;

void BuildBasis()
{
    for (int i = 0; i < RynLut::kSize; ++i) {
        // Dividing by 1023 makes the last index exactly 1. Index 341 is one third of the way and
        // gets the weights 4/9, 4/9 and 1/9.
        const double x = i / 1023.0;
        gShadow[i] = static_cast<float>((1 - x) * (1 - x));
        gMidtone[i] = static_cast<float>(2 * x * (1 - x));
        gHighlight[i] = static_cast<float>(x * x);
    }
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Clamps before truncating, so any curve value gives a valid table index; 300.9 uses entry 300.
int BasisIndex(float v)
{
    return static_cast<int>(Clamp(v, 0.0f, 1023.0f));
}

// The limit applies to the sum of master and channel offset: 80 plus 40 gives 100 in a range up to
// 100.
float ZoneValue(const RynLutZoneValue& z, int c, float lo, float hi)
{
    return Clamp(z.master + z.offset[c], lo, hi);
}

}  // namespace

// The curves are allocated but not filled. Reset or CopyFrom must run before a shaping operation
// or an export reads them.
RynLut::RynLut() : m_white(1023.0f), m_black(0.0f)
{
    std::call_once(gBasisOnce, BuildBasis);
    for (float*& c : m_curves)
        c = new float[kSize];
}

RynLut::~RynLut()
{
    for (float* c : m_curves)
        delete[] c;
}

// Takes over the curves and the white level; the black level stays this object's own.
void RynLut::CopyFrom(const RynLut* other)
{
    if (!other || other == this)
        return;
    SetWhite(other->m_white);
    for (int c = 0; c < 3; ++c)
        std::memcpy(m_curves[c], other->m_curves[c], sizeof(float) * kSize);
}

void RynLut::Reset()
{
    for (float* c : m_curves) {
        for (int k = 0; k < kSize; ++k)
            c[k] = static_cast<float>(k);
    }
}

// Changes only the level and leaves the curves alone. Later operations read it, many of them as
// the upper limit of their output.
void RynLut::SetWhite(float white)
{
    m_white = Clamp(white, 0.0f, 1023.0f);
}

float RynLut::GetWhite() const
{
    return m_white;
}

void RynLut::SetBlack(float black)
{
    m_black = Clamp(black, 0.0f, 1023.0f);
}

float RynLut::GetBlack() const
{
    return m_black;
}

void RynLut::ExpandRange()
{
    // Equal levels would divide by zero, so the span then counts as 1. With black 64 and white
    // 940, the value 502 becomes 438 x 1024 / 876 = 512, and 940 reaches 1024 and is cut to 1023.
    const float span = m_white == m_black ? 1.0f : m_white - m_black;
    for (float* c : m_curves) {
        for (int k = 0; k < kSize; ++k)
            c[k] = Clamp((c[k] - m_black) * 1024.0f / span, 0.0f, 1023.0f);
    }
}

void RynLut::CompressRange()
{
    // The levels may be set in either order, so the limits are sorted for Clamp. With black 64 and
    // white 940, an entry of 1023 comes to about 940.1 and is held at 940.
    const float lo = std::min(m_black, m_white), hi = std::max(m_black, m_white);
    for (float* c : m_curves) {
        for (int k = 0; k < kSize; ++k)
            c[k] = Clamp(c[k] * (m_white - m_black + 1.0f) / 1024.0f + m_black, lo, hi);
    }
}

float RynLut::ContrastCurve(float j, float c, float p, float white)
{
    if (c == 0.0f)
        return j;
    if (c > 0.0f && c < 1.0f) {
        const float s = c * p;
        if (j <= s)
            return 0.0f;
        return std::min((j - s) * p / (p - s), white);
    }
    if (c == 1.0f)
        return j < p ? 0.0f : white;
    if (c < 0.0f && c > -1.0f) {
        const float s = -c * p;
        return (p - s) / p * j + s;
    }
    if (c == -1.0f)
        return p;
    return 0.0f;
}

void RynLut::BrightnessContrast(float brightness, float contrast)
{
    // Both settings are in hundredths of a percent: a contrast of 10000 gives 1.0, and a
    // brightness of 10000 gives 0.4 of the white level.
    const float b = brightness / 100.0f / 2.5f * 0.01f;
    const float c = contrast / 100.0f * 0.01f;
    const float p = std::min(m_white, 511.5f);
    for (float* curve : m_curves) {
        for (int k = 0; k < kSize; ++k) {
            // Raised contrast stretches the already brightened value; otherwise the brightness is
            // added after the contrast, so that it is not flattened along with it.
            const float v = c > 0.0f ? ContrastCurve(curve[k] + b * m_white, c, p, m_white)
                                     : ContrastCurve(curve[k], c, p, m_white) + b * m_white;
            curve[k] = Clamp(v, 0.0f, 1023.0f);
        }
    }
}

void RynLut::Cineon(const RynLutCineon& r)
{
    const double W = Clamp(m_white, 0.0f, 1023.0f);
    for (int ch = 0; ch < 3; ++ch) {
        const RynLutCineonChannel& a = r.channel[ch];
        // The channel values act as differences from the fixed numbers 95, 685, 0.6 and 1.0 and
        // are added to the base. A channel white of 700 thus raises the base white by 15, and a
        // channel holding exactly those numbers changes nothing.
        const double black = std::clamp<double>(r.base.black + (a.black - 95.0), 0.0, W);
        const double whitePoint = std::clamp<double>(r.base.white + (a.white - 685.0), 0.0, W);
        const double negGamma = std::clamp<double>(r.base.negativeGamma + (a.negativeGamma - 0.6), 0.0, 5.0);
        const double dispGamma = std::clamp<double>(r.base.displayGamma + (a.displayGamma - 1.0), 0.0, 5.0);
        // A zero gamma would divide by zero: such a setting leaves the curve.
        if (negGamma <= 0.0 || dispGamma <= 0.0)
            continue;
        const double d = 0.002 / negGamma;
        const double e = std::pow(std::pow(10.0, (black - whitePoint) * d), dispGamma / 1.7);
        // A black at or above the white point would make the scale below infinite or negative, so
        // that channel keeps its curve.
        if (e >= 1.0)
            continue;
        const double o = W / (1.0 - e);
        float* curve = m_curves[ch];
        for (int k = 0; k < kSize; ++k) {
            const double v = curve[k];
            double out;
            // The first branch maps black to 0 and the white point to W: there the power is 1, and
            // o - (o - W) = W. The second solves the same equation for the input, so it undoes the
            // first as far as nothing was clamped.
            if (r.mode < 1) {
                out = std::pow(std::pow(10.0, (v - whitePoint) * d), dispGamma / 1.7) * o - (o - W);
            } else {
                const double base = (o - W + v) / o;
                out = base > 0.0 ? std::log10(std::pow(base, 1.7 / dispGamma)) / d + whitePoint : 0.0;
            }
            curve[k] = static_cast<float>(std::clamp(out, 0.0, W));
        }
    }
}

void RynLut::Gamma(float gamma)
{
    for (float* c : m_curves) {
        for (int k = 0; k < kSize; ++k) {
            const float v = std::max(c[k], 0.0f);
            // The exponent is a tenth of the setting, so 10 is neutral; 20 squares the value and
            // takes 512 to 256. Negative input was cut above, since a fractional power of it is
            // not a number.
            c[k] = Clamp(std::pow(v / 1024.0f, gamma / 10.0f) * 1024.0f, 0.0f, m_white);
        }
    }
}

// Runs the shape three times per entry, once with each zone's amount, and blends the results by
// the zone weights. The shape also receives the channel and zone number, so that it can look up
// further settings.
template <typename Shape>
void RynLut::ApplyZones(const RynLutZones& zones, float lo, float hi, Shape shape)
{
    for (int ch = 0; ch < 3; ++ch) {
        const float zs = ZoneValue(zones.shadows, ch, lo, hi);
        const float zm = ZoneValue(zones.midtones, ch, lo, hi);
        const float zh = ZoneValue(zones.highlights, ch, lo, hi);
        float* c = m_curves[ch];
        for (int k = 0; k < kSize; ++k) {
            const float v = c[k];
            // The weights follow the entry's current value and not its position k, so on an
            // already shaped curve the zones still mean dark, middle and bright output.
            const int i = BasisIndex(v);
            const float out = shape(v, zs, ch, 0) * gShadow[i] + shape(v, zm, ch, 1) * gMidtone[i] +
                              shape(v, zh, ch, 2) * gHighlight[i];
            c[k] = Clamp(out, 0.0f, m_white);
        }
    }
}

void RynLut::ZoneBalance(const RynLutZones& record)
{
    ApplyZones(record, -100.0f, 100.0f, [](float v, float pct, int, int) { return v * (1.0f + pct / 100.0f); });
}

void RynLut::ZoneContrast(const RynLutZones& record)
{
    const float p = std::min(m_white, 511.5f);
    const float w = m_white;
    // The amounts are limited to 100 either way, so the contrast passed on stays within -1 to 1,
    // the range for which ContrastCurve has a shape.
    ApplyZones(record, -100.0f, 100.0f,
               [p, w](float v, float pct, int, int) { return ContrastCurve(v, pct / 100.0f, p, w); });
}

void RynLut::ZoneGamma(const RynLutZoneGamma& r)
{
    // The order must match the zone numbers ApplyZones passes: 0 shadows, 1 midtones, 2
    // highlights.
    const RynLutZoneValue* lifts[3] = {&r.lift.shadows, &r.lift.midtones, &r.lift.highlights};
    const RynLutZoneValue* gains[3] = {&r.gain.shadows, &r.gain.midtones, &r.gain.highlights};
    const float w = m_white;
    ApplyZones(r.gamma, 0.0f, 10.0f, [&](float v, float gamma, int ch, int zone) {
        const float lift = ZoneValue(*lifts[zone], ch, -100.0f, 100.0f) / 100.0f;
        const float gain = 1.0f + ZoneValue(*gains[zone], ch, -100.0f, 100.0f) / 100.0f;
        const float x = std::max((v * gain + lift * w) / 1024.0f, 0.0f);
        // Gamma 0 would divide by zero; it counts as neutral.
        const float g = gamma > 0.0f ? gamma : 1.0f;
        // Here the gamma divides, so larger values brighten, unlike in Gamma. With neutral lift
        // and gain, gamma 2 takes 256 to the square root of 0.25, times 1024, which is 512.
        return std::pow(x, 1.0f / g) * 1024.0f;
    });
}

void RynLut::Gain(float red, float green, float blue)
{
    const float p[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        float* c = m_curves[ch];
        for (int k = 0; k < kSize; ++k)
            c[k] = Clamp(c[k] * p[ch] / 100.0f, 0.0f, 1023.0f);
    }
}

void RynLut::Operate(int operation, float red, float green, float blue)
{
    const float p[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        // The operand is a percentage of full scale: 50 gives 511.5. The bitwise operations use
        // the truncated 511 and also drop the fraction of the curve value.
        const float e = Clamp(p[ch] / 100.0f * 1023.0f, 0.0f, 1023.0f);
        const int ei = static_cast<int>(e);
        float* c = m_curves[ch];
        for (int k = 0; k < kSize; ++k) {
            float v = c[k];
            const int vi = static_cast<int>(v);
            switch (operation) {
            case 0: v = static_cast<float>(vi & ei); break;
            case 1: v = static_cast<float>(vi | ei); break;
            case 2: v = static_cast<float>(vi ^ ei); break;
            case 3: v = v + e; break;
            case 4: v = v - e; break;
            // Blends toward the inverse by the operand: 0 percent keeps the value, 100 percent
            // gives 1023 - v.
            case 5: {
                const float h = (1023.0f - e) / 1023.0f;
                v = (1023.0f - v) * (1.0f - h) + v * h;
                break;
            }
            case 6: v = std::min(e, v); break;
            case 7: v = std::max(e, v); break;
            case 8: v = e > v ? 0.0f : v; break;
            case 9: v = e < v ? 0.0f : v; break;
            case 11: v = v * e / 1023.0f; break;
            default: break;
            }
            c[k] = Clamp(v, 0.0f, m_white);
        }
    }
}

// Channel 3 stands for all three, and other numbers outside 0 to 2 do nothing. The amount is the
// share of the original that is kept: 100 changes nothing but the white limit, 0 inverts fully,
// and 25 takes 200 to 823 x 0.75 + 50 = 667.25.
void RynLut::Invert(int channel, float amount)
{
    if (channel < 0 || channel > 3)
        return;
    const float a = Clamp(amount, 0.0f, 100.0f) / 100.0f;
    for (int ch = 0; ch < 3; ++ch) {
        if (channel != 3 && channel != ch)
            continue;
        float* c = m_curves[ch];
        for (int k = 0; k < kSize; ++k)
            c[k] = Clamp((1023.0f - c[k]) * (1.0f - a) + c[k] * a, 0.0f, m_white);
    }
}

void RynLut::GetBytes(uint8_t* red, uint8_t* green, uint8_t* blue) const
{
    uint8_t* out[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        if (!out[ch])
            continue;
        // Spreads 256 samples over the curve so that the last one hits entry 1023. On an untouched
        // curve, sample 128 reads entry 513 and yields 128. A null pointer skips its channel, here
        // and in the other per-channel exports.
        for (int i = 0; i < 256; ++i)
            out[ch][i] = static_cast<uint8_t>(static_cast<int>((m_curves[ch][i * 1023 / 255] + 0.5f) * 0.25f));
    }
}

void RynLut::GetWords256(uint32_t* red, uint32_t* green, uint32_t* blue) const
{
    uint32_t* out[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        if (!out[ch])
            continue;
        for (int i = 0; i < 256; ++i)
            out[ch][i] = static_cast<uint32_t>(static_cast<int>(m_curves[ch][i * 1023 / 255] + 0.5f));
    }
}

void RynLut::GetWords(uint32_t* red, uint32_t* green, uint32_t* blue) const
{
    uint32_t* out[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        if (!out[ch])
            continue;
        // The values are truncated here, while GetWords256 rounds: 300.9 comes out as 300 from
        // this export and 301 from that one.
        for (int k = 0; k < kSize; ++k)
            out[ch][k] = static_cast<uint32_t>(static_cast<int>(m_curves[ch][k]));
    }
}

void RynLut::GetShorts(uint16_t* red, uint16_t* green, uint16_t* blue) const
{
    uint16_t* out[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        if (!out[ch])
            continue;
        for (int k = 0; k < kSize; ++k)
            out[ch][k] = static_cast<uint16_t>(static_cast<int>(m_curves[ch][k]));
    }
}

void RynLut::GetWordsQuarter(uint32_t* red, uint32_t* green, uint32_t* blue) const
{
    uint32_t* out[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        if (!out[ch])
            continue;
        for (int k = 0; k < kSize; ++k)
            out[ch][k] = static_cast<uint32_t>(static_cast<int>(m_curves[ch][k])) >> 2;
    }
}

void RynLut::GetPacked(uint8_t* buffer, int64_t size) const
{
    // Three planes of 1024 two-byte values need 6144 bytes. A smaller buffer is left untouched,
    // and the caller is not told.
    if (!buffer || size < 3 * kSize * 2)
        return;
    for (int ch = 0; ch < 3; ++ch) {
        for (int k = 0; k < kSize; ++k) {
            // The shift puts the 10-bit value at the top of the 16-bit word, 1023 becoming 65472.
            // The copy keeps the machine's byte order and needs no aligned buffer.
            const uint16_t v = static_cast<uint16_t>(static_cast<int>(m_curves[ch][k]) << 6);
            std::memcpy(buffer + (ch * kSize + k) * 2, &v, 2);
        }
    }
}
