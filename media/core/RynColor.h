// A colour: four components in one of eleven fixed RGB and YCbCr value
// ranges. Converting rescales between ranges and, when the models differ,
// goes through the normalised spaces with the BT.601 YCbCr equations.
#pragma once

#include <cstdint>

class RynColor {
public:
    static constexpr int kSpaceCount = 11;

    RynColor();
    RynColor(const RynColor&) = default;
    RynColor& operator=(const RynColor&) = default;
    virtual ~RynColor();

    void SetValues(double c0, double c1, double c2, double c3, int32_t space);
    void ConvertTo(double out[4], int32_t space) const;
    void GetComponents(int64_t out[4], int32_t space) const;

    int32_t GetSpace() const { return m_space; }
    double GetComponent(int i) const { return (i >= 0 && i < 4) ? m_c[i] : 0.0; }
    bool operator==(const RynColor& o) const;
    bool operator!=(const RynColor& o) const { return !(*this == o); }

    // True for the RGB spaces (0 to 5), false for YCbCr (6 to 10).
    static bool IsRgbSpace(int32_t space);

private:
    double m_c[4];
    int32_t m_space;
};
