// Device request and state: a table of 32- and 64-bit fields.
#include "media/core/data/RynDataDevice.h"

#include "media/core/ZAVVideoFormat.h"

namespace {

// How each key is kept: width and whether it reads back sign-extended.
enum class Kind { None, Signed32, Unsigned32, Signed64, Flag };

Kind KindOf(int key)
{
    switch (key) {
    case 2: case 5: return Kind::Signed64;
    case 3: case 8: case 9: case 10: case 11: case 20: case 21: return Kind::Unsigned32;
    case 17: case 18: return Kind::Flag;
    default: return (key >= 1 && key <= 21) ? Kind::Signed32 : Kind::None;
    }
}

} // namespace

struct RynDataDevice::Payload {
    int64_t values[22] = {};   // by key; 32-bit keys hold their narrowed value
};

RynDataDevice::RynDataDevice() : m_payload(nullptr)
{
    Init();
}

RynDataDevice::~RynDataDevice()
{
    delete m_payload;
}

void RynDataDevice::Init()
{
    SetName("RynDataDevice");
    delete m_payload;
    m_payload = new Payload;
    m_payload->values[1] = -1;
    m_payload->values[18] = 1;
    m_payload->values[20] = 8;
}

int RynDataDevice::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    int64_t* field = nullptr;
    switch (KindOf(key)) {
    case Kind::None: return kRynNotSupported;
    default: field = &m_payload->values[key]; break;
    }
    if (key == kPixelFormat || key == kVideoFormat) {
        const int64_t limit = key == kPixelFormat ? kMaxPixelFormat : kMaxVideoFormat;
        if (value < 0 || value > limit) {
            *field = 0;
            return kRynOutOfRange;
        }
    }
    switch (KindOf(key)) {
    case Kind::Signed32: *field = static_cast<int32_t>(value); break;
    case Kind::Unsigned32: *field = static_cast<uint32_t>(value); break;
    case Kind::Flag: *field = value != 0; break;
    default: *field = value; break;
    }
    return kRynOk;
}

int RynDataDevice::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    if (key == kTimeStamp)
        return RynData::QueryType64(key, value);
    if (KindOf(key) == Kind::None)
        return kRynNotSupported;
    *value = m_payload->values[key];
    return kRynOk;
}

void RynDataDevice::GetVideoFormatTimeBase(ZAVTimeBase* out)
{
    if (!out)
        return;
    int64_t index = m_payload->values[7];
    if (index < 0 || index > kMaxVideoFormat)
        index = 0;
    *out = ZAVVideoFormat(static_cast<int>(index)).GetTimeBase();
}

int RynDataDevice::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataDevice*>(source);
    auto* to = dynamic_cast<RynDataDevice*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
