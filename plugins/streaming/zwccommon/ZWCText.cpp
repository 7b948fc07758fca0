// Text helpers of the streaming-host plug-ins (see ZWCText.h).
#include "plugins/streaming/zwccommon/ZWCText.h"

std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string current;
    for (char c : text) {
        if (c == separator) {
            fields.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Like reading lines: the text after the last separator is a field only
    // when it is not empty.
    if (!current.empty()) fields.push_back(current);
    return fields;
}

std::string TrimText(const std::string& text) {
    const char* blanks = " \t\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string NumberToText(uint32_t number) { return std::to_string(number); }

std::string DeviceNameFromIdentifier(const std::string& identifier) {
    const std::string trimmed = TrimText(identifier);
    const std::vector<std::string> fields = SplitText(trimmed, '-');
    if (fields.empty()) return trimmed;
    return TrimText(fields[0]);
}
