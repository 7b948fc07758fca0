// The library's project-to-XML object; only its copy is part of the exported
// interface: the 796-byte object is copied byte for byte.
#pragma once

#include "deckcontrol/HBWExport.h"

#include <cstdint>

class HBW_EXPORT CKQProjectToXML {
public:
    CKQProjectToXML();
    CKQProjectToXML& operator=(CKQProjectToXML const& other);

private:
    uint8_t mData[796];
};
