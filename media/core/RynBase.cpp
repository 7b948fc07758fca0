/*
 * Keeps an object's type name in a fixed buffer and compares it by exact, case-sensitive text. The
 * name starts empty, so a derived constructor must call SetName before name tests can recognise
 * the object. Query and Set refuse until a subclass overrides them.
 */
#include "media/core/RynBase.h"

#include <cstring>

RynBase::RynBase() : m_constructed(1), m_performance(0)
{
    m_typeName[0] = '\0';
}

RynBase::~RynBase() = default;

void RynBase::SetName(const char* name)
{
    if (!name) {
        m_typeName[0] = '\0';
        return;
    }
    // Cuts the name at 259 characters, leaving one byte for the terminator that the strlen and
    // strcmp calls below depend on.
    size_t n = strnlen(name, kNameSize - 1);
    memcpy(m_typeName, name, n);
    m_typeName[n] = '\0';
}

void RynBase::GetName(char* buffer, int size) const
{
    if (!buffer || size < 1)
        return;
    size_t n = strlen(m_typeName);
    // Truncates to fit and still terminates: size 5 turns "RynData" into "RynD".
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    memcpy(buffer, m_typeName, n);
    buffer[n] = '\0';
}

bool RynBase::IsSameName(const RynBase* other) const
{
    return other != nullptr && IsName(other->m_typeName);
}

bool RynBase::IsSameNameAs(const RynBase* other) const
{
    // Callers promise a non-null object; a null one still must not crash.
    return other != nullptr && IsName(other->m_typeName);
}

bool RynBase::IsName(const char* text) const
{
    return text != nullptr && strcmp(m_typeName, text) == 0;
}

bool RynBase::HasNamePart(const char* text) const
{
    return text != nullptr && strstr(m_typeName, text) != nullptr;
}

bool RynBase::Is64Bit() const
{
    return sizeof(void*) == 8;
}

bool RynBase::ConstFalse() const { return false; }
bool RynBase::ConstTrue() const { return true; }
int RynBase::Query(RynData*) { return kRynNotSupported; }
int RynBase::Set(RynData*) { return kRynNotSupported; }
bool RynBase::GetPerformance() const { return m_performance != 0; }
void RynBase::SetPerformance(bool on) { m_performance = on ? 1 : 0; }
void RynBase::Reserved(intptr_t) {}
