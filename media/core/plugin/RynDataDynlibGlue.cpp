// Typed property access forwarded to a plug-in's exported data entries.
#include "media/core/plugin/RynDataDynlibGlue.h"

#include "media/core/plugin/DynlibPlugin.h"
#include "media/core/plugin/DynlibPluginApi.h"
#include "media/core/data/RynMetadata.h"

#include <cstring>

namespace {

// Size of each text buffer below. The setters fill such a buffer and the queries lend one to the
// plug-in, so a text has at most 4,095 bytes and its terminator.
const int kTextSize = kZavPluginTextSize;

// The set entries carry a 64-bit number as two 32-bit halves. 4,294,967,301 (2^32 + 5) goes out as
// low 5 and high 1; -2 goes out as low 0xFFFFFFFE and high 0xFFFFFFFF.
uint32_t Low(int64_t v)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(v));
}

uint32_t High(int64_t v)
{
    // Made unsigned before the shift, because shifting a negative signed number right was left to
    // the implementation before C++20.
    return static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
}

} // namespace

// Both the plug-in and the handle are borrowed. The plug-in is used without a null test and must
// outlive this object, and destroying this object does not finalize the handle: whoever created
// the data object does that.
RynDataDynlibGlue::RynDataDynlibGlue(DynlibPlugin* plugin, int handle, const char* typeName)
    : m_plugin(plugin), m_handle(handle)
{
    SetName(typeName ? typeName : "RynDataDynlibGlue");
}

RynDataDynlibGlue::~RynDataDynlibGlue() = default;

int RynDataDynlibGlue::SetType64(int key, int64_t value)
{
    // The pattern of the typed calls: the entry is looked up by index and cast to its signature,
    // so index and function type must belong together. An entry that is not exported answers
    // kRynNotSupported, otherwise the plug-in's own status is passed on.
    auto fn = m_plugin->Get<ZAVDataSetType64Fn>(DynlibPlugin::kDataSetType64);
    return fn ? fn(m_handle, key, Low(value), High(value)) : kRynNotSupported;
}

int RynDataDynlibGlue::SetTypePath(int key, const RynPath* value)
{
    auto fn = m_plugin->Get<ZAVDataSetTypePathFn>(DynlibPlugin::kDataSetTypePath);
    if (!fn)
        return kRynNotSupported;
    // Zero-filled, so a null value reaches the plug-in as an empty string and not as a null
    // pointer.
    char text[kTextSize] = {};
    if (value)
        value->GetNarrow(text, sizeof text);
    return fn(m_handle, key, text);
}

int RynDataDynlibGlue::SetTypeRect(int key, RynRect value)
{
    auto fn = m_plugin->Get<ZAVDataSetTypeRectFn>(DynlibPlugin::kDataSetTypeRect);
    return fn ? fn(m_handle, key, value.left, value.top, value.right, value.bottom) : kRynNotSupported;
}

int RynDataDynlibGlue::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    auto fn = m_plugin->Get<ZAVDataSetTypeTimeBaseFn>(DynlibPlugin::kDataSetTypeTimeBase);
    if (!fn)
        return kRynNotSupported;
    // Scale and duration are split separately, each low half first: a scale of 30000 with a
    // duration of 1001 is sent as 30000, 0, 1001, 0.
    const int64_t scale = value.GetFrameTimeScale();
    const int64_t duration = value.GetFrameDuration();
    return fn(m_handle, key, Low(scale), High(scale), Low(duration), High(duration));
}

int RynDataDynlibGlue::SetTypeAudioBase(int key, ZAVAudioBase value)
{
    auto fn = m_plugin->Get<ZAVDataSetTypeAudioBaseFn>(DynlibPlugin::kDataSetTypeAudioBase);
    if (!fn)
        return kRynNotSupported;
    return fn(m_handle, key, value.GetSampleRate(), value.GetBytesPerSample(), value.GetChannels(),
              value.GetBigEndian(), value.GetFloat(), value.GetInterleaved());
}

int RynDataDynlibGlue::SetTypeColor(int key, RynColor value)
{
    auto fn = m_plugin->Get<ZAVDataSetTypeColorFn>(DynlibPlugin::kDataSetTypeColor);
    if (!fn)
        return kRynNotSupported;
    // Plug-ins see colours in one space only, the first of the table.
    double c[4] = {0, 0, 0, 0};
    value.ConvertTo(c, 0);
    return fn(m_handle, key, c[0], c[1], c[2], c[3], 0);
}

