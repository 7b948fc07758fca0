/*
 * Announces its close while the base class's links still exist.
 */
#include "media/core/RynIo.h"

RynIo::RynIo() = default;

RynIo::~RynIo()
{
    Message("Close: %s\n", m_typeName);
}

int RynIo::Write(RynData* data)
{
    return RynLib::Write(data);
}
