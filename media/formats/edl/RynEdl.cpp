// The edit-list format module base: loading, name filling, header fields
// and the rate texts shared by the dialects.
#include "media/formats/edl/RynEdl.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/formats/edl/EdlText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Frames per second of the frame-rate identifiers 1 to 19.
const double kRates[19] = {14.985, 15, 17.98, 18, 18.98, 19, 23.976, 24, 25, 29.97,
                           30,     47.95, 48, 50, 59.94, 60, 100, 119.88, 120};
} // namespace

// Text fields are stored as RynPath values; the index picks the event.
void EdlSetText(RynDataEdl& edl, int key, const std::string& text, unsigned index)
{
    RynPath p(text.c_str());
    edl.SetTypePathN(key, &p, index);
}

// A field that is absent and one that cannot be converted both come back as empty text, so callers
// only need to test for empty.
std::string EdlGetText(RynDataEdl& edl, int key, unsigned index)
{
    RynPath p;
    if (edl.QueryTypePathN(key, &p, index) != 0)
        return std::string();
    // Four bytes for each unit of length and eight spare, so a length of 10 gives 48 bytes and an
    // empty path still has room for the closing zero.
    std::vector<char> buf(p.GetLength() * 4 + 8);
    if (!p.GetNarrow(buf.data(), static_cast<int>(buf.size())))
        return std::string();
    return std::string(buf.data());
}

int64_t EdlCount(RynDataEdl& edl, int key)
{
    int64_t n = 0;
    return edl.QueryType64(key, &n) == 0 ? n : 0;
}

void EdlAudioRateFromTextImpl(const char* text, ZAVAudioBase* audio)
{
    if (!text || !audio)
        return;
    int rate;
    if (!strcmp(text, "22kHz"))
        rate = 22050;
    else if (!strcmp(text, "24kHz"))
        rate = 24000;
    else if (!strcmp(text, "44kHz"))
        rate = 44100;
    else if (!strcmp(text, "48kHz"))
        rate = 48000;
    else {
        // Other texts are read as a leading number in kHz: "96kHz" gives 96000. The named cases
        // above are needed where the label is rounded, as "22kHz" would give 22000 here instead of
        // 22050. The bounds keep the cast within int, and text without a usable number sets 0.
        const double khz = atof(text) * 1000.0;
        rate = std::isfinite(khz) && khz > 0 && khz < 1e9 ? static_cast<int>(khz) : 0;
    }
    audio->SetSampleRate(rate);
}

void EdlTimeBaseFromTextImpl(const char* text, ZAVTimeBase* timeBase)
{
    if (!text || !timeBase)
        return;
    if (!strcmp(text, "24"))
        timeBase->SetFrameTime(24, 1);
    else if (!strcmp(text, "25"))
        timeBase->SetFrameTime(25, 1);
    else if (!strcmp(text, "29.97"))
        timeBase->SetFrameTime(30000, 1001);
    else {
        // Rates outside the exact cases become thousandths over 1000, so "12.5" is stored as
        // 12500/1000. "29.97" has its own case because 30000/1001 is not a whole number of
        // thousandths. Unusable text gives a numerator of 0.
        const double v = atof(text) * 1000.0;
        timeBase->SetFrameTime(std::isfinite(v) && v > 0 && v < 1e12 ? static_cast<int64_t>(v) : 0, 1000);
    }
}

RynEdl::RynEdl() : m_open(false), m_loaded(false) {}

RynEdl::~RynEdl() = default;

