/*
 * Keeps a table of caption service descriptions together with a change flag and a cursor for
 * stepping through the active ones. Reset fills the table with defaults, SetServiceInfoBlock
 * replaces it as a whole, and the indexed setters edit single entries. Both whole-table operations
 * rewind the cursor and raise the flag; the indexed setters do neither, so a caller that wants an
 * edit flagged uses SetChanged. Indexed calls check the index first and report a bad one through
 * their return value.
 */
#include "captions/CVRDCaption708ServiceInfo.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
std::atomic<unsigned> sServiceInfoCount{0};
}

CVRDCaption708ServiceInfo::CVRDCaption708ServiceInfo() : mInstance(++sServiceInfoCount)
{
    // Clears the whole block first, so that bytes the defaults do not cover are zero as well.
    std::memset(&mBlock, 0, sizeof(mBlock));
    Reset();
}

bool CVRDCaption708ServiceInfo::Reset()
{
    mBlock.bChange = true;
    for (int i = 0; i < kServiceCount; ++i)
        InitServiceEntry(i);
    iterator = 0;
    SetName("Caption708ServiceInfo-" + std::to_string(mInstance));
    return true;
}

// Defaults make the service number equal to the index and leave the entry switched off. Only entry
// 0 starts with digitalCC false.
bool CVRDCaption708ServiceInfo::InitServiceEntry(int index)
{
    if (!ValidIndex(index))
        return false;
    ServiceInfoEntry& e = mBlock.entries[index];
    e.active = false;
    e.serviceNumber = index;
    std::memcpy(e.language, "eng", 3);
    e.digitalCC = index != 0;
    e.EasyReader = false;
    e.WideAspect = false;
    return true;
}

// A null block is accepted as nothing to do: the result is true and the table, cursor and flag
// stay unchanged.
bool CVRDCaption708ServiceInfo::SetServiceInfoBlock(const ServiceInfoBlock* block)
{
    if (!block)
        return true;
    // memcpy must not be given overlapping memory, and GetServiceInfoBlock lets a caller pass this
    // very block back.
    if (block != &mBlock)
        std::memcpy(&mBlock, block, sizeof(mBlock));
    const bool ok = CheckServiceInfoBlock(&mBlock);
    if (ok)
    {
        iterator = 0;
        // Overrides whatever flag value came with the copied block.
        mBlock.bChange = true;
    }
    return ok;
}

const ServiceInfoBlock* CVRDCaption708ServiceInfo::GetServiceInfoBlock() const
{
    return &mBlock;
}

// One accepted entry is enough for the whole block, and the search stops at the first.
bool CVRDCaption708ServiceInfo::CheckServiceInfoBlock(const ServiceInfoBlock* block) const
{
    if (!block)
        return false;
    for (int i = 0; i < kServiceCount; ++i)
        if (CheckServiceEntry(i, &block->entries[i]))
            return true;
    return false;
}

bool CVRDCaption708ServiceInfo::SetServiceEntry(int index, const ServiceInfoEntry* entry)
{
    if (!ValidIndex(index) || !entry)
        return false;
    // The entry may come from GetServiceEntry and so lie inside this table, which memmove permits.
    // Its serviceNumber is copied as it is and need not equal the index.
    std::memmove(&mBlock.entries[index], entry, sizeof(ServiceInfoEntry));
    return true;
}

// The pointer leads into the live table, so later edits show through it, and it must not outlive
// this object.
const ServiceInfoEntry* CVRDCaption708ServiceInfo::GetServiceEntry(int index) const
{
    return ValidIndex(index) ? &mBlock.entries[index] : nullptr;
}

bool CVRDCaption708ServiceInfo::CheckServiceEntry(int, const ServiceInfoEntry*) const
{
    return true;
}

// A negative start counts from entry 0, and a start past the end gives 0. Passing 1 leaves entry 0
// out of the count.
int CVRDCaption708ServiceInfo::CountActiveServices(int firstIndex) const
{
    if (firstIndex < 0)
        firstIndex = 0;
    int count = 0;
    for (int i = firstIndex; i < kServiceCount; ++i)
        if (mBlock.entries[i].active)
            ++count;
    return count;
}

bool CVRDCaption708ServiceInfo::ResetServiceIterator()
{
    iterator = 0;
    return true;
}

int CVRDCaption708ServiceInfo::GetServiceIterator() const
{
    return iterator;
}

