// Vocabulary of CEA-608 (line 21) captions: channels, fields, caption modes,
// character sets, colours and opacities with their names and parsers, the
// stored 32-bit character code, colour values and the odd-parity helpers.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

enum Line21Channel : uint32_t
{
    kLine21CC1 = 0,
    kLine21CC2 = 1,
    kLine21CC3 = 2,
    kLine21CC4 = 3,
    kLine21TX1 = 4,
    kLine21TX2 = 5,
    kLine21TX3 = 6,
    kLine21TX4 = 7,
    kLine21XDS = 8
};

enum Line21Field : uint32_t
{
    kLine21FieldUnknown = 0,
    kLine21Field1 = 1,
    kLine21Field2 = 2
};

enum Line21Mode : uint32_t
{
    kLine21ModeNone = 0,
    kLine21PopOn = 1,
    kLine21RollUp2 = 2,
    kLine21RollUp3 = 3,
    kLine21RollUp4 = 4,
    kLine21PaintOn = 5
};

enum Line21CharacterSet : uint32_t
{
    VRD_CC608_DefaultCharacterSet = 0,
    VRD_CC608_DoubleSizeCharacterSet = 1,
    VRD_CC608_PrivateCharacterSet1 = 2,
    VRD_CC608_PrivateCharacterSet2 = 3,
    VRD_CC608_PRChinaCharacterSet = 4,
    VRD_CC608_KoreanCharacterSet = 5,
    VRD_CC608_RegisteredCharacterSet1 = 6,
    VRD_CC608_InvalidCharacterSet = 7  // answer for a cell outside the screen
};

enum Line21Color : uint32_t
{
    kLine21White = 0,
    kLine21Green = 1,
    kLine21Blue = 2,
    kLine21Cyan = 3,
    kLine21Red = 4,
    kLine21Yellow = 5,
    kLine21Magenta = 6,
    kLine21Black = 7
};

enum Line21Opacity : uint32_t
{
    kLine21Opaque = 0,
    kLine21Translucent = 1,
    kLine21Transparent = 2,
    kLine21OpacityInvalid = 3
};

// Stored form of one decoded 608 character: character set in bits 24-31,
// first byte in bits 8-15, second byte in bits 0-7; 0 is an empty cell.
typedef uint32_t Line21CharCode;

const std::string& Line21FieldToString(uint32_t field);
Line21Field StringToLine21Field(const std::string& text);
const std::string& Line21ChannelToString(uint32_t channel);
Line21Channel StringToLine21Channel(const std::string& text);
const std::string& Line21ModeToString(uint32_t mode);
Line21Mode StringToLine21Mode(const std::string& text);
const std::string& Line21ColorToString(uint32_t color);
Line21Color StringToLine21Color(const std::string& text);
const std::string& Line21OpacityToString(uint32_t opacity);
Line21Opacity StringToLine21Opacity(const std::string& text);
const std::string& Line21CharacterSetToString(uint32_t characterSet);
Line21CharacterSet StringToLine21CharacterSet(const std::string& text);

// 8-bit BT.601 video values of a caption colour; false above 7.
bool Line21ColorToYCbCr(uint32_t color, uint8_t& outY, uint8_t& outCb, uint8_t& outCr);
bool Line21ColorToRGB(uint32_t color, uint8_t& outR, uint8_t& outG, uint8_t& outB);

Line21CharCode MakeLine21CharCode(uint8_t firstByte, uint8_t secondByte, uint32_t characterSet);
// 16-bit code of an ASCII character 0x20-0x7F; the characters that the 608
// set replaces map to the extended or special codes that carry them.
uint16_t AsciiToLine21CharCode(char ascii);

uint8_t AddOddParity608(uint8_t byte);
bool Check608Parity(uint8_t firstByte, uint8_t secondByte, std::string& outMessage);
// True when the byte (bit 7 included) has an odd number of one bits.
bool HasOddParity608(uint8_t byte);

std::string Line21CharCodeSetToString(const std::set<Line21CharCode>& codes);
std::ostream& operator<<(std::ostream& stream, const std::set<Line21CharCode>& codes);