// Link 1 must be attached first. A file not marked for reading opens with nothing loaded, so
// m_loaded stays false and a later Read skips the parser. A second Open before Close is refused
// and keeps the loaded text.
int RynEdl::Open()
{
    Message("Open: %s\n", m_typeName);
    if (m_open)
        return kRynAlreadyOpen;
    RynLib* io = GetLib(1);
    if (!io)
        return kRynIoFailure;
    if (!m_file.GetBool(RynDataFile::kRead)) {
        m_open = true;
        return kRynOk;
    }
    // The size is asked for with a command object, and the I/O module puts its answer into the
    // kArgument field of that same object.
    RynDataControl size(RynDataControl::kCommand, RynDataControl::kSize);
    if (io->Set(&size) != 0)
        return kRynIoFailure;
    int64_t bytes = 0;
    size.QueryType64(RynDataControl::kArgument, &bytes);
    if (bytes <= 0)
        return kRynIoFailure;
    // Checked before the allocation, so a huge reported size never reaches assign; the limit is
    // 67108864 bytes.
    if (bytes > kMaxFileBytes)
        return kRynNoMemory;
    try {
        m_text.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return kRynNoMemory;
    }
    RynDataBuffer buffer;
    // The buffer carries the bare address of m_text as an integer, so the vector must not be
    // resized until the read has returned.
    buffer.SetType64(RynDataBuffer::kData, static_cast<int64_t>(reinterpret_cast<intptr_t>(m_text.data())));
    buffer.SetType64(RynDataBuffer::kSize, bytes);
    const int result = io->Read(&buffer);
    if (result != 0)
        return result;
    // A short read trims the text to what arrived: 600 of 1000 bytes leaves 600, and the parser
    // never sees the zero filling behind them. A missing or out-of-range count keeps the full
    // size.
    int64_t done = bytes;
    if (buffer.QueryType64(RynDataBuffer::kTransferred, &done) == 0 && done >= 0 && done < bytes)
        m_text.resize(static_cast<size_t>(done));
    m_loaded = true;
    m_open = true;
    return kRynOk;
}

// Link 1 must still be attached; without it the call fails and the open flags stay set. Held text
// goes back through the link only when the file is marked for writing, and a failed write is
// returned after the flags are cleared.
int RynEdl::Close()
{
    RynLib* io = GetLib(1);
    if (!io)
        return kRynIoFailure;
    int result = 0;
    if (m_file.GetBool(RynDataFile::kWrite) && !m_text.empty()) {
        RynDataBuffer buffer;
        buffer.SetType64(RynDataBuffer::kData, static_cast<int64_t>(reinterpret_cast<intptr_t>(m_text.data())));
        buffer.SetType64(RynDataBuffer::kSize, static_cast<int64_t>(m_text.size()));
        result = io->Write(&buffer);
    }
    m_loaded = false;
    m_open = false;
    Message("Close: %s\n", m_typeName);
    return result;
}

int RynEdl::Set(RynData* data)
{
    if (!data || !data->IsName("RynDataFile"))
        return kRynNotSupported;
    return m_file.Set(data);
}

int RynEdl::Query(RynData* data)
{
    if (!data || !data->IsName("RynDataEdlFeatures"))
        return kRynNotSupported;
    return m_features.Query(data);
}

int RynEdl::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataEdl"))
        return kRynNotSupported;
    // This answer stands when no text was loaded.
    int result = 3;
    if (ResetBeforeParse())
        m_edl.Init();
    if (m_loaded)
        result = ParseText(m_text.data(), m_text.size());
    // Dialects that do not reset get their names filled whatever the parse result; those that do
    // reset only after a result of 0.
    if (!ResetBeforeParse() || result == 0)
        FillMissingNames(&m_edl);
    // The list is handed over on failure too, so the caller has to go by the result.
    data->Set(&m_edl);
    return result;
}

int RynEdl::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataEdl"))
        return RynLib::Write(data);
    m_edl.Set(data);
    if (m_loaded)
        return kRynNotSupported;
    char* out = nullptr;
    size_t length = 0;
    return FormatText(nullptr, &out, &length);
}

// Each row is an extension, its description and its own index in kValue3; the first failing step
// ends the call and its code is returned.
int RynEdl::AddExtension(const char* ext, const char* description, unsigned index)
{
    RynPath e(ext ? ext : ""), d(description ? description : "");
    int r = m_features.SetTypePathN(RynDataEdlFeatures::kExtension, &e, index);
    if (r == 0)
        r = m_features.SetTypePathN(RynDataEdlFeatures::kDescription, &d, index);
    if (r == 0)
        r = m_features.SetType64N(RynDataEdlFeatures::kValue3, index, index);
    return r;
}

