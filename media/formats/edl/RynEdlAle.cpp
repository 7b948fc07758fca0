// ALE log reader.
#include "media/formats/edl/RynEdlAle.h"
#include "media/core/RynDataEdl.h"
#include "media/formats/edl/EdlText.h"

#include <cstring>

namespace {

// Turns a tab-separated log into header fields and events, with marker lines switching the section
// that decides how the following lines are read. Heading lines are kept only for the names listed
// here, the column line supplies the names, and each data line fills one event by pairing its
// fields with those names by position. The column line must come before the data, or there is
// nothing to pair with. Results go straight into the list held by the base class, whose Read then
// fills in missing clip names.
const char* const kHeadingNames[] = {"FIELD_DELIM", "VIDEO_FORMAT", "FILM_FORMAT", "AUDIO_FORMAT", "TAPE", "FPS"};

// Text columns and their event keys; "Tracks" and "FPS" are handled apart.
struct TextColumn {
    const char* name;
    int key;
};
// Names must match exactly, including case.
const TextColumn kTextColumns[] = {{"Name", 4},  {"Start", 14}, {"End", 15},      {"Duration", 12}, {"Scene", 8},
                                   {"Take", 7},  {"Tape", 9},   {"DESCRIPT", 5},  {"COMMENTS", 6}};

// Bit 0 is video and bits 1 to 8 are audio channels, so "VA1A2" gives 1 + 2 + 4 = 7.
int64_t AleTrackMask(const std::string& value)
{
    int64_t mask = value.find('V') != std::string::npos ? 1 : 0;
    char code[3] = {'A', '0', 0};
    for (int ch = 1; ch <= 8; ++ch) {
        code[1] = static_cast<char>('0' + ch);
        if (value.find(code) != std::string::npos)
            mask |= int64_t(1) << ch;
    }
    return mask;
}

} // namespace

RynEdlAle::RynEdlAle()
{
    SetName("RynEdlAle");
    AddExtension("ale", "Avid Log Exchange", 0);
}

int RynEdlAle::ParseText(const char* text, size_t length)
{
    enum { kNone, kHeading, kColumn, kData } section = kNone;
    std::vector<std::string> columns;
    unsigned index = 0;
    for (const std::string& line : EdlText::SplitLines(text, length)) {
        // The first field can be read unchecked below, since SplitLines drops empty lines and a
        // line with text gives at least one field.
        const std::vector<std::string> fields = EdlText::SplitFields(line, '\t');
        if (fields[0] == "Heading") {
            section = kHeading;
            continue;
        }
        if (fields[0] == "Column") {
            section = kColumn;
            continue;
        }
        if (fields[0] == "Data") {
            section = kData;
            index = 0;
            continue;
        }
        if (section == kHeading) {
            if (fields.size() < 2)
                continue;
            for (const char* name : kHeadingNames)
                if (fields[0] == name)
                    AddHeaderField(fields[0], fields[1]);
        } else if (section == kColumn) {
            columns = fields;
        } else if (section == kData) {
            // Stops at the shorter of the two: surplus fields are ignored, and a short line leaves
            // its remaining columns unset.
            for (size_t i = 0; i < fields.size() && i < columns.size(); ++i) {
                const std::string& column = columns[i];
                if (column == "Tracks") {
                    m_edl.SetType64N(RynDataEdl::kTracks, AleTrackMask(fields[i]), index);
                } else if (column == "FPS") {
                    m_edl.SetType64N(RynDataEdl::kRateCode, RateIndexFromText(fields[i].c_str()), index);
                } else {
                    for (const TextColumn& t : kTextColumns)
                        if (column == t.name)
                            EdlSetText(m_edl, t.key, fields[i], index);
                }
            }
            // Advances for every data line, even if none of its columns was known, so event
            // numbers follow the lines.
            ++index;
        }
    }
    return 0;
}
