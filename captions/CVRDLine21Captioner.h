// Analog line-21 captions: draws the waveform (clock run-in, start bits
// 0 0 1, two bytes least significant bit first) into one 720-pixel line of
// 8-bit 4:2:2 video (chroma, luma, ...; chroma kept neutral), and finds and
// reads the two bytes back from a captured line.
#pragma once

#include "captions/CVRDCaptionLogConfig.h"

#include <cstdint>
#include <ostream>

class CVRDLine21Captioner : public CVRDCaptionLogConfig
{
public:
    static const int kLinePixels = 720;
    static const int kLineBytes = 1440;

    CVRDLine21Captioner();
    ~CVRDLine21Captioner() override = default;

    // Draws the line for the pair (bytes as given: parity is the caller's)
    // and returns the 1440-byte line buffer.
    virtual const uint8_t* EncodeLine(uint8_t byte1, uint8_t byte2);
    // Draws the fixed part (run-in and start bits); returns the data start.
    virtual int InitLine();
    virtual uint8_t* EncodeCharacter(uint8_t* destination, uint8_t byte);

    CVRDLine21Captioner(const CVRDLine21Captioner&) = delete;
    CVRDLine21Captioner& operator=(const CVRDLine21Captioner&) = delete;

    static const uint8_t* FindFirstDataBit_NTSC(const uint8_t* line);
    static bool DecodeCCBytes_NTSC(const uint8_t* line, uint8_t& outByte1, uint8_t& outByte2);
    static uint8_t* EncodeTransition(uint8_t* destination, bool currentBit, bool nextBit);
    static std::ostream& DumpLine21Samples(const uint8_t* line, std::ostream& stream, int firstPixel, int lastPixel,
                                           bool withRuler, int mark1, int mark2);

private:
    uint8_t mLine[kLineBytes];
    bool mDrawn = false;
    int mClockRunInCycles = 0;
    int mDataStart = 0;
};
