// GVG and CMX3600 edit decision list reader.
#include "media/formats/edl/RynEdlGvg.h"
#include "media/core/RynDataEdl.h"
#include "media/formats/edl/EdlText.h"

#include <cctype>

// Sorts each line by its first character: a digit starts an event, "#" is skipped, "*" may name
// the event before it, and other lines are searched for a mode or title. Line order matters,
// because a mode line changes how TrackMask reads the channels of the edit lines after it, and a
// clip name goes to the latest event. Events left without a name get one from the base class after
// parsing.
RynEdlGvg::RynEdlGvg()
{
    SetName("RynEdlGvg");
    AddExtension("edl", "GVG EDL", 0);
    AddExtension("edl", "CMX3600 EDL", 1);
}

// Bit 0 is video, bits 1 to 8 are audio. In A-count mode "AA/V" has a run of two and gives 1 + 2 +
// 4 = 7, while "A2/V" has a digit and gives 1 + 4 = 5. Digits ahead of the first "A" are not
// looked at.
int64_t RynEdlGvg::TrackMask(const std::string& field, bool aCountMode)
{
    int64_t mask = field.find('V') != std::string::npos ? 1 : 0;
    const size_t firstA = field.find('A');
    if (firstA == std::string::npos)
        return mask;
    // A digit after the "A" names its channel in either style ("A2" is
    // channel 2, not channel 1); a bare run of "A"s counts channels from 1.
    bool digit = false;
    for (size_t i = firstA; i < field.size(); ++i)
        digit = digit || (field[i] >= '1' && field[i] <= '8');
    if (aCountMode && !digit) {
        // The longest unbroken run counts, not the total number of "A"s, and channels beyond 8 are
        // dropped.
        size_t longest = 0, run = 0;
        for (char c : field) {
            run = c == 'A' ? run + 1 : 0;
            longest = run > longest ? run : longest;
        }
        for (size_t k = 1; k <= longest && k <= 8; ++k)
            mask |= int64_t(1) << k;
    } else {
        for (size_t i = firstA; i < field.size(); ++i)
            if (field[i] >= '1' && field[i] <= '8')
                mask |= int64_t(1) << (field[i] - '0');
    }
    return mask;
}

int RynEdlGvg::ParseText(const char* text, size_t length)
{
    static const char kClipName[] = "FROM CLIP NAME:";
    unsigned n = 0;
    bool aCount = false;
    for (const std::string& line : EdlText::SplitLines(text, length)) {
        // SplitLines drops empty lines, so there is a first character. The cast matters because
        // isdigit is undefined for negative values, which bytes above 127 may be.
        const unsigned char first = static_cast<unsigned char>(line[0]);
        if (first == '#')
            continue;
        if (isdigit(first)) {
            const std::vector<std::string> fields = EdlText::SplitFields(line, ' ');
            EdlSetText(m_edl, RynDataEdl::kEventNumber, fields[0], n);
            int counted = 0;
            for (const std::string& f : fields) {
                // Columns padded with several blanks split into empty fields, which must not be
                // counted. "001  AX  V  C" thus yields AX as the second word and V as the third.
                if (f.empty() || !isalnum(static_cast<unsigned char>(f[0])))
                    continue;
                ++counted;
                if (counted == 2)
                    EdlSetText(m_edl, RynDataEdl::kReel, f, n);
                else if (counted == 3) {
                    m_edl.SetType64N(RynDataEdl::kTracks, TrackMask(f, aCount), n);
                    break;
                }
            }
            // Time codes are found by their ":" or ";" and not by position, so extra words before
            // them do no harm. The first two go to keys 14 and 15, the next two to 10 and 11, and
            // further ones are ignored.
            static const int kTimeKeys[4] = {14, 15, 10, 11};
            int times = 0;
            for (const std::string& f : fields) {
                if (times == 4)
                    break;
                if (f.find(':') != std::string::npos || f.find(';') != std::string::npos)
                    EdlSetText(m_edl, kTimeKeys[times++], f, n);
            }
            ++n;
            continue;
        }
        if (first == '*') {
            const size_t at = line.find(kClipName);
            // n already points past the latest event, so the name goes to n - 1; a name comment
            // ahead of the first edit line has no event and is dropped.
            if (at != std::string::npos && n > 0) {
                // The whole name: clip names may hold blanks.
                const std::string name = EdlText::Trim(line.substr(at + sizeof(kClipName) - 1));
                EdlSetText(m_edl, RynDataEdl::kClipName, EdlText::SafeClipName(name), n - 1);
            }
            continue;
        }
        // The mode holds until another such line changes it, and a list without one is read in
        // digit mode.
        if (line.find("FCM: DROP FRAME") != std::string::npos || line.find("FCM: NON-DROP FRAME") != std::string::npos)
            aCount = true;
        else if (line.find("SMPTE FRAME CODE") != std::string::npos || line.find("DROP FRAME CODE") != std::string::npos ||
                 line.find("NDROP FRAME CODE") != std::string::npos)
            aCount = false;
        const size_t title = line.find("TITLE:");
        if (title != std::string::npos)
            AddHeaderField("Title", line.substr(title));
    }
    return 0;
}
