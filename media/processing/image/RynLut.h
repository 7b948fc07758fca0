// Three 10-bit lookup curves (red, green, blue; 1,024 floats on a 0..1023
// scale) with the curve operations that shape them (range mapping,
// brightness and contrast, gamma, Cineon log conversion, gains, zone
// corrections, arithmetic) and the exports to tables of several widths.
// The image conversion module builds its 8-bit range tables with it.
#pragma once

#include <cstdint>

// Parameters of the Cineon log/linear conversion: a base setting and one
// adjustment per channel (red, green, blue).
struct RynLutCineonChannel {
    float black;          // 95 is neutral
    float white;          // 685 is neutral
    float displayGamma;   // 1.0 is neutral
    float negativeGamma;  // 0.6 is neutral
};
struct RynLutCineon {
    int mode;  // below 1: log to linear; 1 or above: linear to log
    RynLutCineonChannel base;
    RynLutCineonChannel channel[3];
};

// One value per tonal zone, each a master value plus per-channel offsets
// (red, green, blue).
struct RynLutZoneValue {
    float master;
    float offset[3];
};
struct RynLutZones {
    RynLutZoneValue shadows;
    RynLutZoneValue midtones;
    RynLutZoneValue highlights;
};
// Lift and gain in percent (-100..100), gamma as 0..10 (1 neutral).
struct RynLutZoneGamma {
    RynLutZones lift;
    RynLutZones gain;
    RynLutZones gamma;
};

class RynLut {
public:
    static constexpr int kSize = 1024;

    // The curves are not initialised: callers start with Reset.
    RynLut();
    virtual ~RynLut();

    virtual void CopyFrom(const RynLut* other);
    virtual void Reset();
    virtual void SetWhite(float white);
    virtual float GetWhite() const;
    virtual void SetBlack(float black);
    virtual float GetBlack() const;
    virtual void ExpandRange();
    virtual void CompressRange();
    virtual void BrightnessContrast(float brightness, float contrast);
    virtual void Cineon(const RynLutCineon& record);
    virtual void Gamma(float gamma);
    virtual void ZoneGamma(const RynLutZoneGamma& record);
    // Percent contrast per zone (-100..100).
    virtual void ZoneContrast(const RynLutZones& record);
    // Percent per channel.
    virtual void Gain(float red, float green, float blue);
    // Percent per zone (-100..100).
    virtual void ZoneBalance(const RynLutZones& record);
    virtual void Operate(int operation, float red, float green, float blue);
    // Channel 0, 1, 2, or 3 for all three; amount in percent.
    virtual void Invert(int channel, float amount);
    virtual void GetBytes(uint8_t* red, uint8_t* green, uint8_t* blue) const;
    virtual void GetWords256(uint32_t* red, uint32_t* green, uint32_t* blue) const;
    virtual void GetWords(uint32_t* red, uint32_t* green, uint32_t* blue) const;
    virtual void GetShorts(uint16_t* red, uint16_t* green, uint16_t* blue) const;
    virtual void GetWordsQuarter(uint32_t* red, uint32_t* green, uint32_t* blue) const;
    virtual void GetPacked(uint8_t* buffer, int64_t size) const;

    // A curve (0 red, 1 green, 2 blue), or null.
    const float* Curve(int channel) const { return (channel >= 0 && channel < 3) ? m_curves[channel] : nullptr; }
    float* Curve(int channel) { return (channel >= 0 && channel < 3) ? m_curves[channel] : nullptr; }

    // The contrast function shared by BrightnessContrast and ZoneContrast.
    static float ContrastCurve(float value, float contrast, float pivot, float white);

private:
    RynLut(const RynLut&) = delete;
    RynLut& operator=(const RynLut&) = delete;

    // Each zone's value for channel c, limited to lo..hi.
    template <typename Shape>
    void ApplyZones(const RynLutZones& zones, float lo, float hi, Shape shape);

    float* m_curves[3];
    float m_white;
    float m_black;
};
