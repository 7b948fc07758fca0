// Metadata entry points of the stand-in CineForm libraries: a handle holds
// tagged values that can be added, attached, found and read in order.
#include "CineformCommon.h"

#include <cstring>
#include <new>

using cfstandin::Metadata;

CFHD_EXPORT int CFHD_OpenMetadata(void** handle)
{
    if (!handle)
        return cfstandin::kBadArgument;
    *handle = new (std::nothrow) Metadata;
    return *handle ? cfstandin::kOk : cfstandin::kCodecFailure;
}

CFHD_EXPORT int CFHD_CloseMetadata(void* handle)
{
    delete static_cast<Metadata*>(handle);
    return cfstandin::kOk;
}

// Samples are read as a whole by the decoder; nothing to initialise here
// beyond starting the read position again.
CFHD_EXPORT int CFHD_InitSampleMetadata(void* handle, int /*track*/, const void* sample, int size)
{
    auto* m = static_cast<Metadata*>(handle);
    if (!m || !sample || size <= 0)
        return cfstandin::kBadArgument;
    m->next = 0;
    return cfstandin::kOk;
}

// Takes no items from the sample. The arguments are checked and the read position goes back to the
// first item; values added earlier stay.
CFHD_EXPORT int CFHD_ReadMetadataFromSample(void* handle, const void* sample, int size)
{
    return CFHD_InitSampleMetadata(handle, 2, sample, size);
}

// Appends without looking for an equal tag: with two values under one tag, CFHD_ReadMetadata
// returns both in turn and CFHD_FindMetadata the first.
CFHD_EXPORT int CFHD_AddMetadata(void* handle, uint32_t tag, uint32_t type, int size, const void* data,
                                 int /*temporary*/)
{
    auto* m = static_cast<Metadata*>(handle);
    // A null pointer is accepted with size 0 and stores an item without bytes.
    if (!m || size < 0 || (size > 0 && !data))
        return cfstandin::kBadArgument;
    const auto* b = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller may release its data after the call.
    m->items.push_back({tag, type, std::vector<uint8_t>(b, b + size)});
    return cfstandin::kOk;
}

// Here data comes before size, the other way round from CFHD_AddMetadata.
CFHD_EXPORT int CFHD_SetActiveMetadata(void* /*codec*/, void* handle, uint32_t tag, uint32_t type, const void* data,
                                       int size)
{
    return CFHD_AddMetadata(handle, tag, type, size, data, 0);
}

CFHD_EXPORT int CFHD_ClearActiveMetadata(void* /*codec*/, void* handle)
{
    auto* m = static_cast<Metadata*>(handle);
    if (!m)
        return cfstandin::kBadArgument;
    m->items.clear();
    // Without this, a handle read to its third item, cleared and given one new item would report
    // kNotFound, as 3 is past the end.
    m->next = 0;
    return cfstandin::kOk;
}

CFHD_EXPORT int CFHD_AttachMetadata(void* codec, void* handle)
{
    return codec && handle ? cfstandin::kOk : cfstandin::kBadArgument;
}

// The data pointer stays owned by the handle and is valid until the items are cleared or the
// handle is closed. kNotFound marks the end of the list; an item added after that can still be
// read by the next call.
CFHD_EXPORT int CFHD_ReadMetadata(void* handle, uint32_t* tag, uint32_t* type, const void** data, int* size)
{
    auto* m = static_cast<Metadata*>(handle);
    if (!m || !tag || !type || !data || !size)
        return cfstandin::kBadArgument;
    if (m->next >= m->items.size())
        return cfstandin::kNotFound;
    const cfstandin::Item& it = m->items[m->next++];
    *tag = it.tag;
    *type = it.type;
    *data = it.bytes.data();
    *size = int(it.bytes.size());
    return cfstandin::kOk;
}

// Searches from the first item and leaves the read position of CFHD_ReadMetadata alone.
CFHD_EXPORT int CFHD_FindMetadata(void* handle, uint32_t tag, uint32_t* type, const void** data, int* size)
{
    auto* m = static_cast<Metadata*>(handle);
    if (!m || !type || !data || !size)
        return cfstandin::kBadArgument;
    for (const cfstandin::Item& it : m->items)
        if (it.tag == tag) {
            *type = it.type;
            *data = it.bytes.data();
            *size = int(it.bytes.size());
            return cfstandin::kOk;
        }
    return cfstandin::kNotFound;
}
