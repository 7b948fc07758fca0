/*
 * Splits a raw ancillary buffer into packets and writes packets back into the two field buffers of
 * a transfer. Each packet's raw size drives both directions, since packets lie back to back with
 * no index. The field is not part of the raw bytes: it comes from the buffer a packet was read
 * from and later selects the buffer it is written to.
 */
#include "captions/CVRDAncPacketList.h"

#include "sdk/include/VRDMessageRecords.h"

#include <algorithm>
#include <new>

// Appends to the packets already held. Later damage doesn't make it fail: the scan ends at the
// first unreadable or cut-off packet, and those before it are kept.
bool CVRDAncPacketList::ParseRawBuffer(const uint8_t* bytes, uint32_t byteCount, bool field1)
{
    if (!bytes || byteCount < 7 || bytes[0] != 0xFF)
        return false;
    uint32_t offset = 0;
    uint16_t number = 0;
    while (offset < byteCount)
    {
        const uint32_t left = byteCount - offset;
        uint32_t rawSize = 0;
        CVRDAncPacket packet(bytes + offset, left, &rawSize, number++);
        if (rawSize == 0 || rawSize > left)
            break;
        // Packets without a location are left out but still use up a packet number and their
        // bytes.
        if (packet.HasLocation())
        {
            packet.SetField1Flag(field1);
            if (!AddPacket(packet))
                return false;
        }
        offset += rawSize;
    }
    return true;
}

bool CVRDAncPacketList::ReadFromTransfer(const VRDTransferRecord& transfer, bool field1)
{
    // Cleared before any check, so a failed read leaves the list empty, and reading one field
    // drops the packets of the other.
    mPackets.clear();
    const VRDMsgBuffer& buffer = field1 ? transfer.ancField1Buffer : transfer.ancField2Buffer;
    uint32_t size = field1 ? transfer.status.ancField1Size : transfer.status.ancField2Size;
    if (buffer.address == 0 || size == 0)
        return false;
    // Never read past the host buffer, whatever size the driver reported.
    size = std::min(size, buffer.count);
    return ParseRawBuffer(reinterpret_cast<const uint8_t*>(uintptr_t(buffer.address)), size, field1);
}

// Fills each field buffer from its start, with a separate fill level. A missing buffer matters
// only if a packet needs it. On failure, packets already written stay in the buffers.
bool CVRDAncPacketList::WriteToTransfer(VRDTransferRecord& transfer) const
{
    uint8_t* const field1 = reinterpret_cast<uint8_t*>(uintptr_t(transfer.ancField1Buffer.address));
    uint8_t* const field2 = reinterpret_cast<uint8_t*>(uintptr_t(transfer.ancField2Buffer.address));
    uint32_t used1 = 0, used2 = 0;
    for (const CVRDAncPacket& p : mPackets)
    {
        uint8_t* base = p.IsField1() ? field1 : field2;
        const uint32_t capacity = p.IsField1() ? transfer.ancField1Buffer.count : transfer.ancField2Buffer.count;
        uint32_t& used = p.IsField1() ? used1 : used2;
        if (!base || !p.WriteRawPacket(base + used, capacity - used))
            return false;
        used += p.GetRawPacketSize();
    }
    return true;
}

uint32_t CVRDAncPacketList::GetTotalSize(bool raw) const
{
    uint32_t total = 0;
    for (const CVRDAncPacket& p : mPackets)
        total += raw ? p.GetRawPacketSize() : p.GetDataCount();
    return total;
}

bool CVRDAncPacketList::FindPacket(uint8_t did, uint8_t sdid, CVRDAncPacket& outPacket) const
{
    for (const CVRDAncPacket& p : mPackets)
        if (p.IsDigital() && p.GetDID() == did && p.GetSDID() == sdid)
        {
            outPacket = p;
            return true;
        }
    // A miss overwrites the caller's packet with an empty one.
    outPacket = CVRDAncPacket();
    return false;
}

bool CVRDAncPacketList::AddPacket(const CVRDAncPacket& packet)
{
    try
    {
        mPackets.push_back(packet);
    }
    catch (const std::bad_alloc&)
    {
        // A failed push_back leaves the list as it was.
        return false;
    }
    return true;
}

std::ostream& CVRDAncPacketList::Print(std::ostream& stream, const std::string& prefix) const
{
    const std::string blanks(prefix.size(), ' ');
    for (size_t i = 0; i < mPackets.size(); ++i)
        mPackets[i].Print(stream, i == 0 ? prefix : blanks);
    return stream;
}
