// Line, field and clip-name helpers of the edit-list readers.
#include "media/formats/edl/EdlText.h"

namespace EdlText {

// Cuts edit-list text into lines, then into fields by separator or by column position, and makes
// clip names fit for use as file names. The functions share no state and return copies, so results
// outlive the input buffer. Missing text comes back as an empty string, not as an error.
std::vector<std::string> SplitLines(const char* text, size_t length)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        // The end counts as a break, so an unterminated last line is kept; testing it first avoids
        // reading text[length].
        if (i == length || text[i] == '\r' || text[i] == '\n') {
            // Empty lines are dropped, which also makes CR LF act as one break.
            if (i > start)
                lines.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return lines;
}

std::vector<std::string> SplitFields(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(separator, start);
        if (at == std::string::npos) {
            // The remainder is added even when empty: "a,,b" split at commas gives "a", "" and
            // "b".
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
}

std::string Column(const std::string& line, size_t start, size_t length)
{
    // substr throws when start lies beyond the end, so short lines are answered here.
    if (start >= line.size())
        return std::string();
    return line.substr(start, length);
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

std::string SafeClipName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            out += '_';
        else if (c == '.' && !out.empty() && out.back() == '.')
            out += '_';
        else
            out += static_cast<char>(c);
    }
    if (out.size() > kMaxClipName) {
        size_t cut = kMaxClipName;
        // Do not split a UTF-8 sequence: back up to its lead byte.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    // Runs of dots are already broken up, so this catches a lone "."; an empty name stays empty.
    if (!out.empty() && out.find_first_not_of('.') == std::string::npos)
        out = "_";
    return out;
}

} // namespace EdlText
