// The shared object's exports: the entry point the host calls, and the
// resources (property list and name text) a host reads before loading it.
// The library's deck channels run in the plug-in's mode (SR decks, probing
// deck operations) from the moment the object is loaded.
#include "deckcontrol/CExt422.h"
#include "plugins/adobe/deckserial/DeckSerial.h"
#include "plugins/adobe/deckserial/DeckSerialResources.h"

#define DECKSERIAL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct PluginMode {
    PluginMode() { CExt422::SetPluginBuild(true); }
} gPluginMode;

} // namespace

DECKSERIAL_EXPORT int32_t xDevice(int16_t selector, DeviceHand deviceHandle)
{
    return deckserial::xDevice(selector, deviceHandle);
}

extern "C" {
__attribute__((visibility("default"))) uint32_t DeckSerialPiPLSize = 0;
__attribute__((visibility("default"))) const uint8_t* DeckSerialPiPL = DeckSerialPropertyList(&DeckSerialPiPLSize);
__attribute__((visibility("default"))) uint32_t DeckSerialTextSize = 0;
__attribute__((visibility("default"))) const uint8_t* DeckSerialText = DeckSerialTextResource(&DeckSerialTextSize);
}
