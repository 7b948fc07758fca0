// The per-model item table of the signal-flow diagram.
#include "devicepanel/diagram/DiagramItemTable.h"

#include <map>

#include "devicepanel/diagram/DiagramItem.h"
#include "sdk/include/VRDEnums.h"

namespace
{
using Specs = std::vector<DiagramItemSpec>;

// This row leads every list because items with placement 2 read the position of the finished frame
// buffer. Its row and placement are unused, since the pane centres it by itself.
const DiagramItemSpec kFb{"Frame Buffer", FrameBuffer, 0, 0, 0};

// Four SDI connectors of one kind in rows 0-3, named first..first+3.
void AddFour(Specs& specs, int type, int first)
{
    static const char* const kNames[] = {"SDI 1", "SDI 2", "SDI 3", "SDI 4", "SDI 5", "SDI 6", "SDI 7", "SDI 8"};
    // Only the name shifts with first; row and itemIndex start at 0. With first = 5, i = 0 gives
    // "SDI 5" in row 0 with index 0. The eight names limit first to 1 through 5.
    for (int i = 0; i < 4; ++i)
        specs.push_back({kNames[first - 1 + i], type, i, 0, i});
}

// Builds the frame buffer, four inputs, the reference and four outputs in that order. Callers
// append further connectors to the returned copy.
Specs FourByFour(int refRow, int refPlacement, int firstOut)
{
    Specs s{kFb};
    AddFour(s, SdiInput, 1);
    s.push_back({"Ref In", Reference, refRow, refPlacement, 0});
    AddFour(s, SdiOutput, firstOut);
    return s;
}

std::map<int, Specs> BuildTable()
{
    std::map<int, Specs> t;
    // Rows are counted separately on each side, so the outputs start again at row 0 beside the
    // inputs. The last number is the itemIndex and is independent of the row: "HDMI Out" sits in
    // row 1 and carries index 1, "HDMI In" in the same row carries 0.
    t[DEVICE_ID_RVI] = {kFb,
                        {"SDI In 1", SdiInput, 0, 0, 0},
                        {"HDMI In", HdmiInput, 1, 0, 0},
                        {"Analog In", AnalogInput, 2, 0, 0},
                        {"Ref In", Reference, 3, 1, 0},
                        {"SDI Out 1", SdiOutput, 0, 0, 0},
                        {"HDMI Out", HdmiOutput, 1, 0, 1},
                        {"Analog Out", AnalogOutput, 2, 0, 0}};
    t[DEVICE_ID_ONDRAEXPRESS] = {kFb,
                                 {"SDI In 1", SdiInput, 0, 0, 0},
                                 {"HDMI In", HdmiInput, 1, 0, 0},
                                 {"Ref In", Reference, 2, 0, 0},
                                 {"SDI Out 1", SdiOutput, 0, 0, 0},
                                 {"HDMI Out", HdmiOutput, 1, 0, 0},
                                 {"Analog Out", AnalogOutput, 2, 0, 0}};
    t[DEVICE_ID_VELMAR22] = {kFb,
                             {"SDI In 1", SdiInput, 0, 0, 0},
                             {"SDI In 2", SdiInput, 1, 0, 1},
                             {"Ref In", Reference, 2, 0, 0},
                             {"SDI Out 1", SdiOutput, 0, 0, 0},
                             {"SDI Out 2", SdiOutput, 1, 0, 1}};
    // Two device IDs share this list. Row 2 stays empty on the left, which puts "Ref In" level
    // with "Analog Out" in row 3.
    const Specs tolvan3g{kFb,
                         {"SDI 1", SdiInput, 0, 0, 0},
                         {"SDI 2", SdiInput, 1, 0, 1},
                         {"Ref In", Reference, 3, 0, 0},
                         {"SDI 3", SdiOutput, 0, 0, 0},
                         {"SDI 4", SdiOutput, 1, 0, 1},
                         {"HDMI Out", HdmiOutput, 2, 0, 0},
                         {"Analog Out", AnalogOutput, 3, 0, 0}};
    t[DEVICE_ID_TOLVAN3G] = tolvan3g;
    t[DEVICE_ID_TOLVAN4UFC] = tolvan3g;
    // The reference goes to row 5 and leaves row 4 free on the left, so it lines up with "Analog
    // Out", appended below in row 5.
    Specs quad = FourByFour(5, 0, 1);
    quad.push_back({"HDMI Out", HdmiOutput, 4, 0, 0});
    quad.push_back({"Analog Out", AnalogOutput, 5, 0, 0});
    t[DEVICE_ID_TOLVAN3GQUAD] = quad;
    t[DEVICE_ID_TOLVAN4] = quad;
    t[DEVICE_ID_RVE_PLUS] = {kFb,
                             {"SDI In 1", SdiInput, 0, 0, 0},
                             {"Analog In", AnalogInput, 1, 0, 0},
                             {"Ref In", Reference, 2, 0, 0},
                             {"SDI Out 1", SdiOutput, 0, 0, 0},
                             {"SDI Out 2", SdiOutput, 1, 0, 1},
                             {"Analog Out", AnalogOutput, 2, 0, 0}};
    t[DEVICE_ID_ONDRAXT] = {kFb,
                            {"SDI In 1", SdiInput, 0, 0, 0},
                            {"SDI In 2", SdiInput, 1, 0, 1},
                            {"HDMI In", HdmiInput, 2, 0, 0},
                            {"Ref In", Reference, 3, 0, 0},
                            {"SDI Out 1", SdiOutput, 0, 0, 0},
                            {"SDI Out 2", SdiOutput, 1, 0, 1},
                            {"HDMI Out", HdmiOutput, 2, 0, 0},
                            {"Analog Out", AnalogOutput, 3, 0, 0}};
    // Placement 1 moves the reference 30 pixels to the right, from x = 87 to 117.
    t[DEVICE_ID_VELMAR24] = FourByFour(4, 1, 1);
    // This model has neither inputs nor a reference, so the pane's pointers for them stay null
    // after a rebuild.
    t[DEVICE_ID_PLINQ] = {kFb, {"SDI Out", SdiOutput, 0, 0, 0}, {"HDMI Out", HdmiOutput, 1, 0, 0}};
    Specs ondra4k{kFb};
    AddFour(ondra4k, SdiInput, 1);
    ondra4k.push_back({"HDMI In", HdmiInput, 4, 0, 0});
    ondra4k.push_back({"Ref In", Reference, 5, 0, 0});
    AddFour(ondra4k, SdiOutput, 1);
    ondra4k.push_back({"HDMI Out", HdmiOutput, 4, 0, 0});
    // "SDI Mon" is an ordinary SdiOutput with the next free index. Added after outputs 0 to 3, it
    // also takes position 4 in the pane's output list, so its list position and itemIndex agree.
    ondra4k.push_back({"SDI Mon", SdiOutput, 5, 0, 4});
    t[DEVICE_ID_ONDRA4K] = ondra4k;
    // Inputs and outputs both use the names "SDI 1" and "SDI 2"; only the type tells them apart,
    // so a name is no key.
    t[DEVICE_ID_ONDRA4KUFC] = {kFb,
                               {"SDI 1", SdiInput, 0, 0, 0},
                               {"SDI 2", SdiInput, 1, 0, 1},
                               {"HDMI In", HdmiInput, 2, 0, 0},
                               {"Ref In", Reference, 3, 0, 0},
                               {"SDI 1", SdiOutput, 0, 0, 0},
                               {"SDI 2", SdiOutput, 1, 0, 1},
                               {"HDMI Out", HdmiOutput, 2, 0, 0},
                               {"SDI Mon", SdiOutput, 3, 0, 2}};
    t[DEVICE_ID_VELMAR44] = FourByFour(4, 0, 1);
    // The outputs are named "SDI 5" to "SDI 8" but keep the indexes 0 to 3.
    t[DEVICE_ID_VELMAR88] = FourByFour(4, 0, 5);
    return t;
}
} // namespace

const std::vector<DiagramItemSpec>& DiagramItemsForDevice(int deviceId)
{
    // Built once on the first call and never changed, so the returned references stay valid until
    // the program ends.
    static const std::map<int, Specs> kTable = BuildTable();
    static const Specs kDefault{kFb,
                                {"SDI In", SdiInput, 0, 2, 1},
                                {"Ref In", Reference, 2, 1, 0},
                                {"SDI Out", SdiOutput, 0, 2, 0}};
    // Uses find because operator[] would insert an empty list for an unknown ID and is not
    // available on a const map.
    const auto it = kTable.find(deviceId);
    return it != kTable.end() ? it->second : kDefault;
}
