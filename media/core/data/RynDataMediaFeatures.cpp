// Parser features: five row lists addressed by key and row, their copies,
// and the process-wide parser registry they are merged into.
#include "media/core/data/RynDataMediaFeatures.h"

namespace {

// Holds five growing row lists and reaches their cells by key and row number. ListOf maps a key to
// its list and IsNumberKey separates number cells from text cells; together they decide which call
// may touch a key. Setters check key and row, grow the list through PrepareIndex and then write;
// row getters go through CheckIndex and do not grow anything. CopyKeys exchanges single cells
// through the typed calls, Copy replaces all the lists at once, and MergeIntoRegistry appends an
// object's lists to the one object behind ParserRegistry.
enum class List { None, Extensions, Toolkits, Video, Audio, Texts };

List ListOf(int key)
{
    if (key >= 1 && key <= 5)
        return List::Extensions;
    if (key == 7 || key == 8)
        return List::Toolkits;
    if (key >= 10 && key <= 13)
        return List::Video;
    if (key >= 15 && key <= 18)
        return List::Audio;
    if (key == 20)
        return List::Texts;
    // Key 0 and the count keys 6, 9, 14, 19 and 21 end here, which is why the row setters refuse
    // them.
    return List::None;
}

// Has to name exactly the list keys for which TextField has no case, because SetTypePathN relies
// on that to get a field that is not null.
bool IsNumberKey(int key)
{
    return key == 4 || key == 12 || key == 17;
}

// Rows that are skipped over get default contents: setting row 5 of an empty list makes six rows.
// A list that is already long enough is left alone, so this never shrinks one.
template <class T>
void Grow(std::vector<T>& list, unsigned row)
{
    if (list.size() <= row)
        list.resize(row + 1);
}

template <class T>
void AppendAll(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

RynDataMediaFeatures::RynDataMediaFeatures() : m_payload(nullptr)
{
    // Init deletes the old payload, hence the null start above. It is virtual, but a call from the
    // constructor runs this class's version.
    Init();
}

RynDataMediaFeatures::~RynDataMediaFeatures()
{
    delete m_payload;
}

void RynDataMediaFeatures::Init()
{
    SetName("RynDataMediaFeatures");
    delete m_payload;
    m_payload = new Payload;
}

int RynDataMediaFeatures::PrepareIndex(int key, unsigned row)
{
    // Row 1023 is the last one accepted. Testing the cap first also bounds the resize in Grow.
    if (row >= kMaxRows)
        return kRynOutOfRange;
    Payload& p = *m_payload;
    switch (ListOf(key)) {
    case List::Extensions: Grow(p.extensions, row); return kRynOk;
    case List::Toolkits: Grow(p.toolkits, row); return kRynOk;
    case List::Video: Grow(p.videoCodes, row); return kRynOk;
    case List::Audio: Grow(p.audioCodes, row); return kRynOk;
    case List::Texts: Grow(p.texts, row); return kRynOk;
    default: return kRynOutOfRange;
    }
}

int RynDataMediaFeatures::CheckIndex(int key, unsigned row)
{
    const Payload& p = *m_payload;
    size_t length = 0;
    switch (ListOf(key)) {
    case List::Extensions: length = p.extensions.size(); break;
    case List::Toolkits: length = p.toolkits.size(); break;
    case List::Video: length = p.videoCodes.size(); break;
    case List::Audio: length = p.audioCodes.size(); break;
    case List::Texts: length = p.texts.size(); break;
    default:
        // These count keys pass for row 0 although they have no rows; the row getters then refuse
        // them by type with kRynNotSupported.
        if (key == kExtCount || key == kToolkitCount || key == kAudioCount)
            return row == 0 ? kRynOk : kRynOutOfRange;
        return kRynOutOfRange;
    }
    return row < length ? kRynOk : kRynOutOfRange;
}

// The text field of an existing row, or null for a key that is not a text.
RynPath* RynDataMediaFeatures::TextField(int key, unsigned row)
{
    // The row is used unchecked, so callers run PrepareIndex or CheckIndex first. The returned
    // pointer holds only until the list next grows, since a resize may move the rows.
    Payload& p = *m_payload;
    switch (key) {
    case kExtParser: return &p.extensions[row].parser;
    case kExtension: return &p.extensions[row].extension;
    case kExtDescription: return &p.extensions[row].description;
    case kExtSideAudio: return &p.extensions[row].sideAudio;
    case kToolkitParser: return &p.toolkits[row].parser;
    case kToolkit: return &p.toolkits[row].toolkit;
    case kVideoParser: return &p.videoCodes[row].parser;
    case kVideoExtension: return &p.videoCodes[row].extension;
    case kVideoCodeName: return &p.videoCodes[row].name;
    case kAudioParser: return &p.audioCodes[row].parser;
    case kAudioExtension: return &p.audioCodes[row].extension;
    case kAudioCodeName: return &p.audioCodes[row].name;
    case kText: return &p.texts[row];
    default: return nullptr;
    }
}

int RynDataMediaFeatures::SetType64(int key, int64_t value)
{
    // Row 0 is tried first and is created if the list is empty. A refusal is not passed on as it
    // is: key 6 fails here with kRynOutOfRange, but the caller gets kRynNotSupported.
    if (SetType64N(key, value, 0) == 0)
        return kRynOk;
    return key == kTimeStamp ? RynData::SetType64(key, value) : kRynNotSupported;
}

int RynDataMediaFeatures::SetType64N(int key, int64_t value, unsigned row)
{
    // A key without a list (or a row past the cap) is refused as the row
    // check refuses it; a list key of the wrong type is refused before the
    // list grows, so a refused set changes nothing.
    if (row >= kMaxRows || ListOf(key) == List::None)
        return kRynOutOfRange;
    if (!IsNumberKey(key))
        return kRynNotSupported;
    // PrepareIndex is virtual and an override may refuse by its own rules, so its status counts
    // even though key and row passed above.
    const int status = PrepareIndex(key, row);
    if (status != 0)
        return status;
    Payload& p = *m_payload;
    const uint32_t low = static_cast<uint32_t>(value);
    // Only keys 4, 12 and 17 get this far, so the last branch is kAudioCode.
    if (key == kExtFlags)
        p.extensions[row].flags = static_cast<int32_t>(low);
    else if (key == kVideoCode)
        p.videoCodes[row].code = low;
    else
        p.audioCodes[row].code = low;
    return kRynOk;
}

int RynDataMediaFeatures::SetTypePathN(int key, const RynPath* value, unsigned row)
{
    if (row >= kMaxRows || ListOf(key) == List::None)
        return kRynOutOfRange;
    if (IsNumberKey(key) || !value)
        return kRynNotSupported;
    const int status = PrepareIndex(key, row);
    if (status != 0)
        return status;
    // Looked up after the growth, because a resize may move the rows. It is not null, as number
    // keys were turned away above.
    RynPath* field = TextField(key, row);
    if (field != value)
        *field = *value;
    return kRynOk;
}

int RynDataMediaFeatures::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kExtCount: *value = static_cast<int64_t>(p.extensions.size()); return kRynOk;
    case kToolkitCount: *value = static_cast<int64_t>(p.toolkits.size()); return kRynOk;
    case kVideoCount: *value = static_cast<int64_t>(p.videoCodes.size()); return kRynOk;
    case kAudioCount: *value = static_cast<int64_t>(p.audioCodes.size()); return kRynOk;
    case kTextCount: *value = static_cast<int64_t>(p.texts.size()); return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataMediaFeatures::QueryType64N(int key, int64_t* value, unsigned row)
{
    // The row is checked before the output pointer, so a missing row answers kRynOutOfRange even
    // when value is null.
    const int status = CheckIndex(key, row);
    if (status != 0)
        return status;
    if (!value || !IsNumberKey(key))
        return kRynNotSupported;
    const Payload& p = *m_payload;
    if (key == kExtFlags)
        *value = p.extensions[row].flags;
    else if (key == kVideoCode)
        *value = p.videoCodes[row].code;
    else
        *value = p.audioCodes[row].code;
    return kRynOk;
}

int RynDataMediaFeatures::QueryTypePathN(int key, RynPath* value, unsigned row)
{
    const int status = CheckIndex(key, row);
    if (status != 0)
        return status;
    if (!value || ListOf(key) == List::None)
        return kRynNotSupported;
    RynPath* field = TextField(key, row);
    // Number keys pass the row check but have no text field, so they are refused here.
    if (!field)
        return kRynNotSupported;
    if (field != value)
        *value = *field;
    return kRynOk;
}

int RynDataMediaFeatures::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return kRynNotSupported;
    // Row by row through the typed operations, so any two objects that speak
    // these keys can exchange them; target rows past the source's stay.
    struct ListKeys {
        int countKey;
        std::vector<int> keys;
    };
    // Each entry pairs a count key with the cell keys of its list. A key added to a list must be
    // added here too, or CopyKeys leaves it out.
    static const ListKeys kLists[] = {
        {6, {1, 2, 3, 4, 5}}, {9, {7, 8}}, {14, {10, 11, 12, 13}}, {19, {15, 16, 17, 18}}, {21, {20}},
    };
    for (const ListKeys& list : kLists) {
        // With 2 rows in the source and 5 in the target, rows 0 and 1 are overwritten and rows 2
        // to 4 stay.
        const int64_t rows = source->Get64(list.countKey);
        for (int64_t row = 0; row < rows; ++row) {
            const unsigned r = static_cast<unsigned>(row);
            for (int key : list.keys) {
                if (IsNumberKey(key)) {
                    int64_t v = 0;
                    // A cell the source refuses is skipped and the target's answer is dropped, so
                    // the final status does not tell whether every cell arrived.
                    if (source->QueryType64N(key, &v, r) == 0)
                        target->SetType64N(key, v, r);
                } else {
                    RynPath text;
                    if (source->QueryTypePathN(key, &text, r) == 0)
                        target->SetTypePathN(key, &text, r);
                }
            }
        }
    }
    return RynData::CopyKeys(source, target);
}

int RynDataMediaFeatures::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataMediaFeatures*>(source);
    auto* to = dynamic_cast<RynDataMediaFeatures*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Has to come before Init, which for a self-copy would delete the very rows that are to be
    // copied.
    if (from == to)
        return kRynOk;
    to->Init();
    *to->m_payload = *from->m_payload;
    return kRynOk;
}

