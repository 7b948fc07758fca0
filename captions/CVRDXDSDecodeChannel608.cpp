/*
 * Byte pairs from the caption stream become log text here. DecodeXDSData picks the class from the
 * first byte and passes the pair to that class's method, and those seven methods share
 * DecodeClass, which starts, resumes or ends a packet or hands its data to StoreData. Each packet
 * kind has its own buffer, so a packet can be interrupted by another and resumed later.
 * WritePacket checks the length of a finished packet and formats it by kind number. The current
 * class and kind carry over between calls, so pairs must arrive in stream order.
 */
#include "captions/CVRDXDSDecodeChannel608.h"

#include "captions/CaptionStaticTables.h"

#include <atomic>
#include <cstdio>
#include <new>

namespace
{
// Atomic so that decoders built on different threads still get distinct numbers in their names.
std::atomic<unsigned> sXDSDecoderCount{0};

// The length test WritePacket applies to a finished packet. kExactly and kAtLeast compare with the
// row's needed count; kNone and kFourOrSix ignore it.
enum Need
{
    kNone,
    kExactly,
    kAtLeast,
    kFourOrSix
};

// A row's position in the table is its kind number, which is also the index into mBytes and mTexts
// and the case label in WritePacket. Moving a row means changing those labels and the direct use
// of mBytes[29].
struct PacketKind
{
    int xdsClass;
    int type;
    const char* name;
    // StoreData drops bytes beyond this. Where it exceeds an exact needed count, an overlong
    // packet counts as incomplete: Tape Delay keeps up to 6 bytes but needs 2, so 4 bytes fail.
    int capacity;  // 0 for a text packet
    Need need;
    int needed;
    const char* incomplete;  // subject of the incomplete message
};

// Index = packet kind (1-32); entry 0 is unused.
const PacketKind kKinds[CVRDXDSDecodeChannel608::kKindCount + 1] = {
    {0, 0, "", 0, kNone, 0, ""},
    {1, 0x01, "Program ID Number", 4, kExactly, 4, "Program ID"},
    {1, 0x02, "Length/Time-in-Show", 6, kAtLeast, 2, "Length/Time-in-Show"},
    {1, 0x03, "Program Name", 0, kNone, 0, ""},
    {1, 0x04, "Program Type", 32, kAtLeast, 1, "Program Type"},
    {1, 0x05, "Content Advisory", 2, kExactly, 2, "Content Advisory"},
    {1, 0x06, "Audio Services", 2, kExactly, 2, "Audio Services"},
    {1, 0x07, "Caption Services", 8, kAtLeast, 1, "Captioning Services"},
    {1, 0x08, "Copy and Redistribution Control", 2, kExactly, 2, "Copy and Redistribution"},
    {1, 0x0C, "Composite Packet #1", 32, kAtLeast, 10, "Composite Packet #1"},
    {1, 0x0D, "Composite Packet #2", 32, kAtLeast, 14, "Composite Packet #2"},
    {1, 0x10, "Program Description Row 1", 0, kNone, 0, ""},
    {1, 0x11, "Program Description Row 2", 0, kNone, 0, ""},
    {1, 0x12, "Program Description Row 3", 0, kNone, 0, ""},
    {1, 0x13, "Program Description Row 4", 0, kNone, 0, ""},
    {1, 0x14, "Program Description Row 5", 0, kNone, 0, ""},
    {1, 0x15, "Program Description Row 6", 0, kNone, 0, ""},
    {1, 0x16, "Program Description Row 7", 0, kNone, 0, ""},
    {1, 0x17, "Program Description Row 8", 0, kNone, 0, ""},
    {3, 0x01, "Network Name", 0, kNone, 0, ""},
    {3, 0x02, "Call Letters", 6, kFourOrSix, 0, "Call Letters"},
    {3, 0x03, "Tape Delay", 6, kExactly, 2, "Tape Delay"},
    {3, 0x04, "Transmission Signal ID", 6, kExactly, 4, "Transmission Signal ID"},
    {4, 0x01, "Time of Day", 6, kExactly, 6, "Time of Day"},
    {4, 0x02, "Impulse Capture ID", 6, kExactly, 6, "Impulse Capture ID"},
    {4, 0x03, "Supplemental Data Location", 32, kAtLeast, 1, "Supplemental Data Location"},
    {4, 0x04, "Local Time Zone", 2, kExactly, 2, "Local Time Zone"},
    {4, 0x40, "Out of Band Channel", 2, kExactly, 2, "Out of Band Channel"},
    {4, 0x41, "Channel Map Pointer", 2, kExactly, 2, "Channel Map Pointer"},
    {4, 0x42, "Channel Map Header", 4, kExactly, 4, "Channel Map Header"},
    {4, 0x43, "Channel Map", 10, kAtLeast, 2, "Channel Map"},
    {5, 0x01, "National Weather Service Code", 0, kNone, 0, ""},
    {5, 0x02, "National Weather Service Message", 0, kNone, 0, ""},
};

const std::string kClassNames[9] = {"Unknown", "Current", "Future", "Channel", "Misc", "Public Service", "Reserved",
                                    "Private Data", "Unknown"};

// The search starts at row 1, which leaves 0 free to mean that no row matches.
int FindKind(int xdsClass, int type)
{
    for (int k = 1; k <= CVRDXDSDecodeChannel608::kKindCount; ++k)
        if (kKinds[k].xdsClass == xdsClass && kKinds[k].type == type)
            return k;
    return 0;
}

std::string Dec2(unsigned v)
{
    char t[16];
    std::snprintf(t, sizeof(t), "%02u", v);
    return t;
}

const char* HH(unsigned v)
{
    return gByteHexTexts[v & 0xFF];
}

// Four bits choose the rating system: bits 3 to 5 of c1 are the low three and bit 3 of c2 is the
// fourth. For c1 0x48 and c2 0x44 the index is 1, the US TV system, and the low three bits of c2,
// 4, select TV-PG.
std::string ContentAdvisory(uint8_t c1, uint8_t c2)
{
    const unsigned index = ((c2 & 0x08u) << 0) | ((c1 >> 3) & 0x07u);
    const unsigned r2 = c2 & 0x07u;
    if (index == 1 || index == 5 || index == 9 || index == 13)
    {
        static const char* const kUS[8] = {"None", "TV-Y", "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA", "None"};
        return std::string("US TV Parental Guidelines") + ": " + kUS[r2] + " (" + ")";
    }
    if (index == 3)
    {
        static const char* const kCE[8] = {"E - Exempt",
                                           "C - Children",
                                           "C8+ - Children 8 years and older",
                                           "G - General",
                                           "PG - Parental Guidance",
                                           "14+ - Viewers 14 years and older",
                                           "18+ - Adult Programming",
                                           "Undefined"};
        return std::string("Canadian English Language Rating") + ": " + kCE[r2];
    }
    if (index == 7)
    {
        static const char* const kCF[8] = {"E", "G", "8 ans+", "13 ans+", "16 ans+", "18 ans+", "Undefined",
                                           "Undefined"};
        return std::string("Canadian French Language Rating") + ": " + kCF[r2];
    }
    if (index == 11 || index == 15)
        return std::string("Reserved") + ": " + "Not defined";
    // Only even indexes get here, and this system takes its rating from c1: 0x43 with c2 0x40
    // gives index 0 and rating 3, PG-13.
    static const char* const kMPA[8] = {"N/A", "G", "PG", "PG-13", "R", "NC-17", "X", "Not Rated"};
    return std::string("MPA") + ": " + kMPA[c1 & 0x07];
}
}  // namespace

