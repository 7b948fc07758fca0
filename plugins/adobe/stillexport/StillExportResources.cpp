// The module's resources as flat byte images a host reads: the two property
// lists (one per menu entry), the two terminology resources and the string
// table. Both entries differ only in name, entry point and terminology id,
// so they come from one table.
#include "plugins/adobe/stillexport/StillExport.h"

#include <string>
#include <vector>

namespace {

// Builds the blobs a host reads from the two rows of kEntries: MakePipl and MakeAete append fields
// to a Bytes buffer, and Table keeps the four results beside the records that point into them. The
// first call of StillExportResourceTable builds the Table, which then lives as long as the module,
// so the pointers it hands out stay valid. StillExportString stands apart and only looks up a text
// by id.
struct Entry {
    int32_t id;
    const char* menuName;
    const char* entryPoint;
    const char* className;
};
// entryPoint must match a function exported in StillExportExports.cpp: PluginMain passes the
// show-dialog flag as true, PluginMain2 as false. Table repeats the ids as literals, so change
// them in both places.
const Entry kEntries[2] = {
    {16000, "ZAV Settings...", "PluginMain", "ZAV ZAV Settings"},
    {16001, "ZAV Export...", "PluginMain2", "ZAV ZAV Export"},
};

const char kEnable[] =
    "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,CMYKMode, HSLMode, HSBMode, MultichannelMode,DuotoneMode, "
    "LabMode, RGB48Mode, Gray16Mode) ||PSHOP_ImageDepth == 16 ||PSHOP_ImageDepth == 32";

class Bytes {
public:
    void Code(const char* c) { b.insert(b.end(), c, c + 4); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
    void U16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
    void Pascal(const std::string& s) { b.push_back(uint8_t(s.size())), b.insert(b.end(), s.begin(), s.end()); }
    void C(const std::string& s) { b.insert(b.end(), s.begin(), s.end()), b.push_back(0); }
    void Pad() { while (b.size() % 4) b.push_back(0); }
    std::vector<uint8_t> b;
};

// One property: vendor '8BIM', key, id 0, length, data padded to 4 bytes.
void Property(Bytes& out, const char* key, const Bytes& data)
{
    out.Code("8BIM");
    out.Code(key);
    out.U32(0);
    // The length is taken before padding: "PluginMain" and its zero byte give 11, and one pad byte
    // follows. Pad counts from the start of out, which holds a multiple of 4 bytes before each
    // property.
    out.U32(uint32_t(data.b.size()));
    out.b.insert(out.b.end(), data.b.begin(), data.b.end());
    out.Pad();
}

std::vector<uint8_t> MakePipl(const Entry& e)
{
    Bytes out;
    out.U32(0);  // version
    // Must equal the number of Property calls below.
    out.U32(7);  // property count
    Bytes kind, name, vers, entry, hstm, mode, enbl;
    kind.Code("8BEM");
    name.Pascal(e.menuName);
    vers.U32(0x00040000);
    entry.C(e.entryPoint);
    hstm.U32(0);
    hstm.Code("sndR");
    hstm.Code("null");
    hstm.U32(uint32_t(e.id));
    hstm.C("");
    mode.b = {0x7F, 0xC0};
    enbl.C(kEnable);
    Property(out, "kind", kind);
    Property(out, "name", name);
    Property(out, "vers", vers);
    Property(out, "8664", entry);
    Property(out, "hstm", hstm);
    Property(out, "mode", mode);
    Property(out, "enbl", enbl);
    return out.b;
}

std::vector<uint8_t> MakeAete(const Entry& e)
{
    Bytes out;
    out.U16(1), out.U16(0);  // format version 1.0
    out.U16(1);              // one suite
    out.Pascal("ZAV");
    out.Pascal("Adobe example plug-ins");
    out.Code("sdK5");
    out.U16(1), out.U16(1);  // level, version
    out.U16(0);              // no events
    out.U16(1);              // one class
    out.Pascal(e.className);
    out.Code("sndR");
    out.Pascal("history export plug-in");
    out.U16(2);              // two properties
    out.Pascal("<Inheritance>"), out.Code("c@#^"), out.Code("Expr"), out.Pascal("parent class export");
    // "In  " is the code kKeyIn holds in StillExportMain.cpp, under which the file alias is read
    // and written.
    out.Pascal("in"), out.Code("In  "), out.Code("Pth "), out.Pascal("file path");
    return out.b;
}

// blobs takes addresses from data, so data must stay declared first: members are initialised in
// declaration order. A copied Table would point into the original's vectors.
struct Table {
    std::vector<uint8_t> data[4];
    PIResourceBlob blobs[4];
    Table()
        : data{MakePipl(kEntries[0]), MakePipl(kEntries[1]), MakeAete(kEntries[0]), MakeAete(kEntries[1])},
          blobs{{"PiPL", 16000, uint32_t(data[0].size()), data[0].data()},
                {"PiPL", 16001, uint32_t(data[1].size()), data[1].data()},
                {"aete", 16000, uint32_t(data[2].size()), data[2].data()},
                {"aete", 16001, uint32_t(data[3].size()), data[3].data()}}
    {
    }
};

}  // namespace

const PIResourceBlob* StillExportResourceTable(int* count)
{
    static const Table table;
    if (count)
        *count = 4;
    return table.blobs;
}

const char* StillExportString(int id)
{
    switch (id) {
    case 16000:
        return "ZAV Export\n\nSends the open image to the output of a ZAV video card as a still.\n\n"
               "Copyright (c) ZAV. All rights reserved.";
    case 16992: return "This plug-in requires Adobe Photoshop\xC2\xAE ^1 or later functionality.";
    // Not null, so a caller can build a std::string from it whatever the id.
    default: return "";
    }
}
