// Text helpers shared by the edit-list readers: cutting a whole file into
// lines and fields (always within the given length, so a cut or hostile
// file can only give fewer or shorter fields), fixed-column fields,
// trimming, and making a clip name from outside safe to use in a file name.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace EdlText {

// Lines cut at every CR and LF; empty lines are dropped.
std::vector<std::string> SplitLines(const char* text, size_t length);

// Fields cut at every separator: two in a row give an empty field and a
// separator at the end gives a last empty field.
std::vector<std::string> SplitFields(const std::string& line, char separator);

// The characters [start, start + length) of the line, cut at its end.
std::string Column(const std::string& line, size_t start, size_t length);

// Leading and trailing blanks and tabs removed.
std::string Trim(const std::string& text);

// True when the text is empty or holds only blanks and tabs.
bool IsBlank(const std::string& text);

// Longest clip name kept, in bytes.
constexpr size_t kMaxClipName = 200;

// A clip name that cannot leave its folder or upset a file system: path
// separators, drive colons and control characters become "_", ".." runs
// are broken up, and the name is cut to kMaxClipName bytes (on a UTF-8
// character boundary). A name of only dots becomes "_".
std::string SafeClipName(const std::string& name);

} // namespace EdlText