// Releases outRef first, so a failed call does not leave the caller with the earlier decoder. Only
// std::bad_alloc is turned into a false result.
bool CVRDXDSDecodeChannel608::Create(VRDSharedRef<CVRDXDSDecodeChannel608>& outRef)
{
    outRef.Release();
    try
    {
        outRef.Reset(new CVRDXDSDecodeChannel608());
    }
    catch (const std::bad_alloc&)
    {
        outRef.Release();
    }
    return bool(outRef);
}

// The counter is raised before use, so the first decoder is number 1. Reset is virtual, but during
// construction this class's own version runs.
CVRDXDSDecodeChannel608::CVRDXDSDecodeChannel608() : CVRDCaptionLogConfig(std::string())
{
    SetName("XDSDecodeChannel608-" + std::to_string(++sXDSDecoderCount));
    Reset();
}

// Forgets the open packet and the data of every kind, including the channel map header that a
// later channel map consults. The change subscription is kept.
void CVRDXDSDecodeChannel608::Reset()
{
    mCurrentClass = 0;
    mCurrentKind = 0;
    for (auto& b : mBytes)
        b.clear();
    for (auto& t : mTexts)
        t.clear();
}

void CVRDXDSDecodeChannel608::ClearXDS()
{
    Reset();
}

const std::string& CVRDXDSDecodeChannel608::GetXDSClassName(int xdsClass)
{
    return (xdsClass >= 1 && xdsClass <= 7) ? kClassNames[xdsClass] : kClassNames[0];
}