void RynEdl::FillMissingNames(RynDataEdl* edl)
{
    if (!edl)
        return;
    const int64_t count = EdlCount(*edl, RynDataEdl::kEvents);
    for (int64_t i = 0; i < count; ++i) {
        const unsigned n = static_cast<unsigned>(i);
        std::string name = EdlGetText(*edl, RynDataEdl::kClipName, n);
        // Fallbacks run from scene and take, to the event number, to the event's index. Scene "12
        // A" with take "3" gives "12_A_3"; if either of the two is blank, neither is used.
        if (name.empty()) {
            std::string scene = EdlText::Trim(EdlGetText(*edl, RynDataEdl::kScene, n));
            std::string take = EdlText::Trim(EdlGetText(*edl, RynDataEdl::kTake, n));
            for (char& c : scene)
                if (c == ' ')
                    c = '_';
            for (char& c : take)
                if (c == ' ')
                    c = '_';
            if (!scene.empty() && !take.empty())
                name = scene + "_" + take;
            else {
                name = EdlGetText(*edl, RynDataEdl::kEventNumber, n);
                if (name.empty())
                    name = std::to_string(i);
            }
        }
        // Clip names become capture file names: keep them inside their folder.
        EdlSetText(*edl, RynDataEdl::kClipName, EdlText::SafeClipName(name), n);
        // An event needs a source start and either a source end or a duration. A list that gives
        // start and duration alone is therefore complete.
        const std::string start = EdlGetText(*edl, RynDataEdl::kSourceIn, n);
        if (start.empty() ||
            (EdlGetText(*edl, RynDataEdl::kSourceOut, n).empty() && EdlGetText(*edl, RynDataEdl::kDuration, n).empty()))
            edl->SetType64N(RynDataEdl::kIncomplete, 1, n);
    }
}

int RynEdl::AddHeaderField(const std::string& name, const std::string& value)
{
    if (EdlText::IsBlank(name) || EdlText::IsBlank(value))
        return 0;
    // The next free index is taken once, before the name is stored, so that name and value land in
    // the same pair. Blank names or values were skipped above and count as success.
    const unsigned index = static_cast<unsigned>(EdlCount(m_edl, RynDataEdl::kPairs));
    RynPath n(name.c_str()), v(value.c_str());
    int r = m_edl.SetTypePathN(RynDataEdl::kPairName, &n, index);
    if (r == 0)
        r = m_edl.SetTypePathN(RynDataEdl::kPairValue, &v, index);
    return r;
}

int RynEdl::AddHeaderFieldText(const char* name, const char* value)
{
    if (!name || !value)
        return 0;
    return AddHeaderField(name, value);
}

int RynEdl::RateIndexFromText(const char* text)
{
    if (!text)
        return 0;
    const double v = atof(text);
    if (!std::isfinite(v))
        return 0;
    for (int i = 0; i < 19; ++i)
        if (std::fabs(v - kRates[i]) < 1e-6)
            return i + 1;
    // The identifier is the table position plus one. "23.98" differs from 23.976 by 0.004 and
    // gives 7, while "59.9" is nearer to 59.94 than to 60 and gives 15. The starting difference of
    // 0.1 is also the limit, so "40" finds nothing and gives 0.
    int best = 0;
    double bestDiff = 0.1;
    for (int i = 0; i < 19; ++i) {
        const double d = std::fabs(v - kRates[i]);
        if (d < bestDiff) {
            bestDiff = d;
            best = i + 1;
        }
    }
    return best;
}

// The base produces no text: the length is zeroed and the data pointer is left as the caller set
// it.
int RynEdl::FormatText(void*, char**, size_t* length)
{
    if (length)
        *length = 0;
    return 3;
}
