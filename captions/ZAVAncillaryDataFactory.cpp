/*
 * Builds a packet object of the class a type code names, and finds that code for a generic packet
 * by asking the subclasses in turn; an unrecognised packet gives Unknown, for which Create makes a
 * plain ZAVAncillaryData.
 */
#include "captions/ZAVAncillaryDataFactory.h"

#include "captions/ZAVAncillaryData_Cea608_Line21.h"
#include "captions/ZAVAncillaryData_Cea608_Vanc.h"
#include "captions/ZAVAncillaryData_Cea708.h"

#include <new>

ZAVAncillaryData* ZAVAncillaryDataFactory::Create(ZAVAncDataType type, const ZAVAncillaryData* from) const
{
    switch (type)
    {
    case ZAVAncDataType::Unknown: return new (std::nothrow) ZAVAncillaryData(from);
    case ZAVAncDataType::Cea708: return new (std::nothrow) ZAVAncillaryData_Cea708(from);
    case ZAVAncDataType::Cea608Vanc: return new (std::nothrow) ZAVAncillaryData_Cea608_Vanc(from);
    case ZAVAncDataType::Cea608Line21: return new (std::nothrow) ZAVAncillaryData_Cea608_Line21(from);
    default: return nullptr;
    }
}

ZAVAncDataType ZAVAncillaryDataFactory::GuessAncillaryDataType(const ZAVAncillaryData* packet) const
{
    ZAVAncDataType type = ZAVAncillaryData_Cea708::RecognizeThisAncillaryData(packet);
    if (type == ZAVAncDataType::Unknown)
        type = ZAVAncillaryData_Cea608_Vanc::RecognizeThisAncillaryData(packet);
    if (type == ZAVAncDataType::Unknown)
        type = ZAVAncillaryData_Cea608_Line21::RecognizeThisAncillaryData(packet);
    return type;
}
