// Routing connections to register writes, printed forms and the test-pattern
// route preset.
#include "sdk/src/CVRDSignalRouter.h"

#include "sdk/src/VRDCrosspointMaps.h"

#include <cstring>
#include <new>

namespace {

// Program-wide tables behind the two table-returning operations.
VRDRegisterWriteTable gSharedWriteTable;
// Static storage behind GetRegisterWrite(): the reference it hands out stays valid after the call,
// but the next call on any router overwrites what it refers to.
struct {
    VRDRegisterWriteTable table;
    VRDRegisterWrite zero;  // answered for an index past the count
} gSharedWriteLookup;

enum FormatGroup { kYUV, kRGB, kCompressed, kNone };

// Sorts a format into the group that selects its preset rows. The default takes the formats not
// listed as YCbCr, so a new RGB format must be added to the first list or it gets YCbCr routes.
// kNone matches no row, which is how QRez ends as a refusal.
FormatGroup GroupOf(VRDFrameBufferFormat format)
{
    switch (format) {
    case VRD_FBF_ARGB:
    case VRD_FBF_RGBA:
    case VRD_FBF_10BIT_RGB:
    case VRD_FBF_ABGR:
    case VRD_FBF_10BIT_DPX:
    case VRD_FBF_24BIT_RGB:
    case VRD_FBF_24BIT_BGR:
    case VRD_FBF_10BIT_DPX_LITTLEENDIAN:
    case VRD_FBF_48BIT_RGB:
    case VRD_FBF_10BIT_RGB_PACKED:
    case VRD_FBF_10BIT_ARGB:
    case VRD_FBF_16BIT_ARGB:
        return kRGB;
    case VRD_FBF_8BIT_DVCPRO:
    case VRD_FBF_8BIT_HDV:
        return kCompressed;
    case VRD_FBF_8BIT_QREZ:
        return kNone;
    default:
        return kYUV;
    }
}

// One route of the preset: the input given by its select field (so that a
// field no input owns can be named too) takes the output.
struct PresetRoute {
    VRDSelectField field;
    VRDCrosspointID output;
};

// One line of the preset, picked by format group, channel range and link mode. numRoutes has to
// agree with the routes written out, because unlisted array slots are zero-filled and would
// otherwise be routed as real entries.
struct PresetRow {
    FormatGroup group;
    int32_t firstChannel;  // the row applies from this channel ...
    int32_t lastChannel;   // ... to this one
    int dualLink;          // -1: either
    PresetRoute routes[5];
    int numRoutes;
};

VRDSelectField FieldOf(VRDInputCrosspointID input)
{
    return GetInputCrosspointSelectField(input);
}

// Built on first use: the select fields come from the crosspoint table.
const std::vector<PresetRow>& PresetRows()
{
    // A function-local static is initialised once, on the first call, even when threads race for
    // it; later calls return the same vector.
    static const std::vector<PresetRow> rows = [] {
        const VRDSelectField hdmi = FieldOf(VRD_XptHDMIOutInput);
        const VRDSelectField analog = FieldOf(VRD_XptAnalogOutInput);
        const VRDSelectField sdi1 = FieldOf(VRD_XptSDIOut1Input);
        const VRDSelectField sdi2 = FieldOf(VRD_XptSDIOut2Input);
        const VRDSelectField sdi3 = FieldOf(VRD_XptSDIOut3Input);
        const VRDSelectField sdi4 = FieldOf(VRD_XptSDIOut4Input);
        const VRDSelectField csc1 = FieldOf(VRD_XptCSC1VidInput);
        const VRDSelectField csc2 = FieldOf(VRD_XptCSC2VidInput);
        const VRDSelectField dl1 = FieldOf(VRD_XptDualLinkOut1Input);
        // Register 136 bits 24-31 belongs to no input crosspoint.
        const VRDSelectField reg136High = {136, 0xff000000, 24, 0};
        // Upper bound for rows that cover channel 1 and everything after it.
        const int32_t kLast = 0x7fffffff;
        // Channels count from 0 here. YCbCr has one row for each of channels 0 to 3, while the RGB
        // and compressed groups have one row for channel 0 and a shared one for the rest. RGB on
        // channel 0 is split by dualLink: a single link goes through colour space converter 1, a
        // dual link through the dual-link output to SDI 1 and SDI 2.
        return std::vector<PresetRow>{
            {kYUV, 0, 0, -1, {{hdmi, VRD_XptFrameBuffer1YUV}, {analog, VRD_XptFrameBuffer1YUV},
                              {sdi1, VRD_XptFrameBuffer1YUV}}, 3},
            {kYUV, 1, 1, -1, {{analog, VRD_XptFrameBuffer2YUV}, {hdmi, VRD_XptFrameBuffer2YUV},
                              {sdi2, VRD_XptFrameBuffer2YUV}}, 3},
            {kYUV, 2, 2, -1, {{analog, VRD_XptFrameBuffer3YUV}, {hdmi, VRD_XptFrameBuffer3YUV},
                              {sdi3, VRD_XptFrameBuffer3YUV}}, 3},
            {kYUV, 3, 3, -1, {{analog, VRD_XptFrameBuffer4YUV}, {hdmi, VRD_XptFrameBuffer4YUV},
                              {sdi4, VRD_XptFrameBuffer4YUV}}, 3},
            {kRGB, 0, 0, 0, {{csc1, VRD_XptFrameBuffer1RGB}, {sdi1, VRD_XptCSC1VidYUV}}, 2},
            {kRGB, 0, 0, 1, {{dl1, VRD_XptFrameBuffer1RGB}, {sdi1, VRD_XptDuallinkOut1},
                             {sdi2, VRD_XptDuallinkOut1}}, 3},
            {kRGB, 1, kLast, -1, {{csc2, VRD_XptFrameBuffer2RGB}, {sdi1, VRD_XptCSC2VidRGB},
                                  {hdmi, VRD_XptCSC2VidRGB}, {analog, VRD_XptCSC2VidRGB},
                                  {sdi2, VRD_XptCSC2VidRGB}}, 5},
            {kCompressed, 0, 0, -1, {{reg136High, VRD_XptFrameBuffer1YUV}, {sdi2, VRD_XptCompressionModule},
                                     {hdmi, VRD_XptCompressionModule}, {analog, VRD_XptCompressionModule},
                                     {sdi1, VRD_XptCompressionModule}}, 5},
            {kCompressed, 1, kLast, -1, {{reg136High, VRD_XptFrameBuffer1YUV}, {sdi2, VRD_XptFrameBuffer2YUV},
                                         {hdmi, VRD_XptFrameBuffer2YUV}, {analog, VRD_XptFrameBuffer2YUV},
                                         {sdi2, VRD_XptFrameBuffer2YUV}}, 5},
        };
    }();
    return rows;
}

}  // namespace

