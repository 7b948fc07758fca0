// Byte-for-byte copy of the project-to-XML object.
#include "deckcontrol/CKQProjectToXML.h"

#include <cstring>

// Holds an opaque block of bytes that starts as zeros and is copied whole, except onto itself.
CKQProjectToXML::CKQProjectToXML()
{
    std::memset(mData, 0, sizeof mData);
}

CKQProjectToXML& CKQProjectToXML::operator=(CKQProjectToXML const& other)
{
    if (this != &other)
        std::memmove(mData, other.mData, sizeof mData);
    return *this;
}
