// Routing texts of the streaming-host plug-ins: names of the signal blocks
// joined by '-' (signal flows left to right) into segments joined by '|',
// turned into crosspoint connections of the SDK's signal router and written
// to the card. Also the six ready-made texts of the 4K HDMI output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CVRDCard;

// One routing name: the output crosspoint the block drives (-1 none) and the
// input crosspoint of its input (-1 none).
struct RoutingName {
    const char* name;
    int32_t sourceCrosspoint;
    int32_t destinationInput;
};
const std::vector<RoutingName>& RoutingNameTable();

struct RoutingPreset {
    const char* name;
    const char* routing;
};
const std::vector<RoutingPreset>& RoutingPresetTable();
// The preset's routing text for index 0-5; empty text otherwise.
std::string RoutingPresetText(int32_t index);

// The connections a text names, in order, as (input crosspoint, output
// crosspoint); pairs with an unknown end are skipped.
std::vector<std::pair<int32_t, int32_t>> ParseRoutingText(const std::string& routing);
// Programs the text's connections into the card without clearing the rest;
// true when at least one connection was made and programmed.
bool ApplyRoutingText(const std::string& routing, CVRDCard& card);
