// Routing name table, presets and routing texts (see ZWCRouting.h).
#include "plugins/streaming/zwccommon/ZWCRouting.h"

#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDSignalRouter.h"

// Translates routing texts into crosspoint pairs through one name table and programs them into a
// card. ParseRoutingText cuts the text into segments and reads each two neighbouring names as one
// connection, the left as source and the right as destination; ApplyRoutingText then loads the
// pairs into a signal router. The preset texts use the same names and can take the same path.
// Several names may stand for one block, such as "fb", "fb1" and "fbyuv". A name ending in "rgb"
// whose block also has a plain name shares that block's input, if it has one, and differs in its
// source code: "fb1" is 8, "fb1rgb" is 136.
const std::vector<RoutingName>& RoutingNameTable() {
    static const std::vector<RoutingName> kTable = {
        {"black", 0, -1}, {"sdi", 1, -1}, {"sdi1", 1, -1}, {"sdi2", 2, -1},
        {"sdi3", 48, -1}, {"sdi4", 49, -1}, {"sdi5", 69, -1}, {"sdi6", 70, -1},
        {"sdi7", 73, -1}, {"sdi8", 74, -1}, {"anlg", 22, -1}, {"anlg1", 22, -1},
        {"hdmi", 23, -1}, {"hdmi1", 23, -1}, {"hdmi1rgb", 151, -1}, {"sdi1ds1", 30, -1},
        {"sdi2ds2", 31, -1}, {"sdi3ds3", 50, -1}, {"sdi4ds4", 51, -1}, {"sdi4ds5", 71, -1},
        {"sdi4ds6", 72, -1}, {"sdi4ds7", 75, -1}, {"sdi4ds8", 76, -1}, {"sdi_out", -1, 45},
        {"sdi1_out", -1, 45}, {"sdi2_out", -1, 47}, {"sdi3_out", -1, 49}, {"sdi4_out", -1, 51},
        {"sdi5_out", -1, 53}, {"sdi6_out", -1, 55}, {"sdi7_out", -1, 57}, {"sdi8_out", -1, 59},
        {"anlg_out", -1, 118}, {"anlg1_out", -1, 118}, {"hdmi_out", -1, 101}, {"hdmi1_out", -1, 102},
        {"hdmi2_out", -1, 103}, {"hdmi3_out", -1, 104}, {"hdmi4_out", -1, 105}, {"fb", 8, 1},
        {"fbyuv", 8, 1}, {"fb1", 8, 1}, {"fb1yuv", 8, 1}, {"fbrgb", 136, 1},
        {"fb1rgb", 136, 1}, {"fb2", 15, 3}, {"fb2yuv", 15, 3}, {"fb3", 36, 5},
        {"fb3yuv", 36, 5}, {"fb4", 37, 7}, {"fb4yuv", 37, 7}, {"fb5", 81, 9},
        {"fb5yuv", 81, 9}, {"fb6", 82, 11}, {"fb6yuv", 82, 11}, {"fb7", 83, 13},
        {"fb7yuv", 83, 13}, {"fb8", 84, 15}, {"fb8yuv", 84, 15}, {"fb2rgb", 143, 3},
        {"fb3rgb", 164, 5}, {"fb4rgb", 165, 7}, {"fb5rgb", 209, 9}, {"fb6rgb", 210, 11},
        {"fb7rgb", 211, 13}, {"fb8rgb", 212, 15}, {"csc", 5, 17}, {"csc1", 5, 17},
        {"csc1yuv", 5, 17}, {"csc1rgb", 133, 17}, {"csc2", 16, 19}, {"csc2yuv", 16, 19},
        {"csc3", 58, 21}, {"csc3yuv", 58, 21}, {"csc4", 60, 23}, {"csc4yuv", 60, 23},
        {"csc5", 44, 25}, {"csc5yuv", 44, 25}, {"csc6", 89, 27}, {"csc6yuv", 89, 27},
        {"csc7", 91, 29}, {"csc7yuv", 91, 29}, {"csc8", 93, 31}, {"csc8yuv", 93, 31},
        {"csc2rgb", 144, 19}, {"csc3rgb", 186, 21}, {"csc4rgb", 188, 23}, {"csc5rgb", 172, 25},
        {"csc6rgb", 217, 27}, {"csc7rgb", 219, 29}, {"csc8rgb", 221, 31}, {"lut", 4, 33},
        {"lut1", 4, 33}, {"lut1yuv", 4, 33}, {"lut2", 141, 34}, {"lut2rgb", 141, 34},
        {"ufc", 6, 130}, {"ufc1", 6, 130}, {"dvcpro", 7, 129}, {"dvcpro1", 7, 129},
        {"4kdc", 68, -1}, {"4kdc1", 68, 106}, {"4kdc2", 68, 107}, {"4kdc3", 68, 108},
        {"4kdc4", 68, 109}, {"dlin", 131, 61}, {"dlin1", 131, 61}, {"dlinds", 131, 62},
        {"dlin1ds", 131, 62}, {"dlin2", 168, 63}, {"dlin3", 180, 65}, {"dlin4", 181, 67},
        {"dlin5", 205, 69}, {"dlin6", 206, 71}, {"dlin7", 207, 73}, {"dlin8", 208, 75},
        {"dlin2ds", 168, 64}, {"dlin3ds", 180, 66}, {"dlin4ds", 181, 68}, {"dlin5ds", 205, 70},
        {"dlin6ds", 206, 72}, {"dlin7ds", 207, 74}, {"dlin8ds", 208, 76},
    };
    return kTable;
}

