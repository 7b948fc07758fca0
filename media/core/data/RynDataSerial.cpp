// Serial-port request: two values.
#include "media/core/data/RynDataSerial.h"

// Holds two 64-bit values that are set and read by key and stored as given, without a range check.
// The time stamp key goes to the base class, and other keys answer kRynNotSupported.
RynDataSerial::RynDataSerial()
{
    // Init is virtual, but a call from this constructor runs this class's version even when a
    // derived object is being built.
    Init();
}

void RynDataSerial::Init()
{
    m_board = 0;
    m_value2 = 0;
    SetName("RynDataSerial");
}

int RynDataSerial::SetType64(int key, int64_t value)
{
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kBoardIndex: m_board = value; return kRynOk;
    case kBaudRate: m_value2 = value; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataSerial::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kBoardIndex: *value = m_board; return kRynOk;
    case kBaudRate: *value = m_value2; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataSerial::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataSerial*>(source);
    auto* to = dynamic_cast<RynDataSerial*>(target);
    if (!from || !to)
        return kRynNotSupported;
    if (from != to)
        *to = *from;
    return kRynOk;
}
