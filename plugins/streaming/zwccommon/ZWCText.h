// Text helpers shared by the streaming-host plug-ins: splitting and trimming
// the '|' and '-' separated texts of the settings and routing tables, and the
// device name that keys every stored setting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fields in order with line-reading rules: an empty text gives none, a
// trailing empty field is dropped, other empty fields are kept.
std::vector<std::string> SplitText(const std::string& text, char separator);
// Removes leading and trailing blanks, tabs and line feeds.
std::string TrimText(const std::string& text);
// Unsigned decimal without leading zeros.
std::string NumberToText(uint32_t number);
// The model part of a scanner identifier ("Tolvan 4 - 0" gives "Tolvan 4").
std::string DeviceNameFromIdentifier(const std::string& identifier);