// A preset's position is its index in RoutingPresetText, so reordering rows changes what an index
// selects. "4K Quarter" yields five connections: sources 8, 15, 36 and 37 into inputs 106 to 109,
// then source 68 into input 101.
const std::vector<RoutingPreset>& RoutingPresetTable() {
    static const std::vector<RoutingPreset> kTable = {
        {"Primary", "fb1-hdmi1_out|fb2-hdmi2_out|fb3-hdmi3_out|fb4-hdmi4_out"},
        {"4K Quarter", "fb1-4kdc1|fb2-4kdc2|fb3-4kdc3|fb4-4kdc4|4kdc-hdmi_out"},
        {"Quadrant 1", "fb1-hdmi1_out"},
        {"Quadrant 2", "fb2-hdmi1_out"},
        {"Quadrant 3", "fb3-hdmi1_out"},
        {"Quadrant 4", "fb4-hdmi1_out"},
    };
    return kTable;
}

std::string RoutingPresetText(int32_t index) {
    const auto& t = RoutingPresetTable();
    // The range is checked while the index is still signed, because a negative value cast to
    // size_t would become a huge position.
    if (index < 0 || index >= static_cast<int32_t>(t.size())) return std::string();
    return t[static_cast<size_t>(index)].routing;
}

std::vector<std::pair<int32_t, int32_t>> ParseRoutingText(const std::string& routing) {
    std::vector<std::pair<int32_t, int32_t>> connections;
    for (const std::string& segment : SplitText(routing, '|')) {
        const std::vector<std::string> names = SplitText(segment, '-');
        // A name in the middle of a chain serves twice, as destination of the pair before it and
        // as source of the pair after it. "sdi1-csc1-fb1" gives (17, 1) and then (1, 5).
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            int32_t destination = -1, source = -1;
            // The code test is part of the match, so a name that exists only as a source cannot
            // end a connection: "fb1-sdi1" yields nothing, while "fb1-sdi1_out" yields (45, 8).
            for (const RoutingName& r : RoutingNameTable())
                if (names[i + 1] == r.name && r.destinationInput >= 0) {
                    destination = r.destinationInput;
                    break;
                }
            // Drops this pair only; the remaining pairs of the same chain are still read.
            if (destination < 0) continue;
            for (const RoutingName& r : RoutingNameTable())
                if (names[i] == r.name && r.sourceCrosspoint >= 0) {
                    source = r.sourceCrosspoint;
                    break;
                }
            // Zero is a valid source code, that of "black", so only a negative value means not
            // found.
            if (source < 0) continue;
            connections.emplace_back(destination, source);
        }
    }
    return connections;
}

// False covers both a text without a usable connection and a failed write to the card. Pairs
// dropped by the parser do not show in the result as long as one connection remains.
bool ApplyRoutingText(const std::string& routing, CVRDCard& card) {
    const auto connections = ParseRoutingText(routing);
    if (connections.empty()) return false;
    CVRDSignalRouter router;
    // `first` is the destination and `second` the source. The casts check nothing, so the table's
    // numbers must agree with the SDK's enumerations.
    for (const auto& c : connections)
        router.AddConnection(static_cast<VRDInputCrosspointID>(c.first), static_cast<VRDCrosspointID>(c.second));
    return card.ApplyRouting(router, false);
}
