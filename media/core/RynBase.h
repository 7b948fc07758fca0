// Root of every media-framework object. Modules and data objects recognise
// each other by the type name held here, never by language type information,
// because objects also cross into plug-in libraries.
#pragma once

#include "media/core/RynResult.h"

#include <cstdint>

class RynData;

class RynBase {
public:
    static constexpr int kNameSize = 260;   // holds at most 259 characters

    virtual ~RynBase();

    virtual void SetName(const char* name);
    virtual void GetName(char* buffer, int size) const;
    virtual bool IsSameName(const RynBase* other) const;
    virtual bool IsSameNameAs(const RynBase* other) const;
    virtual bool IsName(const char* text) const;
    virtual bool HasNamePart(const char* text) const;
    virtual bool Is64Bit() const;
    virtual bool ConstFalse() const;
    virtual bool ConstTrue() const;
    virtual int Query(RynData* data);
    virtual int Set(RynData* data);
    virtual bool GetPerformance() const;
    virtual void SetPerformance(bool on);
    virtual void Reserved(intptr_t unused);

    // The type name as stored (always terminated).
    const char* TypeName() const { return m_typeName; }

protected:
    // Derived constructors set the flags and then their own name.
    RynBase();
    RynBase(const RynBase&) = default;
    RynBase& operator=(const RynBase&) = default;

    char m_typeName[kNameSize];
    uint8_t m_constructed;
    uint8_t m_performance;
};