void RynDataMediaFeatures::AppendLists(const RynDataMediaFeatures& other)
{
    // The kMaxRows cap guards row sets and is not applied here. CheckIndex compares with the real
    // length, so rows beyond the cap can still be read.
    Payload& p = *m_payload;
    const Payload& o = *other.m_payload;
    AppendAll(p.extensions, o.extensions);
    AppendAll(p.toolkits, o.toolkits);
    AppendAll(p.audioCodes, o.audioCodes);
    AppendAll(p.videoCodes, o.videoCodes);
    AppendAll(p.texts, o.texts);
}

RynDataMediaFeatures& ParserRegistry()
{
    // Built on the first call, so a static initialiser in another unit gets a finished object
    // whatever the initialisation order.
    static RynDataMediaFeatures registry;
    return registry;
}

namespace {
// Makes the registry before main runs, as the framework's other
// process-wide objects are, so it outlives every static user made later.
RynDataMediaFeatures& g_registryAtStart = ParserRegistry();
} // namespace

void MergeIntoRegistry(const RynDataMediaFeatures& features)
{
    RynDataMediaFeatures& registry = ParserRegistry();
    // Merging the registry into itself would insert a vector's own range into that vector, which
    // std::vector::insert does not allow.
    if (&registry == &features)
        return;
    registry.AppendLists(features);
}
