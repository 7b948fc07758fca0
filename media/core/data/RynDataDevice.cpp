// Device request and state: a table of 32- and 64-bit fields.
#include "media/core/data/RynDataDevice.h"

#include "media/core/ZAVVideoFormat.h"

#include <atomic>
#include <iterator>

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

// A device keeps its settings in one of these and reads them on its transfer
// thread while the engine or a status poll sets or reads them on another:
// each field is read and written whole, without a lock.
struct RynDataDevice::Payload {
    std::atomic<int64_t> values[22] = {};   // by key; 32-bit keys hold their narrowed value

    int64_t Get(int key) const { return values[key].load(std::memory_order_relaxed); }
    void Put(int key, int64_t value) { values[key].store(value, std::memory_order_relaxed); }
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
    m_payload->Put(kBoardIndex, -1);
    m_payload->Put(kCaptions, 1);
    m_payload->Put(kRingDepth, 8);
}

int RynDataDevice::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    if (KindOf(key) == Kind::None)
        return kRynNotSupported;
    if (key == kPixelFormat || key == kVideoFormat) {
        const int64_t limit = key == kPixelFormat ? kMaxPixelFormat : kMaxVideoFormat;
        if (value < 0 || value > limit) {
            m_payload->Put(key, 0);
            return kRynOutOfRange;
        }
    }
    switch (KindOf(key)) {
    case Kind::Signed32: m_payload->Put(key, static_cast<int32_t>(value)); break;
    case Kind::Unsigned32: m_payload->Put(key, static_cast<uint32_t>(value)); break;
    case Kind::Flag: m_payload->Put(key, value != 0); break;
    default: m_payload->Put(key, value); break;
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
    *value = m_payload->Get(key);
    return kRynOk;
}

void RynDataDevice::GetVideoFormatTimeBase(ZAVTimeBase* out)
{
    if (!out)
        return;
    int64_t index = m_payload->Get(kVideoFormat);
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
        for (int key = 0; key < int(std::size(from->m_payload->values)); ++key)
            to->m_payload->Put(key, from->m_payload->Get(key));
    return kRynOk;
}
