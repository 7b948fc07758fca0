// Serial callbacks of the deck protocols. Each transfer reads the serial
// link once and uses that one value for both the test and the call, so a
// Close that clears the link in the middle makes a call either reach the
// module or answer as if there were no link.
#include "media/processing/RynProtocolMorvane.h"

#include "media/core/RynDataBuffer.h"

namespace {

// Moves count bytes at data through the link's Read or Write; the count
// actually moved, never more than asked, or -1 on failure.
int64_t Transfer(RynLib* link, void* data, uint32_t count, bool writing)
{
    if (!link)
        return -1;
    RynDataBuffer buffer;
    buffer.SetType64(RynDataBuffer::kData, static_cast<int64_t>(reinterpret_cast<intptr_t>(data)));
    buffer.SetType64(RynDataBuffer::kSize, count);
    buffer.SetType64(RynDataBuffer::kTransferred, 0);
    const int result = writing ? link->Write(&buffer) : link->Read(&buffer);
    if (result != 0)
        return -1;
    const int64_t moved = buffer.GetTransferred();
    return moved < 0 ? 0 : (moved > count ? count : moved);
}

RynProtocolMorvane* ModuleOf(void* context)
{
    return static_cast<RynProtocolMorvane*>(context);
}

} // namespace

RynProtocolMorvane::RynProtocolMorvane()
{
    SetName("RynProtocolMorvane");
}

RynProtocolMorvane::~RynProtocolMorvane()
{
    RynProtocolMorvane::Close();
}

int32_t RynProtocolMorvane::SerialAttach(void* context)
{
    RynProtocolMorvane* module = ModuleOf(context);
    if (!module)
        return 0;
    // The library calls attach holding its port lock, while a thread inside
    // Read holds the module lock and waits for that port lock: asking
    // GetLib (which takes the module lock) here would deadlock. The link
    // Open resolved is used; only the first attach, inside Open on the
    // thread that holds the module lock already, looks link 1 up.
    RynLib* link = module->GetSerialLink();
    if (!link) {
        link = module->GetLib(1);
        module->SetSerialLink(link);
    }
    return link ? 1 : 0;
}

int32_t RynProtocolMorvane::SerialDetach(void*)
{
    return 1;
}

int32_t RynProtocolMorvane::SerialPurgeCallback(void* context, int32_t, int32_t)
{
    RynProtocolMorvane* module = ModuleOf(context);
    return module ? module->SerialPurge() : 0;
}

int32_t RynProtocolMorvane::SerialReadCallback(void* context, void* destination, uint32_t count, uint32_t* countRead)
{
    RynProtocolMorvane* module = ModuleOf(context);
    if (!module) {
        if (countRead)
            *countRead = 0;
        return 0;
    }
    return module->SerialRead(destination, count, countRead);
}

int32_t RynProtocolMorvane::SerialWriteCallback(void* context, const void* source, uint32_t count,
                                                uint32_t* countWritten)
{
    RynProtocolMorvane* module = ModuleOf(context);
    if (!module) {
        if (countWritten)
            *countWritten = 0;
        return 0;
    }
    return module->SerialWrite(source, count, countWritten);
}

int32_t RynProtocolMorvane::SerialPurge()
{
    uint8_t scratch[3];
    for (int i = 0; i < 3; ++i) {
        const int64_t moved = Transfer(GetSerialLink(), scratch, sizeof scratch, false);
        if (moved <= 0)
            break;
    }
    return 0;
}

int32_t RynProtocolMorvane::SerialRead(void* destination, uint32_t count, uint32_t* countRead)
{
    const int64_t moved = Transfer(GetSerialLink(), destination, count, false);
    if (countRead)
        *countRead = moved < 0 ? 0 : static_cast<uint32_t>(moved);
    return moved < 0 ? 0 : 1;
}

int32_t RynProtocolMorvane::SerialWrite(const void* source, uint32_t count, uint32_t* countWritten)
{
    // The count the link reports, not the count asked for: the library
    // sends the rest of a command only when it knows what is still unsent.
    const int64_t moved = Transfer(GetSerialLink(), const_cast<void*>(source), count, true);
    if (countWritten)
        *countWritten = moved < 0 ? 0 : static_cast<uint32_t>(moved);
    return moved < 0 ? 0 : 1;
}