// The strings are built once, on the first call, because the method returns references and needs
// std::string objects that outlive it. Slot 0 stays empty and is not returned, since the range
// check starts at 1.
const std::string& CVRDXDSDecodeChannel608::GetXDSTypeName(int kind)
{
    static const std::string kUnknown = "Unknown Type";
    static const std::string* names = [] {
        static std::string n[kKindCount + 1];
        for (int k = 1; k <= kKindCount; ++k)
            n[k] = kKinds[k].name;
        return n;
    }();
    return (kind >= 1 && kind <= kKindCount) ? names[kind] : kUnknown;
}

// There is one subscriber slot: a second call replaces the first subscriber and still returns
// true.
bool CVRDXDSDecodeChannel608::SubscribeChangeNotification(XDSChangeCallback callback, void* context)
{
    mCallback = callback;
    mCallbackContext = context;
    return true;
}

// Both values must match the stored pair, so a caller with a different pair cannot remove the
// present subscriber.
bool CVRDXDSDecodeChannel608::UnsubscribeChangeNotification(XDSChangeCallback callback, void* context)
{
    if (callback != mCallback || context != mCallbackContext)
        return false;
    mCallback = nullptr;
    mCallbackContext = nullptr;
    return true;
}

// The order of logging matters. An end code is logged before dispatch, because DecodeClass then
// sets the current kind back to 0; a start or continue code is logged after it, because only then
// is the kind known from b2.
bool CVRDXDSDecodeChannel608::DecodeXDSData(uint8_t b1, uint8_t b2, uint32_t field)
{
    std::ostream& log = GetLogStreamForMask(0x2);
    // Each class has an odd start code and the even continue code after it: 0x05 and 0x06 both
    // give class 3. Other bytes leave the class as it was, so data pairs belong to the last code
    // seen.
    if (b1 >= 0x01 && b1 <= 0x0E)
        mCurrentClass = (b1 + 1) / 2;
    else if (b1 == 0x0F)
        log << GetName() << ":   Field " << field << " [XDS]: 0x" << HH(b1) << "  0x" << HH(b2) << " - "
            << GetXDSClassName(mCurrentClass) << " Class End, Type = " << GetXDSTypeName(mCurrentKind) << std::endl;

    switch (mCurrentClass)
    {
    case 1: DecodeCurrentClass(b1, b2, field); break;
    case 2: DecodeFutureClass(b1, b2, field); break;
    case 3: DecodeChannelClass(b1, b2, field); break;
    case 4: DecodeMiscClass(b1, b2, field); break;
    case 5: DecodePublicServiceClass(b1, b2, field); break;
    case 6: DecodeReservedClass(b1, b2, field); break;
    case 7: DecodePrivateDataClass(b1, b2, field); break;
    // Class 0 means no start or continue code has come since the last reset, so the pair is only
    // logged.
    default: break;
    }

    if (b1 == 0x0F)
        return true;
    if (b1 >= 0x01 && b1 <= 0x0E)
    {
        log << "## " << GetName() << ":   Field " << field << " [XDS]: 0x" << HH(b1) << "  0x" << HH(b2) << " - "
            << GetXDSClassName(mCurrentClass) << " Class " << ((b1 & 1) ? "Start" : "Continue")
            << ", Type = " << GetXDSTypeName(mCurrentKind) << std::endl;
    }
    else if (!(b1 == 0 && b2 == 0))
    {
        log << "## " << GetName() << ":   Field " << field << " [XDS]: 0x" << HH(b1) << "  0x" << HH(b2);
        if (b1 > 31 && b2 > 31)
            log << " : " << char(b1) << " " << char(b2);
        else if (b1 > 31 && b2 == 0)
            log << " : " << char(b1);
        log << std::endl;
    }
    return true;
}

