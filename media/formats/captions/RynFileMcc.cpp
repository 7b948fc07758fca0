// MCC caption side file: header and packet-line writer, whole-file reader.
#include "media/formats/captions/RynFileMcc.h"
#include "base/system/ZAVGuid.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/formats/captions/CaptionText.h"
#include "media/formats/captions/MccHeader.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

struct RateLine {
    int id;
    const char* text;
};
const RateLine kRateLines[] = {{7, "24DF"}, {8, "24"},  {9, "25"},  {11, "30"},  {12, "48DF"}, {13, "48"},
                               {14, "50"},  {15, "60DF"}, {16, "60"}, {17, "100"}, {18, "120DF"}, {19, "120"}};

// The bytes of a one-letter code ('G'..'Z'), or 0 bytes for another letter.
size_t CodeBytes(int c, uint8_t out[27])
{
    if (c >= 'G' && c <= 'O') {
        const int n = c - 'F';
        for (int i = 0; i < n; ++i) {
            out[3 * i] = 0xFA;
            out[3 * i + 1] = 0;
            out[3 * i + 2] = 0;
        }
        return static_cast<size_t>(3 * n);
    }
    switch (c) {
    case 'P': out[0] = 0xFB, out[1] = 0x80, out[2] = 0x80; return 3;
    case 'Q': out[0] = 0xFC, out[1] = 0x80, out[2] = 0x80; return 3;
    case 'R': out[0] = 0xFD, out[1] = 0x80, out[2] = 0x80; return 3;
    case 'S': out[0] = 0x96, out[1] = 0x69; return 2;
    case 'T': out[0] = 0x61, out[1] = 0x01; return 2;
    // Four bytes, as the published code table has it.
    case 'U': out[0] = 0xE1, out[1] = 0, out[2] = 0, out[3] = 0; return 4;
    case 'Z': out[0] = 0; return 1;
    default: return 0;
    }
}

} // namespace

RynFileMcc::RynFileMcc()
{
    SetName("RynFileMcc");
    AddExtensionAndToolkit("mcc", "Closed Caption File", 0x23, "ZAV Closed Caption File Parser");
}

RynFileMcc::~RynFileMcc() = default;

bool RynFileMcc::RateFromText(const std::string& text, ZAVTimeBase* tb, bool* drop)
{
    for (const RateLine& r : kRateLines)
        if (text == r.text) {
            tb->SetFromFrameRateId(r.id);
            *drop = text.size() > 2 && text.compare(text.size() - 2, 2, "DF") == 0;
            return true;
        }
    if (text == "30DF") {
        tb->SetFromFrameRateId(10);
        *drop = true;
        return true;
    }
    return false;
}

int RynFileMcc::Open()
{
    if (const int status = BeginOpen())
        return status;
    return OpenWriteAndRead(OpenBoth::kReadAfterWrite, [this](int read) {
        const int result = read != 0 ? read : ParseText(m_text.data(), m_text.size(), MediaCaptionTimeBase(m_media));
        // The parsed captions are kept; the file's text is not needed again.
        m_text.clear();
        m_text.shrink_to_fit();
        return result;
    });
}

int RynFileMcc::OpenWrite()
{
    std::string head(kMccHeader, kMccHeaderLength);
    head += "\nUUID=" + ZAVGuid::Generate() + "\n";
    head += "Creation Program=Zav Stavel (Windows)\n";
    const time_t now = time(nullptr);
    struct tm local;
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &local))
        return 5;
    char when[128];
    if (!strftime(when, sizeof when, "Creation Date=%A, %B %d\nCreation Time=%H:%M:%S\n", &local))
        return 5;
    head += when;
    const int id = MediaCaptionTimeBase(m_media).GetFrameRateId();
    const char* rate = "30DF";
    for (const RateLine& r : kRateLines)
        if (r.id == id)
            rate = r.text;
    head += std::string("Time Code Rate=") + rate + "\n\n";
    return WriteBytes(&head[0], head.size(), 0, false) ? 0 : 5;
}

int RynFileMcc::OpenRead()
{
    return ReadWholeCaptionFile(*this, &m_text, kMaxFileBytes);
}

