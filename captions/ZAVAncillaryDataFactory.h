// Makes the ancillary packet subclass for a type code and guesses the type
// of a generic received packet.  Stateless.
#pragma once

#include "captions/ZAVAncillaryData.h"

class ZAVAncillaryDataFactory
{
public:
    virtual ~ZAVAncillaryDataFactory() = default;
    // A new object of the type's class holding a copy of `from` (or cleared);
    // null for a type without a class or when memory runs out.  The caller
    // owns it.
    virtual ZAVAncillaryData* Create(ZAVAncDataType type, const ZAVAncillaryData* from) const;
    virtual ZAVAncDataType GuessAncillaryDataType(const ZAVAncillaryData* packet) const;
};
