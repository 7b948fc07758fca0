// The plug-in's property list (resource 16000) and name text (resource 1000)
// as flat little-endian byte images.
#pragma once

#include <cstdint>

const uint8_t* DeckSerialPropertyList(uint32_t* size);
const uint8_t* DeckSerialTextResource(uint32_t* size);