std::string RynFileMcc::EncodePacket(const uint8_t* b, size_t n)
{
    // The data count has two hexadecimal digits: longer packets cannot be written.
    if (!b || n < 2 || n > 255 || b[0] != 0x96 || b[1] != 0x69)
        return std::string();
    char hex[8];
    snprintf(hex, sizeof hex, "T%02zX", n);
    std::string out = hex;
    unsigned sum = 0x61 + 0x01 + static_cast<unsigned>(n);
    for (size_t i = 0; i < n; ++i)
        sum += b[i];
    size_t i = 0;
    while (i < n) {
        const size_t left = n - i;
        if (b[i] == 0x00) {
            out += 'Z';
            i += 1;
        } else if (left >= 2 && b[i] == 0x96 && b[i + 1] == 0x69) {
            out += 'S';
            i += 2;
        } else if (left >= 4 && b[i] == 0xE1 && b[i + 1] == 0 && b[i + 2] == 0 && b[i + 3] == 0) {
            out += 'U';
            i += 4;
        } else if (left >= 3 && b[i] == 0xFA && b[i + 1] == 0 && b[i + 2] == 0) {
            int count = 0;
            size_t j = i;
            while (count < 9 && n - j >= 3 && b[j] == 0xFA && b[j + 1] == 0 && b[j + 2] == 0) {
                ++count;
                j += 3;
                if (n - j < 3)
                    break;
            }
            out += static_cast<char>('F' + count);
            i = j;
        } else if (left >= 3 && (b[i] == 0xFB || b[i] == 0xFC || b[i] == 0xFD) && b[i + 1] == 0x80 &&
                   b[i + 2] == 0x80) {
            out += static_cast<char>('P' + (b[i] - 0xFB));
            i += 3;
        } else {
            snprintf(hex, sizeof hex, "%02X", b[i]);
            out += hex;
            i += 1;
        }
    }
    snprintf(hex, sizeof hex, "%02X", sum & 0xFF);
    out += hex;
    return out;
}

int RynFileMcc::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataAncillary"))
        return kRynNotSupported;
    int64_t origin = 0, length = 0, address = 0, index = 0;
    data->QueryType64(RynDataAncillary::kValue2, &origin);
    data->QueryType64(RynDataAncillary::kPacketBytes, &length);
    data->QueryType64(RynDataAncillary::kPacketAddress, &address);
    data->QueryType64(RynDataAncillary::kValue6, &index);
    if (!address || length < 2)
        return kRynIoFailure;
    const std::string packet =
        EncodePacket(reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address)), static_cast<size_t>(length));
    if (packet.empty())
        return kRynIoFailure;
    // Labels count every frame at the rate line's rate, as ffmpeg reads them
    // and as the movie's time-code track counts: frame pairs would label
    // two frames alike at 50 and 59.94.
    const ZAVTimeBase tb = MediaCaptionTimeBase(m_media);
    std::string line = CaptionTimeCodeText(index + origin, tb, IsDropFrameBase(tb), false);
    for (char& c : line)
        if (c == ';')
            c = ':';
    line += '\t';
    line += packet;
    line += '\n';
    return WriteBytes(&line[0], line.size(), 0, false) ? kRynOk : kRynIoFailure;
}

