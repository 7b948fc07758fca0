// The ancillary packets of one frame: split from the device's raw ancillary
// buffer (typed by the factory, analog chunks of one line joined), counted,
// found and sorted, and written back into the raw buffers of the two fields.
// A map from analog line number to packet type says which analog lines
// carry what.  The list owns its packets.
#pragma once

#include "captions/ZAVAncillaryData.h"

#include <cstdint>
#include <list>
#include <map>
#include <ostream>

class ZAVAncillaryList
{
public:
    typedef std::list<ZAVAncillaryData*> PacketList;
    typedef std::map<uint32_t, ZAVAncDataType> AnalogTypeMap;

    ZAVAncillaryList();
    virtual ~ZAVAncillaryList();

    virtual ZAVStatus Clear();
    virtual ZAVAncillaryData* GetAncillaryDataAtIndex(uint32_t index) const;
    virtual PacketList& GetPacketList();
    virtual ZAVStatus ParseAllAncillaryData();
    virtual uint32_t CountAncillaryData() const;
    virtual uint32_t CountAncillaryDataWithType(ZAVAncDataType type) const;
    virtual ZAVAncillaryData* GetAncillaryDataWithType(ZAVAncDataType type, uint32_t n) const;
    virtual uint32_t CountAncillaryDataWithID(uint8_t did, uint8_t sid) const;
    virtual ZAVAncillaryData* GetAncillaryDataWithID(uint8_t did, uint8_t sid, uint32_t n) const;
    virtual ZAVStatus SortListByDID();
    virtual ZAVStatus SortListBySID();
    virtual ZAVStatus SortListByLocation();
    virtual ZAVStatus AddReceivedAncillaryData(const uint8_t* bytes, uint32_t size);
    virtual ZAVStatus GetTransmitDataSize(bool progressive, uint32_t field2FirstLine, uint32_t& outField1Size,
                                          uint32_t& outField2Size) const;
    virtual ZAVStatus GetTransmitData(bool progressive, uint32_t field2FirstLine, uint8_t* field1Buffer,
                                      uint32_t field1Size, uint8_t* field2Buffer, uint32_t field2Size) const;
    virtual ZAVStatus ClearAnalogAncillaryDataTypeMap();
    virtual ZAVStatus SetAnalogAncillaryDataTypeMap(const AnalogTypeMap& map);
    virtual ZAVStatus GetAnalogAncillaryDataTypeMap(AnalogTypeMap& outMap) const;
    virtual ZAVStatus SetAnalogAncillaryDataTypeForLine(uint32_t line, ZAVAncDataType type);
    virtual ZAVAncDataType GetAnalogAncillaryDataTypeForLine(uint32_t line) const;
    virtual bool AnalogLocationsMatch(const ZAVAncillaryData* a, const ZAVAncillaryData* b) const;
    virtual ZAVAncDataType GetAnalogAncillaryDataType(const ZAVAncillaryData* packet) const;
    virtual std::ostream& Print(std::ostream& stream, bool dumpPayload) const;

    ZAVStatus RemoveAncillaryData(ZAVAncillaryData* packet);

    ZAVAncillaryList(const ZAVAncillaryList&) = delete;
    ZAVAncillaryList& operator=(const ZAVAncillaryList&) = delete;

private:
    PacketList packets;
    AnalogTypeMap analogTypeMap;
};
