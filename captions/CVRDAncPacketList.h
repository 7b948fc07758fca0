// The ancillary packets of one frame as the card's raw ancillary buffers
// carry them: split from a received buffer, moved between the list and the
// field-1 and field-2 buffers of a frame transfer record.
#pragma once

#include "captions/CVRDAncPacket.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct VRDTransferRecord;

class CVRDAncPacketList
{
public:
    CVRDAncPacketList() = default;
    virtual ~CVRDAncPacketList() = default;

    virtual bool ParseRawBuffer(const uint8_t* bytes, uint32_t byteCount, bool field1);

    bool ReadFromTransfer(const VRDTransferRecord& transfer, bool field1);
    bool WriteToTransfer(VRDTransferRecord& transfer) const;
    uint32_t GetTotalSize(bool raw) const;
    bool FindPacket(uint8_t did, uint8_t sdid, CVRDAncPacket& outPacket) const;
    bool AddPacket(const CVRDAncPacket& packet);
    std::ostream& Print(std::ostream& stream, const std::string& prefix) const;

    size_t GetPacketCount() const { return mPackets.size(); }
    const CVRDAncPacket& GetPacket(size_t index) const { return mPackets[index]; }
    void Clear() { mPackets.clear(); }

private:
    std::vector<CVRDAncPacket> mPackets;
};