int RynFileMcc::ParseText(const uint8_t* data, size_t size, const ZAVTimeBase& fallback)
{
    m_entries.clear();
    // Writers differ in the descriptive block, its comments and their line
    // ends: the file is known by its first line, and the comment and field
    // lines that follow are read for the rate and otherwise passed over.
    static const char kFormat[] = "File Format=MacCaption_MCC V";
    static const char kRate[] = "Time Code Rate=";
    static const char kBom[] = "\xEF\xBB\xBF";
    if (data && size >= 3 && memcmp(data, kBom, 3) == 0) {
        data += 3;
        size -= 3;
    }
    if (!data || size < sizeof(kFormat) - 1 || memcmp(data, kFormat, sizeof(kFormat) - 1) != 0)
        return 21;
    CaptionCursor c(data, size);
    auto skipLine = [&c]() {
        while (!c.AtEnd() && c.Peek() != '\n' && c.Peek() != '\r')
            c.Skip(1);
        c.TakeLineBreak();
    };
    skipLine();
    ZAVTimeBase tb = fallback;
    bool rateDrop = false, haveRate = false, rateKnown = false;
    while (!c.AtEnd()) {
        if (c.TakeLineBreak())
            continue;   // an empty line
        const int first = c.Peek();
        if (!(first >= '0' && first <= '9')) {
            // A comment ("//") or a header field ("Name=value").
            std::string text;
            while (!c.AtEnd() && c.Peek() != '\n' && c.Peek() != '\r') {
                if (text.size() < 64)
                    text += static_cast<char>(c.Peek());
                c.Skip(1);
            }
            c.TakeLineBreak();
            if (text.compare(0, 2, "//") == 0)
                continue;
            if (text.find('=') == std::string::npos)
                return 21;
            if (text.compare(0, sizeof(kRate) - 1, kRate) == 0) {
                haveRate = true;
                rateKnown = RateFromText(text.substr(sizeof(kRate) - 1), &tb, &rateDrop);
                if (!rateKnown)
                    tb = fallback;
            }
            continue;
        }
        // Packet lines are timed by the rate line: a file without one
        // (a header cut short) cannot place them.
        if (!haveRate)
            return 21;
        uint32_t hmsf[4];
        bool drop = false;
        if (!c.TakeTimeCode(hmsf, &drop) || !c.Take('\t'))
            return 21;
        size_t chars = 0;
        while (chars < c.Left() && c.Peek(chars) != '\n' && c.Peek(chars) != '\r')
            ++chars;
        // The whole packet, from its data identifiers to its checksum, in
        // hexadecimal pairs and code letters ("T" for the identifiers 61h 01h).
        std::vector<uint8_t> bytes;
        bytes.reserve(chars);
        size_t i = 0;
        while (i < chars) {
            uint8_t out[27];
            const int a = HexDigitValue(c.Peek(i), true);
            size_t got;
            if (a >= 0) {
                const int b = i + 1 < chars ? HexDigitValue(c.Peek(i + 1), true) : -1;
                if (b < 0)
                    return 21;
                out[0] = static_cast<uint8_t>(a * 16 + b);
                got = 1;
                i += 2;
            } else {
                got = CodeBytes(c.Peek(i), out);
                if (!got)
                    return 21;
                i += 1;
            }
            bytes.insert(bytes.end(), out, out + got);
        }
        // Identifiers, a data count, that many bytes and the checksum: a
        // packet of another length would hand out bytes never read.
        if (bytes.size() < 4 || bytes[2] == 0 || bytes.size() != static_cast<size_t>(bytes[2]) + 4)
            return 21;
        c.Skip(chars);
        if (!c.AtEnd() && !c.TakeLineBreak())
            return 21;
        // Only caption distribution packets (61h 01h) carry captions; other
        // ancillary packets on the line are none of the reader's business.
        if (bytes[0] != 0x61 || bytes[1] != 0x01)
            continue;
        Entry e;
        e.time = CaptionFrameFromHmsf(hmsf, tb, rateKnown ? rateDrop : drop, false);
        e.bytes.assign(bytes.begin() + 3, bytes.end() - 1);
        m_entries.push_back(std::move(e));
    }
    // Every MCC file names its rate; one without (a header cut short) is
    // no whole file.
    return haveRate ? 0 : 21;
}

int RynFileMcc::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataAncillary"))
        return kRynOk;
    int64_t t = 0;
    data->QueryType64(RynDataAncillary::kValue2, &t);
    for (const Entry& e : m_entries) {
        if (e.time != t)
            continue;
        if (data->SetType64(RynDataAncillary::kPacketBytes, static_cast<int64_t>(e.bytes.size())) == 0) {
            int64_t address = 0;
            data->QueryType64(RynDataAncillary::kPacketAddress, &address);
            if (address)
                memcpy(reinterpret_cast<void*>(static_cast<intptr_t>(address)), e.bytes.data(), e.bytes.size());
        }
        return kRynOk;
    }
    data->SetType64(RynDataAncillary::kPacketBytes, 0);
    return kRynOk;
}

int RynFileMcc::Close()
{
    if (!m_open)
        return kRynNotOpen;
    Message("Close: %s\n", m_typeName);
    m_open = 0;
    m_text.clear();
    m_text.shrink_to_fit();
    m_entries.clear();
    return kRynOk;
}