// The plug-in interface has no entries for these six accesses, so they are refused without a call
// and leave any output untouched. Indexed numbers and paths can therefore be read from a plug-in
// object through this class, but not set.
int RynDataDynlibGlue::SetTypePathN(int, const RynPath*, unsigned) { return kRynNotSupported; }
int RynDataDynlibGlue::SetTypeFloatN(int, float, unsigned) { return kRynNotSupported; }
int RynDataDynlibGlue::SetType64N(int, int64_t, unsigned) { return kRynNotSupported; }
int RynDataDynlibGlue::SetTypeFloat(int, float) { return kRynNotSupported; }
int RynDataDynlibGlue::QueryTypeFloatN(int, float*, unsigned) { return kRynNotSupported; }
int RynDataDynlibGlue::QueryTypeDouble(int, double*) { return kRynNotSupported; }

int RynDataDynlibGlue::QueryType64(int key, int64_t* value)
{
    auto fn = m_plugin->Get<ZAVDataQueryType64Fn>(DynlibPlugin::kDataQueryType64);
    if (!fn)
        return kRynNotSupported;
    // Seeded with the caller's value because the local is copied back whatever the status: an
    // entry that refuses the key without writing leaves the caller's number as it was. A null
    // value still makes the call and only drops the result.
    int64_t v = value ? *value : 0;
    int status = fn(m_handle, key, &v);
    if (value)
        *value = v;
    return status;
}

int RynDataDynlibGlue::QueryType64N(int key, int64_t* value, unsigned index)
{
    auto fn = m_plugin->Get<ZAVDataQueryType64NFn>(DynlibPlugin::kDataQueryType64N);
    if (!fn)
        return kRynNotSupported;
    int64_t v = value ? *value : 0;
    // The index is cast because the interface declares it as a signed int.
    int status = fn(m_handle, key, &v, static_cast<int>(index));
    if (value)
        *value = v;
    return status;
}

int RynDataDynlibGlue::QueryTypePath(int key, RynPath* value)
{
    auto fn = m_plugin->Get<ZAVDataQueryTypePathFn>(DynlibPlugin::kDataQueryTypePath);
    if (!fn)
        return kRynNotSupported;
    char text[kTextSize] = {};
    int status = fn(m_handle, key, text, sizeof text);
    text[kTextSize - 1] = '\0';   // a plug-in that filled the buffer is cut, not overrun
    if (value)
        value->SetNarrow(text);
    return status;
}

int RynDataDynlibGlue::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    auto fn = m_plugin->Get<ZAVDataQueryTypePathNFn>(DynlibPlugin::kDataQueryTypePathN);
    if (!fn)
        return kRynNotSupported;
    char text[kTextSize] = {};
    int status = fn(m_handle, key, text, sizeof text, static_cast<int>(index));
    // Terminated here too, since SetNarrow is given no length and the plug-in may have used all
    // 4,096 bytes.
    text[kTextSize - 1] = '\0';
    if (value)
        value->SetNarrow(text);
    return status;
}

int RynDataDynlibGlue::QueryTypeRect(int key, RynRect* value)
{
    auto fn = m_plugin->Get<ZAVDataQueryTypeRectFn>(DynlibPlugin::kDataQueryTypeRect);
    if (!fn)
        return kRynNotSupported;
    // The entry gets the addresses of four plain ints, so no C++ type crosses the C interface.
    // They start from the caller's rectangle for the same reason as in QueryType64.
    int l = 0, t = 0, r = 0, b = 0;
    if (value) {
        l = value->left;
        t = value->top;
        r = value->right;
        b = value->bottom;
    }
    int status = fn(m_handle, key, &l, &t, &r, &b);
    if (value)
        value->Set(l, t, r, b);   // keeps the rectangle ordered
    return status;
}

int RynDataDynlibGlue::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    auto fn = m_plugin->Get<ZAVDataQueryTypeTimeBaseFn>(DynlibPlugin::kDataQueryTypeTimeBase);
    if (!fn)
        return kRynNotSupported;
    // Plain ints, because the query entry takes int pointers, unlike the set entry with its 32-bit
    // halves. Both are seeded from the caller's time base and written back in one SetFrameTime
    // call.
    int scale = 0, duration = 0;
    if (value) {
        scale = static_cast<int>(value->GetFrameTimeScale());
        duration = static_cast<int>(value->GetFrameDuration());
    }
    int status = fn(m_handle, key, &scale, &duration);
    if (value)
        value->SetFrameTime(scale, duration);
    return status;
}

