// FLEx telecine log reader.
#include "media/formats/edl/RynEdlFlex.h"
#include "media/core/RynDataEdl.h"
#include "media/formats/edl/EdlText.h"

#include <cstdlib>
#include <cstring>

namespace {

// One header pair: name field and value field (position, length).
struct Pair {
    // Offsets count from 0: {4, 12, 17, 9} reads the name from characters 4 to 15 and the value
    // from 17 to 25.
    size_t namePos, nameLen, valuePos, valueLen;
};
struct HeaderRecord {
    const char* type;
    Pair pairs[5];
    // Only this many pairs are read; the unused ones in the array are zero.
    int count;
};
const HeaderRecord kHeaders[] = {
    {"000", {{4, 12, 17, 9}, {28, 3, 32, 3}, {36, 5, 42, 10}, {53, 7, 61, 8}, {70, 4, 75, 4}}, 5},
    {"010", {{4, 5, 10, 70}}, 1},
    {"011", {{4, 6, 11, 29}, {41, 8, 50, 29}}, 2},
    {"012", {{4, 10, 13, 10}, {25, 13, 37, 10}, {49, 3, 53, 3}, {58, 4, 63, 3}, {68, 3, 72, 8}}, 5},
    {"013", {{4, 5, 10, 70}}, 1},
};

} // namespace

RynEdlFlex::RynEdlFlex()
{
    SetName("RynEdlFlex");
    AddExtension("flx", "Film Log EDL Exchange", 0);
}

// Records belong together by order alone. A "100" record opens an event and makes it current, and
// the "110" and "300" records that follow write into it until the next "100". Lines too short for
// a column are no error, as Column just returns less.
int RynEdlFlex::ParseText(const char* text, size_t length)
{
    using EdlText::Column;
    unsigned current = 0, next = 0;
    for (const std::string& line : EdlText::SplitLines(text, length)) {
        if (line.size() < 3)
            continue;
        const std::string type = line.substr(0, 3);
        bool header = false;
        for (const HeaderRecord& h : kHeaders) {
            if (type != h.type)
                continue;
            header = true;
            for (int i = 0; i < h.count; ++i) {
                // A copy, so the date adjustments below do not alter the shared table. "Shoot
                // Date" fills characters 4 to 13, and its value is then read from 15 to 22;
                // "Transfer Date" fills 25 to 37, with its value from 39 to 46.
                Pair p = h.pairs[i];
                const std::string name = Column(line, p.namePos, p.nameLen);
                // The date records put their value one place further along.
                if (type == "012" && i == 0 && name == "Shoot Date")
                    p.valuePos = 15, p.valueLen = 8;
                if (type == "012" && i == 1 && name == "Transfer Date")
                    p.valuePos = 39, p.valueLen = 8;
                AddHeaderField(name, Column(line, p.valuePos, p.valueLen));
            }
        }
        if (header)
            continue;
        if (type == "100") {
            current = next++;
            const std::string number = Column(line, 9, 4);
            // Going through a number drops leading zeros and blanks, so "0012" becomes "12"; a
            // field without digits becomes "0".
            EdlSetText(m_edl, RynDataEdl::kEventNumber, std::to_string(strtol(number.c_str(), nullptr, 10)), current);
            const std::string tracks = Column(line, 17, 11);
            // Bit 0 is video, and each digit from 1 to 8 sets the bit of that channel: "VA12"
            // gives 1 + 2 + 4 = 7.
            int64_t mask = tracks.find('V') != std::string::npos ? 1 : 0;
            for (char c : tracks)
                if (c >= '1' && c <= '8')
                    mask |= int64_t(1) << (c - '0');
            m_edl.SetType64N(RynDataEdl::kTracks, mask, current);
            const std::string standard = Column(line, 38, 4);
            // The codes are the base class's rate identifiers: 8 is 24, 10 is 29.97 and 9 is 25
            // frames per second. The comparison covers all four characters of the field, hence the
            // blank in "PAL ". Any other standard leaves the rate unset.
            if (standard == "HD24")
                m_edl.SetType64N(RynDataEdl::kRateCode, 8, current);
            else if (standard == "NTSC")
                m_edl.SetType64N(RynDataEdl::kRateCode, 10, current);
            else if (standard == "PAL ")
                m_edl.SetType64N(RynDataEdl::kRateCode, 9, current);
        } else if (type == "110") {
            EdlSetText(m_edl, RynDataEdl::kScene, Column(line, 10, 8), current);
            EdlSetText(m_edl, RynDataEdl::kTake, Column(line, 24, 8), current);
            EdlSetText(m_edl, RynDataEdl::kReel, Column(line, 42, 8), current);
        } else if (type == "300") {
            EdlSetText(m_edl, RynDataEdl::kSourceIn, Column(line, 32, 11), current);
            // No source end is stored; start and duration are enough for the base class to treat
            // the event as complete.
            EdlSetText(m_edl, RynDataEdl::kDuration, Column(line, 50, 11), current);
        }
    }
    return 0;
}