// The success flag of the pointer overload is dropped here. A failed fill still leaves a usable
// table, since that overload zeroes it first and the count stays 0.
VRDRegisterWriteTable& CVRDSignalRouter::GetRegisterWriteTable(VRDRegisterWriteTable& table) const
{
    GetRegisterWriteTable(&table);
    return table;
}

const VRDRegisterWriteTable& CVRDSignalRouter::GetRegisterWriteTable() const
{
    GetRegisterWriteTable(&gSharedWriteTable);
    return gSharedWriteTable;
}

// Rebuilds the whole table on each call, so walking all entries by index costs a full rebuild per
// entry; fetch the table once for loops. With 3 connections, index 2 gives the last write and
// index 3 the zero entry, which is wiped again each time in case a caller changed it.
const VRDRegisterWrite& CVRDSignalRouter::GetRegisterWrite(uint32_t index) const
{
    GetRegisterWriteTable(&gSharedWriteLookup.table);
    std::memset(&gSharedWriteLookup.zero, 0, sizeof(gSharedWriteLookup.zero));
    if (index < gSharedWriteLookup.table.numRegisterWrites)
        return gSharedWriteLookup.table.registerWrites[index];
    return gSharedWriteLookup.zero;
}

uint32_t CVRDSignalRouter::GetNumberOfConnections() const
{
    return uint32_t(mConnections.size());
}

bool CVRDSignalRouter::AddConnection(const VRDSelectField& field)
{
    return AddFieldConnection(field, VRD_XptBlack);
}

// The limit is checked here because the one-argument overload that does the insertion has no check
// of its own.
bool CVRDSignalRouter::AddConnection(uint32_t registerNumber, uint32_t value, uint32_t mask, uint32_t shift)
{
    if (mConnections.size() >= VRD_MAX_REGISTER_WRITES)
        return false;
    const VRDSelectField field = {registerNumber, mask, shift, value};
    return AddConnection(field);
}

void CVRDSignalRouter::Reset()
{
    mConnections.clear();
}

// Zeroing comes before anything can fail, so a false result for a non-null table leaves a count of
// 0. The router can hold more than the table's 32 entries, because the input/output overload has
// no limit. Writes arrive in ascending input order, so the highest input IDs are the ones left
// out, and the answer is still true.
bool CVRDSignalRouter::GetRegisterWriteTable(VRDRegisterWriteTable* table) const
{
    if (!table)
        return false;
    std::memset(table, 0, sizeof(*table));
    std::vector<VRDRegisterWrite> writes;
    if (!GetRegisterWrites(writes))
        return false;
    for (const VRDRegisterWrite& w : writes) {
        if (table->numRegisterWrites >= VRD_MAX_REGISTER_WRITES)
            break;
        table->registerWrites[table->numRegisterWrites++] = w;
    }
    return true;
}

