// Batch-capture list reader.
#include "media/formats/edl/RynEdlFcp.h"
#include "media/core/RynDataEdl.h"
#include "media/formats/edl/EdlText.h"

namespace {

// Reads a list whose first line names the columns and whose later lines are clips. ParseText first
// turns the header into a table of field positions, then uses that table to pick the wanted fields
// out of each line, so columns may come in any order. The base class empties the list before each
// parse, because this reader asks for a reset, and fills missing names only if the parse succeeds.
struct Column {
    const char* name;
    int key;  // 0: recognised, not stored
};
const Column kColumns[] = {{"Name", 5},         {"In", 10},        {"Out", 11},  {"Duration", 12},
                           {"Media Start", 14}, {"Media End", 15}, {"Tape", 9},  {"Scene", 8},
                           {"Log Note", 6},     {"Tracks", 0}};
constexpr int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

} // namespace

RynEdlFcp::RynEdlFcp()
{
    SetName("RynEdlFcp");
    AddExtension("fcp", "FCP Batch Capture", 0);
}

int RynEdlFcp::ParseText(const char* text, size_t length)
{
    const std::vector<std::string> lines = EdlText::SplitLines(text, length);
    if (lines.empty())
        return 0;
    long position[kColumnCount];
    // -1 marks a column the header does not name.
    for (long& p : position)
        p = -1;
    const std::vector<std::string> header = EdlText::SplitFields(lines[0], '\t');
    for (size_t f = 0; f < header.size(); ++f)
        for (int c = 0; c < kColumnCount; ++c)
            if (header[f] == kColumns[c].name) {
                // A header of "Name", "Tape", "In" puts Name at 0, Tape at 1 and In at 2. A
                // repeated name keeps its last position.
                position[c] = static_cast<long>(f);
                break;
            }
    unsigned index = 0;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = EdlText::SplitFields(lines[l], '\t');
        bool any = false;
        for (int c = 0; c < kColumnCount; ++c) {
            if (position[c] < 0 || static_cast<size_t>(position[c]) >= fields.size())
                continue;
            // Presence counts, not content: an empty field or a Tracks field is enough to make an
            // event. A line too short to reach any known column adds none.
            any = true;
            if (kColumns[c].key)
                EdlSetText(m_edl, kColumns[c].key, fields[static_cast<size_t>(position[c])], index);
        }
        if (any) {
            // 511 sets bits 0 to 8, meaning video and audio channels 1 to 8, whatever the Tracks
            // column holds.
            m_edl.SetType64N(RynDataEdl::kTracks, 511, index);
            ++index;
        }
    }
    return 0;
}
