/*
 * Gives modules default operations, an indexed table of links and text output through link 0.
 * Message, Log and LogPerformance format their text on the stack and pass it to SendToSink, which
 * wraps it in a RynDataBuffer and calls the sink's Write; HexDump goes through Message. The table
 * is read and changed under m_lock. Links are plain pointers, so a module has to be detached
 * before it is destroyed if it may still be used through a link.
 */
#include "media/core/RynLib.h"

#include "base/common/ZAVTime.h"
#include "base/system/ZAVAutoLock.h"
#include "media/core/RynData.h"
#include "media/core/RynDataBuffer.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t kTextSize = 4096;   // texts and lines are cut to 4,095 characters
const unsigned kMaxLinks = 65536;  // far above any chain the framework builds

// Formats into a 4,096-byte buffer; a longer text is cut.
size_t FormatText(char* buffer, const char* format, va_list args)
{
    int n = vsnprintf(buffer, kTextSize, format, args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the uncut length: a 5,000-character text gives 5000 although 4,095 are
    // stored, so the stored text is measured instead.
    return strlen(buffer);
}

// The log fields are 32-bit values printed as signed numbers.
long AsLong32(uint64_t v)
{
    // Keeps the low 32 bits and reads them as signed, so 4294967295 prints as -1.
    return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(v)));
}

} // namespace

struct RynLib::LinkList {
    std::vector<LibPointer> entries;
    // Numbers the lines of Log and LogPerformance; plain Message text does not advance it.
    std::atomic<int32_t> counter{0};
};

RynLib::RynLib() : m_links(new LinkList)
{
    SetName("RynLib");
}

RynLib::~RynLib()
{
    delete m_links;   // forgets the links; the linked modules are untouched
}

// Open runs only after both Set calls return 0. When the second fails, the effect of the first is
// not undone.
int RynLib::SetTwoAndOpen(RynData* a, RynData* b)
{
    int status = Set(a);
    if (status != 0)
        return status;
    status = Set(b);
    if (status != 0)
        return status;
    return Open();
}

int RynLib::SetAndOpen(RynData* data)
{
    int status = Set(data);
    if (status != 0)
        return status;
    return Open();
}

int RynLib::Open()
{
    Message("Open: %s\n", m_typeName);
    return kRynOk;
}

int RynLib::Close()
{
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

int RynLib::Read(RynData*)
{
    return kRynNotSupported;
}

// Unpacks a frame by passing its items one at a time to the virtual Write, so an override receives
// each item itself and a frame inside a frame is unpacked in turn. Null items are skipped. The
// result is that of the last non-null item, or 3 when there is none.
int RynLib::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataFrame"))
        return kRynNotSupported;
    int result = 3;
    const unsigned count = data->GetCount();
    for (unsigned i = 0; i < count; ++i) {
        RynData* item = data->GetItem(i);
        if (item)
            result = Write(item);
    }
    return result;
}

int RynLib::Do(RynData*, RynData*)
{
    return kRynNotSupported;
}

int RynLib::LibSet(RynData* data) { return Set(data); }
int RynLib::LibQuery(RynData* data) { return Query(data); }
int RynLib::LibRead(RynData* data) { return Read(data); }
int RynLib::LibWrite(RynData* data) { return Write(data); }
int RynLib::LibDo(RynData* source, RynData* target) { return Do(source, target); }

int RynLib::AttachLib(RynLib* module, unsigned index)
{
    ZAVAutoLock guard(&m_lock);
    std::vector<LibPointer>& e = m_links->entries;
    if (index >= e.size()) {
        // A wrong index must not make the module allocate gigabytes.
        if (index >= kMaxLinks)
            return kRynOutOfRange;
        // Attaching at index 5 to an empty table creates six entries; 0 to 4 stay unlinked.
        e.resize(static_cast<size_t>(index) + 1);
    }
    e[index].lib = module;
    return kRynOk;
}

int RynLib::DetachLib(unsigned index)
{
    ZAVAutoLock guard(&m_lock);
    std::vector<LibPointer>& e = m_links->entries;
    if (index >= e.size())
        return kRynNotSupported;
    // The entry is emptied rather than erased, so the indexes of the other links do not shift.
    e[index].lib = nullptr;
    return kRynOk;
}

RynLib* RynLib::GetLib(unsigned index)
{
    ZAVAutoLock guard(&m_lock);
    const std::vector<LibPointer>& e = m_links->entries;
    return index < e.size() ? e[index].lib : nullptr;
}

RynLib* RynLib::FindLib(const char* text)
{
    ZAVAutoLock guard(&m_lock);
    const std::vector<LibPointer>& e = m_links->entries;
    // Starts at 1 so that the message sink is not returned as a match. The names are tested with
    // the lock held.
    for (size_t i = 1; i < e.size(); ++i) {
        if (e[i].lib && e[i].lib->HasNamePart(text))
            return e[i].lib;
    }
    return nullptr;
}

void RynLib::SendToSink(const char* text, size_t length)
{
    RynLib* sink = GetLib(0);
    if (!sink)
        return;
    // The buffer carries the address of the text, not a copy, so the text must stay alive until
    // Write returns.
    RynDataBuffer buffer;
    buffer.SetType64(RynDataBuffer::kData, static_cast<int64_t>(reinterpret_cast<intptr_t>(text)));
    buffer.SetType64(RynDataBuffer::kSize, static_cast<int64_t>(length));
    sink->Write(&buffer);
}

void RynLib::Message(const char* format, ...)
{
    if (!format || !GetLib(0))
        return;
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    size_t n = FormatText(text, format, args);
    va_end(args);
    SendToSink(text, n);
}

void RynLib::Log(const char* format, ...)
{
    if (!format || !GetLib(0))
        return;
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);

    char line[kTextSize];
    snprintf(line, sizeof line, "[%d] [%s] [ms:%ld] %s\n", m_links->counter.load(), m_typeName,
             AsLong32(ZAVTime::GetSystemTime()), text);
    SendToSink(line, strlen(line));
    m_links->counter.fetch_add(1);
}

void RynLib::LogPerformance(const char* label, int64_t microseconds, RynData* data)
{
    if (!label || !GetLib(0))
        return;
    char name[1024] = "";
    if (data)
        data->GetName(name, sizeof name);
    char line[kTextSize];
    snprintf(line, sizeof line, "[%d] [%s] [microsec:%ld] %s [%s]\n", m_links->counter.load(),
             m_typeName, AsLong32(static_cast<uint64_t>(microseconds)), label, name);
    SendToSink(line, strlen(line));
    m_links->counter.fetch_add(1);
}

void RynLib::HexDump(const uint8_t* bytes, int64_t length)
{
    if (!bytes || !GetLib(0))
        return;
    for (int64_t i = 0; i < length; ++i) {
        // Breaks the line before bytes 16, 32 and so on, which leaves no newline after the last
        // byte.
        if (i > 0 && i % 16 == 0)
            Message("\n");
        Message("%2x", bytes[i]);
    }
}
