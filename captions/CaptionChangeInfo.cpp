/*
 * Writes a caption change record as one line of text in braces, with the record's kind deciding
 * how its shared fields are read and attribute keys being turned into text by a helper.
 */
#include "captions/CaptionChangeInfo.h"

#include "captions/CaptionCharacterTables.h"
#include "captions/Line21Attributes.h"

namespace
{
// The bound check also protects the table, since a key of kCount or more would index past its end.
void PrintAttributes(std::ostream& stream, uint16_t key)
{
    // Flashing attributes have no table entry: print them from their key.
    if (key < Line21AttributeTable::kCount)
        stream << gLine21AttributeTable[key];
    else
        stream << Line21AttributesFromHashKey(key);
}
}  // namespace

std::ostream& operator<<(std::ostream& stream, const CaptionChangeInfo& c)
{
    const std::string& channel = Line21ChannelToString(c.channel);
    switch (c.kind)
    {
    case CaptionChangeInfo::kChannel:
        return stream << "{" << channel << " chl chgd from " << Line21ChannelToString(c.firstValue) << "}";
    case CaptionChangeInfo::kRow:
        return stream << "{" << channel << " row chgd  " << c.firstValue << " => " << c.secondValue << "}";
    case CaptionChangeInfo::kColumn:
        return stream << "{" << channel << " col chgd  " << c.firstValue << " => " << c.secondValue << "}";
    case CaptionChangeInfo::kScreen:
        return stream << "{" << channel << " scrn chgd  " << c.firstValue << " => " << c.secondValue << "}";
    case CaptionChangeInfo::kMode:
        return stream << "{" << channel << " mode chgd  " << c.firstValue << " => " << c.secondValue << "}";
    // The overlay union holds the old character here but the new attribute key in the attribute
    // case below, so each case must read only its own member. firstValue and secondValue are the
    // screen and row in both.
    case CaptionChangeInfo::kCharacter:
        return stream << "{" << channel << " char chgd  [S" << c.firstValue << "R" << c.secondValue << "C" << c.column
                      << "] '" << CodePointToUtf8(c.overlay.oldCharacter) << "' => '" << CodePointToUtf8(c.newCharacter)
                      << "'}";
    case CaptionChangeInfo::kAttribute:
        stream << "{" << channel << " attr chgd  [S" << c.firstValue << "R" << c.secondValue << "C" << c.column << "] ";
        PrintAttributes(stream, c.oldAttributeKey);
        stream << " => ";
        PrintAttributes(stream, c.overlay.newAttributeKey);
        return stream << "}";
    // Reached for kind 0, the default of a fresh record, and for combined kind bits.
    default:
        return stream << "{??}";
    }
}