// b1 decides the role of the pair: 0x01 to 0x0E opens or resumes the packet whose type is b2, 0x0F
// ends it, and anything else is data. The class is stored again because the per-class methods are
// public and can be called without DecodeXDSData.
bool CVRDXDSDecodeChannel608::DecodeClass(int xdsClass, bool keepsData, uint8_t b1, uint8_t b2)
{
    if (b1 >= 0x01 && b1 <= 0x0E)
    {
        mCurrentClass = xdsClass;
        // A kind of 0 makes the following data pairs be ignored and the end code report an unknown
        // type.
        mCurrentKind = keepsData ? FindKind(xdsClass, b2) : 0;
        // Only an odd code, a start, empties the buffers. An even code appends to what was
        // collected before the interruption.
        if ((b1 & 1) && mCurrentKind)
        {
            mBytes[mCurrentKind].clear();
            mTexts[mCurrentKind].clear();
        }
        return true;
    }
    if (b1 == 0x0F)
    {
        if (TestLogMask(0x2, false))
        {
            if (mCurrentKind)
                WritePacket(mCurrentKind);
            else
                Line() << ":      Unknown Type!" << std::endl;
        }
        // The buffers stay filled, so a channel map can still read the last header. Data pairs are
        // now ignored until the next start or continue code.
        mCurrentKind = 0;
        return true;
    }
    if (mCurrentKind)
        StoreData(b1, b2);
    return true;
}

// Needs a nonzero mCurrentKind, which DecodeClass checks: row 0 has capacity 0 and would pass for
// a text packet.
void CVRDXDSDecodeChannel608::StoreData(uint8_t b1, uint8_t b2)
{
    const PacketKind& kind = kKinds[mCurrentKind];
    if (kind.capacity == 0)
    {
        std::string& text = mTexts[mCurrentKind];
        // Tested before a pair is added, so a text of 30 characters still takes two more and 32 is
        // its limit.
        if (text.size() > 30)
            return;
        if (b1 == 0)
            return;
        text += char(b1);
        if (b2 == 0)
            return;
        text += char(b2);
        return;
    }
    // A zero second byte pads an odd-length packet and is not data.
    std::vector<uint8_t>& bytes = mBytes[mCurrentKind];
    // A zero first byte with a nonzero second is kept, unlike in text packets, because the fields
    // are read by position.
    if (b1 == 0 && b2 == 0)
        return;
    if (int(bytes.size()) < kind.capacity)
        bytes.push_back(b1);
    if (b2 != 0 && int(bytes.size()) < kind.capacity)
        bytes.push_back(b2);
}

// Leaves the line open: the caller adds the rest and the line end.
std::ostream& CVRDXDSDecodeChannel608::Line()
{
    return GetLogStream() << "## " << GetName();
}