int RynDataDynlibGlue::QueryTypeAudioBase(int key, ZAVAudioBase* value)
{
    auto fn = m_plugin->Get<ZAVDataQueryTypeAudioBaseFn>(DynlibPlugin::kDataQueryTypeAudioBase);
    if (!fn)
        return kRynNotSupported;
    // The slots follow the parameter order of the entry: rate, bytes per sample, channels,
    // big-endian, float, interleaved. Seeding, call and write-back must all keep that order, as
    // the compiler cannot tell one int from another.
    int v[6] = {0, 0, 0, 0, 0, 0};
    if (value) {
        v[0] = value->GetSampleRate();
        v[1] = value->GetBytesPerSample();
        v[2] = value->GetChannels();
        v[3] = value->GetBigEndian();
        v[4] = value->GetFloat();
        v[5] = value->GetInterleaved();
    }
    int status = fn(m_handle, key, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    if (value) {
        value->SetSampleRate(v[0]);
        value->SetBytesPerSample(v[1]);
        // A plug-in may report more channels than the framework's type allows, so the count is cut
        // to kMaxChannels; smaller numbers pass unchanged. For the three flags below any non-zero
        // number counts as true.
        value->SetChannels(v[2] > ZAVAudioBase::kMaxChannels ? ZAVAudioBase::kMaxChannels : v[2]);
        value->SetBigEndian(v[3] != 0);
        value->SetFloat(v[4] != 0);
        value->SetInterleaved(v[5] != 0);
    }
    return status;
}

int RynDataDynlibGlue::QueryTypeColor(int key, RynColor* value)
{
    auto fn = m_plugin->Get<ZAVDataQueryTypeColorFn>(DynlibPlugin::kDataQueryTypeColor);
    if (!fn)
        return kRynNotSupported;
    double c[4] = {0, 0, 0, 0};
    // Unlike SetTypeColor, which sends space 0, a query lets the plug-in choose the space.
    // Components and space are written back together, so the numbers are never paired with the
    // caller's former space.
    int space = 0;
    if (value) {
        for (int i = 0; i < 4; ++i)
            c[i] = value->GetComponent(i);
        space = value->GetSpace();
    }
    int status = fn(m_handle, key, &c[0], &c[1], &c[2], &c[3], &space);
    if (value)
        value->SetValues(c[0], c[1], c[2], c[3], space);
    return status;
}

int RynDataDynlibGlue::SetTypeMetadata(int key, const RynMetadata* value)
{
    auto fn = m_plugin->Get<ZAVDataSetTypeMetadataFn>(DynlibPlugin::kDataSetTypeMetadata);
    // Unlike the other setters, a missing entry or a null value counts as done: nothing is sent
    // and the answer is kRynOk.
    if (!fn || !value)
        return kRynOk;
    // Metadata crosses one field per call, with the loop index naming the field. The single
    // answers are not collected, so a refused field does not stop those after it.
    for (int i = 0; i < RynMetadata::kFieldCount; ++i) {
        char text[kTextSize] = {};
        value->GetField(text, sizeof text, i);
        fn(m_handle, key, i, text);
    }
    return kRynOk;
}

int RynDataDynlibGlue::QueryTypeMetadata(int key, RynMetadata* value)
{
    auto fn = m_plugin->Get<ZAVDataQueryTypeMetadataFn>(DynlibPlugin::kDataQueryTypeMetadata);
    if (!fn)
        return kRynNotSupported;
    // A refused field does not end the loop, and the last non-zero status becomes the answer. If
    // field 1 answers 3, field 2 answers 8 and the others 0, the result is 8 and only fields 1 and
    // 2 of the caller's object keep their old text.
    int result = 0;
    for (int i = 0; i < RynMetadata::kFieldCount; ++i) {
        char text[kTextSize] = {};
        const int status = fn(m_handle, key, i, text, sizeof text);
        text[kTextSize - 1] = '\0';
        if (status == 0) {
            if (value)
                value->SetField(text, i);
        } else {
            result = status;
        }
    }
    return result;
}
