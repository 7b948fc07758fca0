// Helpers shared by the caption tests: byte-pair streams written as control
// codes and text, fed to a 608 decoder with odd parity.
#pragma once

#include "captions/CVRDCaptionDecoder608.h"
#include "captions/Line21Types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace captiontest
{
typedef std::vector<std::pair<uint8_t, uint8_t>> Pairs;

// Builds a stream of 7-bit pairs; parity is added when fed.
class Stream
{
public:
    Stream& C(uint8_t b1, uint8_t b2)
    {
        mPairs.emplace_back(b1, b2);
        return *this;
    }
    // Printable text, two characters a pair (a lone last one padded with 0).
    Stream& T(const std::string& text)
    {
        for (size_t i = 0; i < text.size(); i += 2)
            mPairs.emplace_back(uint8_t(text[i]), i + 1 < text.size() ? uint8_t(text[i + 1]) : 0);
        return *this;
    }
    const Pairs& Get() const { return mPairs; }

private:
    Pairs mPairs;
};

inline void Feed(CVRDCaptionDecoder608& decoder, const Pairs& pairs, uint32_t field = 1)
{
    for (const auto& p : pairs)
    {
        CaptionData data;
        if (field == 1)
            data = CaptionData(AddOddParity608(p.first), AddOddParity608(p.second));
        else
        {
            data.f2_got608CaptionData = true;
            data.f2_char1 = AddOddParity608(p.first);
            data.f2_char2 = AddOddParity608(p.second);
        }
        decoder.ProcessNew608FrameData(data);
    }
}

// The displayed row of the decoder's display channel, trailing blanks cut.
inline std::string RowText(const CVRDCaptionDecoder608& decoder, uint16_t row)
{
    std::string text;
    for (uint16_t c = 1; c <= 32; ++c)
        text += decoder.GetOnScreenCharacterUtf8(row, c);
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}
}  // namespace captiontest
