/*
 * Keeps an owned, ordered list of ancillary packets between the device's raw buffers and the
 * caption code. AddReceivedAncillaryData splits a raw buffer into typed packets, but their
 * contents are read only when ParseAllAncillaryData runs, which should wait until all chunks of an
 * analog line have arrived. For output, GetTransmitDataSize and GetTransmitData split the list
 * into two field buffers in list order; neither calls GeneratePayloadData, so payloads must be
 * ready beforehand. Analog packets get their type from a map of line numbers.
 */
#include "captions/ZAVAncillaryList.h"

#include "captions/ZAVAncillaryDataFactory.h"

#include <new>

ZAVAncillaryList::ZAVAncillaryList()
{
    for (uint32_t line : {20u, 21u, 22u, 283u, 284u, 285u})
        analogTypeMap[line] = ZAVAncDataType::Cea608Line21;
}

ZAVAncillaryList::~ZAVAncillaryList()
{
    Clear();
}

// The list owns its packets, so pointers obtained from it dangle after this call.
ZAVStatus ZAVAncillaryList::Clear()
{
    for (ZAVAncillaryData* p : packets)
        delete p;
    packets.clear();
    return ZAV_STATUS_SUCCESS;
}

ZAVAncillaryData* ZAVAncillaryList::GetAncillaryDataAtIndex(uint32_t index) const
{
    // The index is tested before it is decremented, so 0 returns the first packet; an index past
    // the end returns null.
    for (ZAVAncillaryData* p : packets)
        if (index-- == 0)
            return p;
    return nullptr;
}

// Gives direct access to the owned list: a pointer added here will be deleted by Clear, and one
// taken out becomes the caller's to delete.
ZAVAncillaryList::PacketList& ZAVAncillaryList::GetPacketList()
{
    return packets;
}

ZAVStatus ZAVAncillaryList::ParseAllAncillaryData()
{
    ZAVStatus result = ZAV_STATUS_SUCCESS;
    for (ZAVAncillaryData* p : packets)
    {
        const ZAVStatus r = p->ParsePayloadData();
        // One bad packet does not stop the rest from being parsed; the last failure is what the
        // caller sees.
        if (r <= 0)
            result = r;
    }
    return result;
}

uint32_t ZAVAncillaryList::CountAncillaryData() const
{
    return uint32_t(packets.size());
}

uint32_t ZAVAncillaryList::CountAncillaryDataWithType(ZAVAncDataType type) const
{
    uint32_t n = 0;
    for (const ZAVAncillaryData* p : packets)
        n += p->GetAncillaryDataType() == type;
    return n;
}

ZAVAncillaryData* ZAVAncillaryList::GetAncillaryDataWithType(ZAVAncDataType type, uint32_t n) const
{
    for (ZAVAncillaryData* p : packets)
        if (p->GetAncillaryDataType() == type && n-- == 0)
            return p;
    return nullptr;
}

namespace
{
bool IdMatches(const ZAVAncillaryData* p, uint8_t did, uint8_t sid)
{
    // 0xFF is a wildcard for either identifier, so 0x61 with 0xFF matches both caption packet
    // kinds.
    return (did == 0xFF || p->GetDID() == did) && (sid == 0xFF || p->GetSID() == sid);
}
}  // namespace

uint32_t ZAVAncillaryList::CountAncillaryDataWithID(uint8_t did, uint8_t sid) const
{
    uint32_t n = 0;
    for (const ZAVAncillaryData* p : packets)
        n += IdMatches(p, did, sid);
    return n;
}

ZAVAncillaryData* ZAVAncillaryList::GetAncillaryDataWithID(uint8_t did, uint8_t sid, uint32_t n) const
{
    for (ZAVAncillaryData* p : packets)
        if (IdMatches(p, did, sid) && n-- == 0)
            return p;
    return nullptr;
}