// The size test comes before the lookup, so a full router refuses even a field whose input is
// already routed.
bool CVRDSignalRouter::AddConnection(const VRDSelectField& field, VRDCrosspointID output)
{
    if (mConnections.size() >= VRD_MAX_REGISTER_WRITES)
        return false;
    return AddFieldConnection(field, output);
}

// map::insert does not replace an existing key. Routing input A to X and then to Y keeps X; to
// change a route, remove the old pair first or call Reset().
bool CVRDSignalRouter::AddConnection(VRDInputCrosspointID input, VRDCrosspointID output)
{
    mConnections.insert({input, output});
    return true;
}

// Both halves of the pair must match. A routed input with a different output is left alone and
// gives false.
bool CVRDSignalRouter::RemoveConnection(VRDInputCrosspointID input, VRDCrosspointID output)
{
    const auto it = mConnections.find(input);
    if (it == mConnections.end() || it->second != output)
        return false;
    mConnections.erase(it);
    return true;
}

bool CVRDSignalRouter::HasConnection(VRDInputCrosspointID input, VRDCrosspointID output) const
{
    const auto it = mConnections.find(input);
    return it != mConnections.end() && it->second == output;
}

bool CVRDSignalRouter::HasInput(VRDInputCrosspointID input) const
{
    return mConnections.count(input) != 0;
}

// The value of each write is the plain output ID, not yet shifted; mask and shift travel beside it
// for whoever applies the write. If memory runs out, the list is emptied, so the caller sees
// either the full set or nothing.
bool CVRDSignalRouter::GetRegisterWrites(std::vector<VRDRegisterWrite>& writes) const
{
    writes.clear();
    try {
        writes.reserve(mConnections.size());
        for (const auto& [input, output] : mConnections) {
            const VRDSelectField field = GetInputCrosspointSelectField(input);
            writes.push_back({field.registerNumber, uint32_t(output), field.registerMask, field.registerShift});
        }
    } catch (const std::bad_alloc&) {
        writes.clear();
        return false;
    }
    return true;
}

// The verbose form starts with a count line and uses the crosspoint ID texts; the short form
// prints just the map names. Both go in ascending input order.
std::ostream& CVRDSignalRouter::Print(std::ostream& out, bool verbose) const
{
    if (verbose)
        out << mConnections.size() << " routing entries:" << std::endl;
    for (const auto& [input, output] : mConnections) {
        if (verbose)
            out << InputCrosspointIDToString(input, true) << " <== " << OutputCrosspointIDToString(output, true);
        else
            out << GetInputCrosspointMapName(input) << " <== " << GetOutputCrosspointMapName(output);
        out << std::endl;
    }
    return out;
}

// The two forms differ in the declared variable and the call, router.AddConnection or
// device.Connect, so the declaration and the calls match as long as one flag drives both. An empty
// router still yields the requested comment and declaration.
bool CVRDSignalRouter::PrintCode(std::string& code, bool withComment, bool withDeclaration, bool routerForm) const
{
    code.clear();
    if (withComment) {
        code += "//  " + std::to_string(mConnections.size()) + " routing ";
        code += mConnections.size() == 1 ? "entry:\n" : "entries:\n";
    }
    if (withDeclaration)
        code += routerForm ? "CVRDSignalRouter  router;\n" : "CVRDCard  device;\n";
    for (const auto& [input, output] : mConnections) {
        code += routerForm ? "router.AddConnection (" : "device.Connect (";
        code += InputCrosspointIDToString(input, false) + ", " + OutputCrosspointIDToString(output, false) + ");\n";
    }
    return true;
}

// Shared end of the field overloads. It has no limit check, so callers that need one test the size
// first. Fields that belong to no input all map to the same key, -1, and just the first of them is
// kept.
bool CVRDSignalRouter::AddFieldConnection(const VRDSelectField& field, VRDCrosspointID output)
{
    return AddConnection(GetInputCrosspointForSelectField(field), output);
}

// Takes the first row that fits and stops. YCbCr on channel 4 fits none and gives false, as does
// QRez on any channel.
bool AddTestPatternRoutes(CVRDSignalRouter& router, VRDChannel channel, VRDFrameBufferFormat format, bool dualLink)
{
    const FormatGroup group = GroupOf(format);
    for (const PresetRow& row : PresetRows()) {
        if (row.group != group || channel < row.firstChannel || channel > row.lastChannel ||
            (row.dualLink != -1 && row.dualLink != (dualLink ? 1 : 0)))
            continue;
        bool result = false;
        // Keeping just the last result is enough: a route is refused when the router is full, and
        // adding never shrinks it, so once one route is refused the later ones are refused too.
        for (int i = 0; i < row.numRoutes; ++i)
            result = router.AddConnection(row.routes[i].field, row.routes[i].output);
        return result;
    }
    return false;
}
