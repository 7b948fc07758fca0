/*
 * Holds a colour in one of eleven table-driven value ranges and converts it to another. SetValues
 * clamps the components into the chosen space, and ConvertTo then takes one of three routes: a
 * plain copy, a linear rescale within the same model, or a trip through the normalised 0 to 1 rows
 * where the RGB and YCbCr equations apply. GetComponents runs the same conversion and returns
 * whole numbers. The space number is the row index of the table, so the order of the rows is part
 * of the interface.
 */
#include "media/core/RynColor.h"

namespace {

// Rescale divides by max minus min, so a row needs max above min for each component.
struct ColorSpace {
    double min[4];
    double max[4];
    int rgb;   // 1 RGB, 0 YCbCr
};

// The video-range rows keep their values as they stand (939 and 959, 239 and 234).
const ColorSpace kSpaces[RynColor::kSpaceCount] = {
    {{0, 0, 0, 0}, {255, 255, 255, 255}, 1},
    {{0, 0, 0, 0}, {1023, 1023, 1023, 1023}, 1},
    {{0, 0, 0, 0}, {65535, 65535, 65535, 65535}, 1},
    {{64, 64, 64, 0}, {939, 939, 939, 1023}, 1},
    {{0, 0, 0, 0}, {1.0, 1.0, 1.0, 1.0}, 1},
    {{16, 16, 16, 0}, {239, 239, 239, 255}, 1},
    {{0, 0, 0, 0}, {255, 255, 255, 255}, 0},
    {{0, 0, 0, 0}, {1023, 1023, 1023, 1023}, 0},
    {{64, 64, 64, 0}, {959, 939, 939, 1023}, 0},
    {{0, 0, 0, 0}, {1.0, 1.0, 1.0, 1.0}, 0},
    {{16, 16, 16, 0}, {239, 234, 234, 255}, 0},
};

// These are row indexes into kSpaces. The luma and chroma equations assume components from 0 to 1,
// so both must keep pointing at rows with that range.
const int kRgbNormal = 4;
const int kYcbcrNormal = 9;

// BT.601 luma weights and the chroma scale factors derived from them.
const double kKr = 0.299;
const double kKg = 0.587;
const double kKb = 0.114;
const double kCbScale = 2.0 * (1.0 - kKb);   // 1.772
const double kCrScale = 2.0 * (1.0 - kKr);   // 1.402

bool ValidSpace(int32_t space)
{
    // The unsigned cast turns a negative number into a huge one, so a single comparison rejects
    // both ends.
    return static_cast<uint32_t>(space) < static_cast<uint32_t>(RynColor::kSpaceCount);
}

double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void Rescale(const double in[4], int s, double out[4], int t)
{
    const ColorSpace& a = kSpaces[s];
    const ColorSpace& b = kSpaces[t];
    // Linear map per component: 128 in space 0 becomes 128 * 1023 / 255, about 513.5, in space 1.
    for (int i = 0; i < 4; ++i)
        out[i] = (in[i] - a.min[i]) * (b.max[i] - b.min[i]) / (a.max[i] - a.min[i]) + b.min[i];
}

void ClampTo(double c[4], int space)
{
    for (int i = 0; i < 4; ++i)
        c[i] = Clamp(c[i], kSpaces[space].min[i], kSpaces[space].max[i]);
}

} // namespace

RynColor::RynColor() : m_c{0, 0, 0, 255}, m_space(0) {}

RynColor::~RynColor() = default;

bool RynColor::IsRgbSpace(int32_t space)
{
    return ValidSpace(space) && kSpaces[space].rgb == 1;
}

bool RynColor::operator==(const RynColor& o) const
{
    return m_space == o.m_space && m_c[0] == o.m_c[0] && m_c[1] == o.m_c[1] && m_c[2] == o.m_c[2] &&
           m_c[3] == o.m_c[3];
}

void RynColor::SetValues(double c0, double c1, double c2, double c3, int32_t space)
{
    if (!ValidSpace(space))
        return;
    const double in[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i)
        m_c[i] = Clamp(in[i], kSpaces[space].min[i], kSpaces[space].max[i]);
    m_space = space;
}

void RynColor::ConvertTo(double out[4], int32_t t) const
{
    if (!out || !ValidSpace(t))
        return;
    const int s = m_space;
    if (t == s) {
        for (int i = 0; i < 4; ++i)
            out[i] = m_c[i];
    } else if (kSpaces[s].rgb == kSpaces[t].rgb) {
        Rescale(m_c, s, out, t);
    } else if (kSpaces[s].rgb) {
        double rgb[4];
        Rescale(m_c, s, rgb, kRgbNormal);
        const double y = kKr * rgb[0] + kKg * rgb[1] + kKb * rgb[2];
        // Chroma comes out as -0.5 to 0.5 and is shifted by 0.5 to fit the normalised row. Pure
        // red has y 0.299, so its third component is 0.701 / 1.402 + 0.5 = 1.0.
        double ycc[4] = {y, (rgb[2] - y) / kCbScale + 0.5, (rgb[0] - y) / kCrScale + 0.5, rgb[3]};
        ClampTo(ycc, kYcbcrNormal);
        Rescale(ycc, kYcbcrNormal, out, t);
    } else {
        double ycc[4];
        Rescale(m_c, s, ycc, kYcbcrNormal);
        const double y = ycc[0];
        const double cb = ycc[1] - 0.5;
        const double cr = ycc[2] - 0.5;
        const double r = y + kCrScale * cr;
        const double b = y + kCbScale * cb;
        // Green is found by solving the luma equation for it, once red and blue are known.
        const double g = (y - kKr * r - kKb * b) / kKg;
        double rgb[4] = {r, g, b, ycc[3]};
        // Valid YCbCr triples can lie outside RGB: y 1 with cr 0.5 gives red 1.701, cut here to 1.
        ClampTo(rgb, kRgbNormal);
        Rescale(rgb, kRgbNormal, out, t);
    }
    ClampTo(out, t);
}

void RynColor::GetComponents(int64_t out[4], int32_t space) const
{
    if (!out)
        return;
    if (space < 0) {
        for (int i = 0; i < 4; ++i)
            out[i] = 0;
        return;
    }
    double c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = m_c[i];   // a space above 10 leaves the colour unconverted
    ConvertTo(c, space);
    // The cast drops the fraction, so 513.5 becomes 513, and a normalised space can yield only 0
    // or 1.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<int64_t>(c[i]);
}
