// The plug-in channel's device-type query, record cue by clip name and its
// protocol and device names, each chosen by the protocol the line check
// found at the port.
#include "deckcontrol/CExt422.h"

#include <cstdio>

int32_t CExt422::QueryDeviceType()
{
    IdentifyDeck();
    return 0;
}

int32_t CExt422::CueRecordByName(const char* name, int32_t start, int32_t end)
{
    // On an SR deck the cue is only noted (clip name and cue flag): the deck
    // has no 9-pin clip commands to receive.
    return RecordSetup(name, start, end);
}

int32_t CExt422::GetProtocolName(char* text)
{
    const int32_t kind = mProtocol.load();
    std::snprintf(text, 256, "%s",
                  kind == kProtocolOdetics ? "Ext Odetics Protocol"
                  : kind == kProtocol9Pin  ? "Ext Sony VTR 422"
                                           : "Ext Unknown Protocol");
    return 0;
}

int32_t CExt422::GetDeviceName(char* text)
{
    const int32_t kind = mProtocol.load();
    if (kind == kProtocolOdetics) {
        std::snprintf(text, 256, "DevID <%s>", mOdeticsId);
    } else if (kind == kProtocol9Pin) {
        char name[64] = {};
        DeviceTypeName(name);
        std::snprintf(text, 256, "%s", name);
    } else {
        std::snprintf(text, 256, "Unknown Protocol");
    }
    return 0;
}