// Moves the cursor to the next active entry and returns its index. With entries 0 and 2 active
// after a rewind, a call with true returns 0, then calls with false return 2 and -1. The -1 also
// rewinds the cursor, so a loop must stop there or it starts over. Beginning with false after a
// rewind would pass over entry 0.
int CVRDCaption708ServiceInfo::GetNextActiveService(bool includeCurrent)
{
    const int start = includeCurrent ? iterator : iterator + 1;
    // Happens when the cursor is on the last entry and the current one is excluded.
    if (start < 0 || start >= kServiceCount)
    {
        iterator = 0;
        return -1;
    }
    for (int i = start; i < kServiceCount; ++i)
        if (mBlock.entries[i].active)
        {
            iterator = i;
            return i;
        }
    iterator = 0;
    return -1;
}

bool CVRDCaption708ServiceInfo::SetServiceActive(int index, bool active)
{
    if (!ValidIndex(index))
        return false;
    mBlock.entries[index].active = active;
    return true;
}

bool CVRDCaption708ServiceInfo::GetServiceActive(int index) const
{
    return ValidIndex(index) && mBlock.entries[index].active;
}

// A bad index gives 0, which is also the default number of entry 0, so the result alone does not
// reveal an error.
int CVRDCaption708ServiceInfo::GetServiceNumber(int index) const
{
    return ValidIndex(index) ? mBlock.entries[index].serviceNumber : 0;
}

// Copies exactly three bytes and does not look for a terminator, so the source must have three
// readable bytes. "en" fits with its terminating zero as the third.
bool CVRDCaption708ServiceInfo::SetServiceLanguage(int index, const char* language)
{
    if (!ValidIndex(index) || !language)
        return false;
    std::memcpy(mBlock.entries[index].language, language, 3);
    return true;
}

// Writes three bytes and adds no terminator; a caller that wants a C string must supply a fourth
// byte itself.
bool CVRDCaption708ServiceInfo::GetServiceLanguage(int index, char* outLanguage) const
{
    if (!ValidIndex(index) || !outLanguage)
        return false;
    std::memcpy(outLanguage, mBlock.entries[index].language, 3);
    return true;
}

bool CVRDCaption708ServiceInfo::SetEasyReader(int index, bool on)
{
    if (!ValidIndex(index))
        return false;
    mBlock.entries[index].EasyReader = on;
    return true;
}

bool CVRDCaption708ServiceInfo::GetEasyReader(int index) const
{
    return ValidIndex(index) && mBlock.entries[index].EasyReader;
}

bool CVRDCaption708ServiceInfo::SetWideAspect(int index, bool on)
{
    if (!ValidIndex(index))
        return false;
    mBlock.entries[index].WideAspect = on;
    return true;
}

bool CVRDCaption708ServiceInfo::GetWideAspect(int index) const
{
    return ValidIndex(index) && mBlock.entries[index].WideAspect;
}

bool CVRDCaption708ServiceInfo::SetDigitalCC(int index, bool on)
{
    if (!ValidIndex(index))
        return false;
    mBlock.entries[index].digitalCC = on;
    return true;
}

bool CVRDCaption708ServiceInfo::GetDigitalCC(int index) const
{
    return ValidIndex(index) && mBlock.entries[index].digitalCC;
}

bool CVRDCaption708ServiceInfo::SetChanged(bool changed)
{
    mBlock.bChange = changed;
    return true;
}

bool CVRDCaption708ServiceInfo::GetChanged() const
{
    return mBlock.bChange;
}

std::ostream& CVRDCaption708ServiceInfo::Print(std::ostream& stream) const
{
    stream << "      bChange: " << (mBlock.bChange ? "true" : "false") << "\n";
    stream << "      Services:" << "\n";
    for (int i = 0; i < kServiceCount; ++i)
    {
        const ServiceInfoEntry& e = mBlock.entries[i];
        char number[16];
        std::snprintf(number, sizeof(number), "%02d", int(e.serviceNumber));
        stream << "         " << number;
        if (!e.active)
        {
            stream << ": off\n";
            continue;
        }
        stream << ": active  '";
        // A zero byte, as left by a two-letter code, is printed as a space to keep the quoted text
        // at full width.
        for (char c : e.language)
            stream << (c == 0 ? ' ' : c);
        // Flags that are off print as empty text, but the spaces between them remain.
        stream << "'  " << (e.digitalCC ? "digitalCC" : "") << " " << (e.EasyReader ? "EasyReader" : "") << " "
               << (e.WideAspect ? "WideAspect" : "") << "\n";
    }
    return stream;
}
