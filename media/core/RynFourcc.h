// A pixel or audio sample format named by its four-character code, with the
// code's row in the fixed format table from which every layout property
// (line bytes, component positions, byte order, containers) is read.
#pragma once

#include <cstdint>

class RynColor;

class RynFourcc {
public:
    static constexpr int kRowCount = 71;

    // Builds a code from its four characters, first character most significant.
    static constexpr uint32_t Code(const char (&s)[5])
    {
        return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
               (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
    }

    // Selects the pixel-code constructor (a pixel code is not a four-character code).
    struct PixelCode {
        int value;
    };

    RynFourcc();
    RynFourcc(uint32_t code);
    explicit RynFourcc(PixelCode pixelCode);
    RynFourcc(const RynFourcc&) = default;
    RynFourcc& operator=(const RynFourcc&) = default;
    virtual ~RynFourcc();

    virtual int SetFromPixelCode(int pixelCode);
    virtual uint32_t SetAudio(int bytesPerSample, int bigEndian, int isFloat);
    virtual uint32_t GetCode() const;
    virtual uint32_t GetCanonical() const;
    virtual uint32_t GetNoneCode() const;
    virtual int GetPixelCode() const;
    virtual bool IsKnown() const;
    virtual unsigned GetLineBytes(unsigned pixels) const;
    virtual int GetPixelsPerGroup() const;
    virtual bool IsBigEndian() const;
    virtual bool IsLittleEndian() const;
    virtual bool IsFloat() const;
    virtual int GetBitsPerPixel() const;
    virtual int GetBitsPerComponent() const;
    virtual bool IsAudio() const;
    virtual bool IsVideo() const;
    virtual void GetDescription(char* buffer) const;   // buffer holds 256 bytes
    virtual int GetFirstPosition() const;
    virtual int GetSecondPosition() const;
    virtual int GetThirdPosition() const;
    virtual void GetPositions(int* first, int* second, int* third, int* fourth) const;
    virtual uint8_t* FillColor(uint8_t* line, unsigned pixels, const RynColor* color) const;
    virtual void* ClearSamples(void* buffer, unsigned count) const;
    virtual int GetMediaType() const;
    virtual int GetColorModel() const;

    void Set(uint32_t code);
    void Clear();
    int GetRow() const { return m_row; }
    int GetBytesPerGroup() const;
    int GetContainerMask() const;

    static int CountOfType(int mediaType);
    static uint32_t GetOfType(int mediaType, int n);
    static int CountForContainer(int mediaType, const char* extension);
    static uint32_t GetForContainer(int mediaType, const char* extension, int n);
    static void ToText(uint32_t code, char* buffer, int size);

private:
    uint32_t m_code;
    int m_row;
};
