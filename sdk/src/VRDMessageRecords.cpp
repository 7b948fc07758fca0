// Header, trailer and buffer-descriptor behaviour of the tagged message
// records, and their diagnostic texts.
#include "sdk/include/VRDMessageRecords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Takes the bytes from the highest down, so 0x41424344 reads "ABCD"; bytes are not checked for
// being printable.
std::string FourCCText(uint32_t v) {
    std::string s;
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string Hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof(b), "%llx", static_cast<unsigned long long>(v));
    return b;
}

bool KnownType(uint32_t t) {
    return t == kVRDMsgTypeStatus || t == kVRDMsgTypeTransfer || t == kVRDMsgTypeTransferStatus ||
           t == kVRDMsgTypeFrameStamp || t == kVRDMsgTypeRegisterRead || t == kVRDMsgTypeRegisterWrite ||
           t == kVRDMsgTypeTask;
}

}  // namespace

void VRDMsgHeader::Init(uint32_t recordType, uint32_t recordSize) {
    tag = kVRDMsgTag;
    type = recordType;
    headerVersion = 0;
    vers = 0;
    sz = recordSize;
    pointerSize = sizeof(void*);
    reserved[0] = reserved[1] = 0;
}

std::string VRDMsgHeader::Text() const {
    std::string s = "[";
    s += tag == kVRDMsgTag ? FourCCText(tag) : "BAD-" + Hex(tag);
    // An unknown type is shown in hex after a bar, which sets it apart from the tag text just
    // before it.
    s += KnownType(type) ? FourCCText(type) : "|BAD-" + Hex(type);
    s += " v" + std::to_string(headerVersion) + " vers=" + std::to_string(vers) + " sz=" + std::to_string(sz) + "]";
    return s;
}

void VRDMsgTrailer::Init() {
    version = 0;
    tag = kVRDMsgTrailerTag;
}

std::string VRDMsgTrailer::Text() const {
    std::string s = "[";
    s += tag == kVRDMsgTrailerTag ? FourCCText(tag) : "BAD-" + Hex(tag);
    s += " v" + std::to_string(version) + "]";
    return s;
}

void VRDMsgBuffer::InitEmpty() {
    // On 32-bit the marker fills only the low half, so Pointer() still gives null for an empty
    // buffer.
    address = sizeof(void*) == 4 ? kVRDPointerMarker32 : 0;
    count = 0;
    flags = 0;
    reserved = 0;
}

void VRDMsgBuffer::Set(const void* buffer, uint32_t bytes) {
    // Releases an owned block first, so `buffer` must not point into the block this record owns.
    Free();
    uint64_t p = reinterpret_cast<uintptr_t>(buffer);
    // A 32-bit program keeps the marker in the low half and the address above it.
    address = sizeof(void*) == 4 ? ((p << 32) | kVRDPointerMarker32) : p;
    count = bytes;
    flags &= ~kOwned;
}

bool VRDMsgBuffer::Allocate(uint32_t bytes) {
    // An owned block of the same size is zeroed and reused, so its address stays the same; any
    // other size gets a new block.
    if (Owned() && count == bytes && bytes > 0) {
        std::memset(Pointer(), 0, bytes);
        return true;
    }
    Free();
    // Free() keeps the flags other than kOwned, but InitEmpty() here and after a failed calloc
    // clears them too.
    if (bytes == 0) {
        InitEmpty();
        return true;
    }
    void* p = std::calloc(1, bytes);
    if (!p) {
        InitEmpty();
        return false;
    }
    Set(p, bytes);
    // Must come after Set(), which clears kOwned; otherwise Free() would not release the block.
    flags |= kOwned;
    return true;
}

void VRDMsgBuffer::Free() {
    if (Owned()) std::free(Pointer());
    // Saved before InitEmpty() zeroes the flags; dropping kOwned makes a second Free() harmless.
    uint32_t keep = flags & ~kOwned;
    InitEmpty();
    flags = keep;
}

void* VRDMsgBuffer::Pointer() const {
    // On 32-bit, address 0x1000 is stored as 0x1000 shifted up 32 bits plus the marker, and the
    // shift down drops the marker.
    uint64_t p = sizeof(void*) == 4 ? (address >> 32) : address;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(p));
}

std::string VRDMsgBuffer::Text() const {
    // A capital X marks an owned buffer; the hex is the stored field, marker included on 32-bit,
    // and the count is decimal.
    return std::string(Owned() ? "0X" : "0x") + Hex(address) + "/" + std::to_string(count);
}