void CVRDXDSDecodeChannel608::WritePacket(int k)
{
    const PacketKind& kind = kKinds[k];
    const std::vector<uint8_t>& d = mBytes[k];
    const std::string& text = mTexts[k];
    const int n = int(d.size());
    bool complete = true;
    // This test makes the fixed indexes below valid: Composite Packet #1 reads up to d[9] and
    // requires 10 bytes, #2 reads up to d[13] and requires 14. Lowering a needed count would let
    // such reads run past the vector.
    switch (kind.need)
    {
    case kExactly: complete = n == kind.needed; break;
    case kAtLeast: complete = n >= kind.needed; break;
    case kFourOrSix: complete = n == 4 || n == 6; break;
    case kNone: break;
    }
    std::ostream& out = GetLogStream();
    if (!complete)
    {
        Line() << ":      " << kind.incomplete << " data is incomplete" << std::endl;
        return;
    }
    // Widens to unsigned so that the stream prints a number; a uint8_t would be written as a
    // character.
    auto b = [&](int i) { return unsigned(d[i]); };
    switch (k)
    {
    case 1:
        Line() << ":      Program ID = " << (b(3) & 0x0F) << "/" << (b(2) & 0x1F) << " " << HH(b(1) & 0x1F) << ":"
               << HH(b(0) & 0x3F) << std::endl;
        break;
    // The smaller unit comes first, so bytes 0x5E 0x41 print as 01:30. Elapsed time is optional:
    // two or three bytes give the length alone, four add hours and minutes, and five add seconds.
    case 2:
        Line() << ":      Program Length = " << Dec2(b(1) & 0x3F) << ":" << Dec2(b(0) & 0x3F) << std::endl;
        if (n > 4)
            out << "      Elapsed Time = " << Dec2(b(3) & 0x3F) << ":" << Dec2(b(2) & 0x3F) << ":" << Dec2(b(4) & 0x3F)
                << std::endl;
        else if (n == 4)
            out << "      Elapsed Time = " << Dec2(b(3) & 0x3F) << ":" << Dec2(b(2) & 0x3F) << std::endl;
        break;
    case 3: Line() << ":      Program Name = " << text << std::endl; break;
    case 4:
        for (int i = 0; i < n; ++i)
            if (d[i])
                Line() << ":      Program Type[" << i << "] = 0x" << HH(b(i)) << std::endl;
        break;
    case 5: Line() << ":      Content Advisory = " << ContentAdvisory(d[0], d[1]) << std::endl; break;
    case 6:
        Line() << ":      Audio Services = 0x" << HH(b(0) & 0x3F) << " 0x" << HH(b(1) & 0x3F) << std::endl;
        break;
    case 7:
        for (int i = 0; i < n; ++i)
            Line() << ":      Captioning Service[" << i << "] = 0x" << HH(b(i) & 0x3F) << std::endl;
        break;
    case 8:
        Line() << ":      Copy and Redistribution = 0x" << HH(b(0) & 0x3F) << " 0x" << HH(b(1) & 0x3F) << std::endl;
        break;
    // Ten fixed bytes come first and the rest, up to 22, is the title. With exactly ten the title
    // is blank, and c_str ends it at an embedded zero.
    case 9:
        Line() << ":      Composite Packet #1 = " << std::endl;
        out << "      Program Type:     0x";
        for (int i = 0; i < 5; ++i)
            out << (i ? " " : "") << HH(b(i) & 0x3F);
        out << std::endl;
        out << "      Content Advisory: 0x" << HH(b(5)) << std::endl;
        out << "      Length:  " << b(7) << ":" << b(6) << std::endl;
        out << "      Elapsed: " << (b(9) & 0x3F) << ":" << (b(8) & 0x3F) << std::endl;
        out << "      Title: " << std::string(d.begin() + 10, d.end()).c_str() << std::endl;
        break;
    case 10:
        Line() << ":      Composite Packet #2 = " << std::endl;
        out << "      Program Start:    " << (b(3) & 0x3F) << "/" << (b(2) & 0x3F) << " " << (b(1) & 0x3F) << ":"
            << (b(0) & 0x3F) << std::endl;
        out << "      Audio Services:   0x" << HH(b(4)) << " " << HH(b(5)) << std::endl;
        out << "      Caption Services: 0x" << HH(b(6)) << " " << HH(b(7)) << std::endl;
        out << "      Call Letters:     " << char(b(8)) << char(b(9)) << char(b(10)) << char(b(11)) << std::endl;
        out << "      Native Channel:   0x" << HH(b(12)) << " " << HH(b(13)) << std::endl;
        out << "      Network Name:     " << std::string(d.begin() + 14, d.end()).c_str() << std::endl;
        break;
    case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
        Line() << ":      Program Desription Row #" << (k - 10) << " = " << text << std::endl;
        break;
    case 19: Line() << ":      Network Name = " << text << std::endl; break;
    // Six bytes add a two-character suffix after a dash; a zero there is written as a space, so no
    // NUL reaches the log.
    case 20:
        Line() << ":      Call Letters = " << char(b(0)) << char(b(1)) << char(b(2)) << char(b(3));
        if (n == 6)
            out << "-" << (d[4] ? char(d[4]) : ' ') << (d[5] ? char(d[5]) : ' ');
        out << std::endl;
        break;
    case 21: Line() << ":      Tape Delay = " << (b(1) & 0x3F) << ":" << (b(0) & 0x3F) << std::endl; break;
    case 22:
        Line() << ":      Transmission Signal ID = 0x" << HH(b(3) & 0x0F) << " " << HH(b(2) & 0x0F) << " "
               << HH(b(1) & 0x0F) << " " << HH(b(0) & 0x0F) << std::endl;
        break;
    // The year counts from 1990 in six bits: 0x62 gives 34 and prints 2024.
    case 23:
        Line() << ":      Time of Day = " << (1990 + (b(5) & 0x3F)) << "/" << (b(4) & 0x07) << "/" << (b(3) & 0x0F)
               << " (" << (b(2) & 0x1F) << ") " << Dec2(b(1) & 0x1F) << ":" << Dec2(b(0) & 0x3F) << std::endl;
        break;
    case 24:
        Line() << ":      Impulse Capture ID = " << (b(3) & 0x0F) << "/" << (b(2) & 0x1F) << " " << Dec2(b(1) & 0x1F)
               << ":" << Dec2(b(0) & 0x3F) << "  Length = " << Dec2(b(5)) << ":" << Dec2(b(4)) << std::endl;
        break;
    case 25:
        for (int i = 0; i < n; ++i)
            Line() << ":      Supplemental Data Location " << i << " = Field " << ((b(i) & 0x20) ? 2 : 1)
                   << ", Line " << (b(i) & 0x1F) << std::endl;
        break;
    case 26:
        Line() << ":      Local Time Zone = " << Dec2(b(0) & 0x1F) << ":00 " << ((b(0) & 0x20) ? "(DST)" : "")
               << std::endl;
        break;
    // The low six bits of a channel number come first: 0x45 0x41 gives 64 + 5 = 69. Six high bits
    // allow up to 4095 here; the channel map kinds below use four, up to 1023.
    case 27:
        Line() << ":      Out of Band Channel = " << (((b(1) & 0x3F) << 6) + (b(0) & 0x3F)) << std::endl;
        break;
    case 28:
        Line() << ":      Channel Map Pointer = " << (((b(1) & 0x0F) << 6) + (b(0) & 0x3F)) << std::endl;
        break;
    case 29:
        Line() << ":      Channel = " << (((b(1) & 0x0F) << 6) + (b(0) & 0x3F)) << ", Version = " << (b(2) & 0x3F)
               << std::endl;
        break;
    // Depends on the last Channel Map Header, kind 29. Bit 5 of its second byte marks the channels
    // as remapped; if fewer than two header bytes are held, the map counts as not remapped.
    case 30:
    {
        const std::vector<uint8_t>& header = mBytes[29];
        const bool remapped = header.size() > 1 && (header[1] & 0x20);
        Line() << ":      User Channel = " << (((b(1) & 0x0F) << 6) + (b(0) & 0x3F)) << "  "
               << (remapped ? "(Remapped)" : "") << std::endl;
        // Offset of the channel ID: after the user channel, or after the tune channel too when one
        // was printed.
        int next = 2;
        if (remapped && n >= 4)
        {
            Line() << ":      Tune Channel = " << (((b(3) & 0x0F) << 6) + (b(2) & 0x3F)) << std::endl;
            next = 4;
        }
        if (n > next)
            Line() << ":      Channel ID = " << std::string(d.begin() + next, d.end()).c_str() << std::endl;
        break;
    }
    case 31: Line() << ":      National Weather Service Code = " << text << std::endl; break;
    case 32: Line() << ":      National Weather Service Message = " << text << std::endl; break;
    default: Line() << ":      Unknown Type!" << std::endl; break;
    }
}

