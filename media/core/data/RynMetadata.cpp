// The seven metadata texts, and the data-object getter that returns them
// (it lives here because RynData's header only names this type).
#include "media/core/data/RynMetadata.h"

#include "media/core/RynData.h"

#include <cstring>

namespace {

// Guards the fixed array of texts: the field methods check the index here first and answer false
// when it is out of range. Texts are held as strings, so a copied object shares nothing with its
// source.
bool ValidIndex(int index)
{
    return index >= 0 && index < RynMetadata::kFieldCount;
}

} // namespace

RynMetadata::RynMetadata() = default;

RynMetadata::RynMetadata(const RynMetadata& other)
{
    for (int i = 0; i < kFieldCount; ++i)
        m_fields[i] = other.m_fields[i];
}

RynMetadata& RynMetadata::operator=(const RynMetadata& other)
{
    if (this != &other) {
        for (int i = 0; i < kFieldCount; ++i)
            m_fields[i] = other.m_fields[i];
    }
    return *this;
}

RynMetadata::~RynMetadata() = default;

bool RynMetadata::SetField(const char* text, int index)
{
    if (!ValidIndex(index) || !text)
        return false;
    m_fields[index] = text;
    return true;
}

bool RynMetadata::GetField(char* buffer, int size, int index) const
{
    if (!ValidIndex(index) || !buffer || size < 1)
        return false;
    const std::string& text = m_fields[index];
    // Leaves room for the terminator: "abcdef" with size 4 gives "abc". With size 1 the result is
    // an empty text.
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

bool RynMetadata::HasField(int index) const
{
    return ValidIndex(index) && !m_fields[index].empty();
}

RynMetadata RynData::GetMetadata(int key)
{
    RynMetadata v;
    // The status stays in m_lastResult for the caller. On failure a fresh, empty object is
    // returned, so anything the query had partly filled in is dropped.
    m_lastResult = QueryTypeMetadata(key, &v);
    return m_lastResult == 0 ? v : RynMetadata();
}