ZAVStatus ZAVAncillaryList::SortListByDID()
{
    // std::list sort is stable and moves no packets in memory, so equal DIDs keep their order and
    // pointers stay valid.
    packets.sort([](const ZAVAncillaryData* a, const ZAVAncillaryData* b) { return a->GetDID() < b->GetDID(); });
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryList::SortListBySID()
{
    packets.sort([](const ZAVAncillaryData* a, const ZAVAncillaryData* b) { return a->GetSID() < b->GetSID(); });
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryList::SortListByLocation()
{
    // Orders by line, then HANC (1) before VANC (0), then luma (1) before chroma (0). The video
    // link is not compared, so packets differing only in link keep their order.
    packets.sort([](const ZAVAncillaryData* a, const ZAVAncillaryData* b) {
        if (a->GetLocationLineNumber() != b->GetLocationLineNumber())
            return a->GetLocationLineNumber() < b->GetLocationLineNumber();
        if (a->GetLocationVideoSpace() != b->GetLocationVideoSpace())
            return a->GetLocationVideoSpace() == 1 && b->GetLocationVideoSpace() == 0;
        return a->GetLocationDataChannel() == 1 && b->GetLocationDataChannel() == 0;
    });
    return ZAV_STATUS_SUCCESS;
}

// Appends to the list without clearing it. If a packet fails to decode, the call returns at once
// and the packets added before it stay.
ZAVStatus ZAVAncillaryList::AddReceivedAncillaryData(const uint8_t* bytes, uint32_t size)
{
    if (!bytes || size == 0)
        return ZAV_STATUS_NULL_ARGUMENT;
    ZAVAncillaryData scratch;
    const ZAVAncillaryDataFactory factory;
    ZAVAncPacketLocation defaults;
    defaults.videoLink = 0;
    defaults.dataChannel = 1;
    defaults.videoSpace = 0;
    defaults.lineNumber = 9;
    ZAVStatus result = ZAV_STATUS_SUCCESS;
    uint32_t offset = 0;
    while (offset < size)
    {
        scratch.Clear();
        uint32_t consumed = 0;
        result = scratch.InitWithReceivedData(bytes + offset, size - offset, defaults, consumed);
        if (result <= 0)
            return result;
        ZAVAncDataType type = ZAVAncDataType::Unknown;
        if (scratch.GetDataCoding() == ZAVAncDataCoding::Digital)
            type = factory.GuessAncillaryDataType(&scratch);
        else if (!packets.empty() && AnalogLocationsMatch(packets.back(), &scratch))
        {
            // A further chunk of the same analog line.
            packets.back()->AppendPayload(&scratch);
            offset += consumed;
            continue;
        }
        else
            type = GetAnalogAncillaryDataType(&scratch);
        // Type Unknown still yields a plain ZAVAncillaryData, so unrecognised packets are kept.
        ZAVAncillaryData* packet = factory.Create(type, &scratch);
        if (packet)
        {
            try
            {
                packets.push_back(packet);
            }
            catch (const std::bad_alloc&)
            {
                // The list has not taken ownership when push_back throws, so the packet is freed
                // here and the loop moves on.
                delete packet;
            }
        }
        offset += consumed;
    }
    return result;
}

namespace
{
bool GoesToField1(const ZAVAncillaryData* p, bool progressive, uint32_t field2FirstLine)
{
    return progressive || p->GetLocationLineNumber() < field2FirstLine;
}
}  // namespace

ZAVStatus ZAVAncillaryList::GetTransmitDataSize(bool progressive, uint32_t field2FirstLine, uint32_t& outField1Size,
                                                uint32_t& outField2Size) const
{
    outField1Size = 0;
    outField2Size = 0;
    for (const ZAVAncillaryData* p : packets)
    {
        uint32_t size = 0;
        // A failure leaves partial sums in the outputs, so they count only on success.
        const ZAVStatus r = p->GetRawPacketSize(size);
        if (r != ZAV_STATUS_SUCCESS)
            return r;
        (GoesToField1(p, progressive, field2FirstLine) ? outField1Size : outField2Size) += size;
    }
    return ZAV_STATUS_SUCCESS;
}

// Packs the packets end to end in list order, so any sorting must come first. Sizes from
// GetTransmitDataSize fit only when the same progressive and field2FirstLine values are passed.
ZAVStatus ZAVAncillaryList::GetTransmitData(bool progressive, uint32_t field2FirstLine, uint8_t* field1Buffer,
                                            uint32_t field1Size, uint8_t* field2Buffer, uint32_t field2Size) const
{
    uint32_t used[2] = {0, 0};
    uint8_t* buffers[2] = {field1Buffer, field2Buffer};
    const uint32_t sizes[2] = {field1Size, field2Size};
    for (const ZAVAncillaryData* p : packets)
    {
        const int f = GoesToField1(p, progressive, field2FirstLine) ? 0 : 1;
        // Only a field the caller gave no buffer for is skipped; a packet that
        // finds its buffer full or too short is a failure.
        if (!buffers[f])
            continue;
        uint32_t written = 0;
        const ZAVStatus r = p->GenerateTransmitData(buffers[f] + used[f], sizes[f] - used[f], written);
        if (r != ZAV_STATUS_SUCCESS)
            return r;
        used[f] += written;
    }
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryList::ClearAnalogAncillaryDataTypeMap()
{
    analogTypeMap.clear();
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryList::SetAnalogAncillaryDataTypeMap(const AnalogTypeMap& map)
{
    analogTypeMap = map;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryList::GetAnalogAncillaryDataTypeMap(AnalogTypeMap& outMap) const
{
    outMap = analogTypeMap;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryList::SetAnalogAncillaryDataTypeForLine(uint32_t line, ZAVAncDataType type)
{
    // Unknown just removes the entry, because a missing line already reads as Unknown.
    analogTypeMap.erase(line);
    if (type != ZAVAncDataType::Unknown)
        analogTypeMap[line] = type;
    return ZAV_STATUS_SUCCESS;
}

ZAVAncDataType ZAVAncillaryList::GetAnalogAncillaryDataTypeForLine(uint32_t line) const
{
    // find adds no entry for an unmapped line, as operator[] would.
    const auto it = analogTypeMap.find(line);
    return it == analogTypeMap.end() ? ZAVAncDataType::Unknown : it->second;
}

bool ZAVAncillaryList::AnalogLocationsMatch(const ZAVAncillaryData* a, const ZAVAncillaryData* b) const
{
    if (!a || !b)
        return false;
    return a->GetDataCoding() == ZAVAncDataCoding::Analog && b->GetDataCoding() == ZAVAncDataCoding::Analog &&
           a->GetLocationVideoLink() == b->GetLocationVideoLink() &&
           a->GetLocationDataChannel() == b->GetLocationDataChannel() &&
           a->GetLocationVideoSpace() == b->GetLocationVideoSpace() &&
           a->GetLocationLineNumber() == b->GetLocationLineNumber();
}

ZAVAncDataType ZAVAncillaryList::GetAnalogAncillaryDataType(const ZAVAncillaryData* packet) const
{
    return packet ? GetAnalogAncillaryDataTypeForLine(packet->GetLocationLineNumber()) : ZAVAncDataType::Unknown;
}

std::ostream& ZAVAncillaryList::Print(std::ostream& stream, bool dumpPayload) const
{
    stream << "Ancillary List: (" << packets.size() << ") Packets\n";
    uint32_t number = 1;
    for (const ZAVAncillaryData* p : packets)
    {
        stream << "--------------------\n" << "Packet #" << number++ << ":\n";
        p->Print(stream, dumpPayload);
        stream << "\n";
    }
    return stream;
}

ZAVStatus ZAVAncillaryList::RemoveAncillaryData(ZAVAncillaryData* packet)
{
    if (!packet)
        return ZAV_STATUS_NULL_ARGUMENT;
    bool found = false;
    // Every occurrence is unlinked before the single delete, so a pointer listed twice is not left
    // dangling. A packet not in the list is not deleted, and the call still succeeds.
    for (auto it = packets.begin(); it != packets.end();)
        if (*it == packet)
        {
            it = packets.erase(it);
            found = true;
        }
        else
            ++it;
    if (found)
        delete packet;
    return ZAV_STATUS_SUCCESS;
}