bool CVRDXDSDecodeChannel608::DecodeCurrentClass(uint8_t b1, uint8_t b2, uint32_t)
{
    return DecodeClass(1, true, b1, b2);
}

// The table has no class 2 rows, so keepsData is false and a future packet cannot touch the
// buffers of the current one.
bool CVRDXDSDecodeChannel608::DecodeFutureClass(uint8_t b1, uint8_t b2, uint32_t)
{
    return DecodeClass(2, false, b1, b2);
}

bool CVRDXDSDecodeChannel608::DecodeChannelClass(uint8_t b1, uint8_t b2, uint32_t)
{
    return DecodeClass(3, true, b1, b2);
}

bool CVRDXDSDecodeChannel608::DecodeMiscClass(uint8_t b1, uint8_t b2, uint32_t)
{
    return DecodeClass(4, true, b1, b2);
}

bool CVRDXDSDecodeChannel608::DecodePublicServiceClass(uint8_t b1, uint8_t b2, uint32_t)
{
    return DecodeClass(5, true, b1, b2);
}

bool CVRDXDSDecodeChannel608::DecodeReservedClass(uint8_t b1, uint8_t b2, uint32_t)
{
    return DecodeClass(6, false, b1, b2);
}

bool CVRDXDSDecodeChannel608::DecodePrivateDataClass(uint8_t b1, uint8_t b2, uint32_t)
{
    return DecodeClass(7, false, b1, b2);
}
