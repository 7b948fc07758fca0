// One ancillary data packet as the device carries it: DID, SDID, payload,
// checksum, its place in the video signal, digital (SMPTE 291 packet) or
// analog (raw samples of one line) coding, and a type code naming the
// subclass that reads the payload.  Converts to and from the device's raw
// ancillary packet format.  Results: 2 success, -2 failure or no memory,
// -4 out of range or buffer too short, -6 null argument, -11 bad data.
#pragma once

#include "base/system/ZAVStatus.h"

#include <cstdint>
#include <ostream>

enum class ZAVAncDataCoding : int32_t
{
    Digital = 0,
    Analog = 1
};

enum class ZAVAncDataType : int32_t
{
    Unknown = 0,
    Cea708 = 4,
    Cea608Vanc = 5,
    Cea608Line21 = 6
};

struct ZAVAncPacketLocation
{
    int32_t videoLink = 0;    // 0 link A, 1 link B
    int32_t dataChannel = 1;  // 0 chroma "C", 1 luma "Y"
    int32_t videoSpace = 0;   // 0 VANC, 1 HANC
    uint16_t lineNumber = 0;  // frame line number, 1-based
};

class ZAVAncillaryData
{
public:
    ZAVAncillaryData();
    ZAVAncillaryData(const ZAVAncillaryData& other);
    // Copies the packet when the pointer is not null.
    explicit ZAVAncillaryData(const ZAVAncillaryData* other);
    virtual ~ZAVAncillaryData();

    virtual void Clear();
    virtual ZAVAncillaryData& operator=(const ZAVAncillaryData& other);
    virtual ZAVAncillaryData* Clone() const;
    virtual ZAVStatus SetDID(uint8_t did);
    virtual uint8_t GetDID() const;
    virtual ZAVStatus SetSID(uint8_t sid);
    virtual uint8_t GetSID() const;
    virtual uint32_t GetDC() const;
    virtual ZAVStatus SetChecksum(uint8_t checksum);
    virtual uint8_t GetChecksum() const;
    virtual uint8_t CalculateChecksum() const;
    virtual bool ChecksumOK() const;
    virtual ZAVStatus SetDataLocation(int32_t link, int32_t channel, int32_t space, uint16_t line);
    virtual ZAVStatus SetDataLocation(const ZAVAncPacketLocation& location);
    virtual ZAVStatus GetDataLocation(int32_t& outLink, int32_t& outChannel, int32_t& outSpace,
                                      uint16_t& outLine) const;
    virtual ZAVStatus GetDataLocation(ZAVAncPacketLocation& outLocation) const;
    virtual ZAVStatus SetLocationVideoLink(int32_t link);
    virtual int32_t GetLocationVideoLink() const;
    virtual ZAVStatus SetLocationDataChannel(int32_t channel);
    virtual int32_t GetLocationDataChannel() const;
    virtual ZAVStatus SetLocationVideoSpace(int32_t space);
    virtual int32_t GetLocationVideoSpace() const;
    virtual ZAVStatus SetLocationLineNumber(uint16_t line);
    virtual uint16_t GetLocationLineNumber() const;
    virtual ZAVStatus SetDataCoding(ZAVAncDataCoding coding);
    virtual ZAVAncDataCoding GetDataCoding() const;
    virtual ZAVStatus SetPayloadData(const uint8_t* bytes, uint32_t count);
    virtual ZAVStatus AppendPayloadData(const uint8_t* bytes, uint32_t count);
    virtual ZAVStatus AppendPayload(const ZAVAncillaryData* other);
    virtual const uint8_t* GetPayloadPointer() const;
    virtual ZAVStatus GetPayloadData(uint8_t* buffer, uint32_t count) const;
    virtual ZAVAncDataType GetAncillaryDataType() const;
    virtual ZAVStatus ParsePayloadData();
    virtual bool GotValidReceiveData() const;
    virtual ZAVStatus GeneratePayloadData();
    virtual ZAVStatus InitWithReceivedData(const uint8_t* raw, uint32_t size, const ZAVAncPacketLocation& defaults,
                                           uint32_t& outConsumed);
    virtual ZAVStatus GetRawPacketSize(uint32_t& outSize) const;
    virtual ZAVStatus GenerateTransmitData(uint8_t* buffer, uint32_t size, uint32_t& outWritten) const;
    virtual uint32_t GetPayloadByteCount() const;
    virtual std::ostream& Print(std::ostream& stream, bool dumpPayload) const;
    virtual std::ostream& DumpPayload(std::ostream& stream) const;

protected:
    void FreePayload();
    // The flag byte of the raw format.
    uint8_t RawFlags() const;

    uint8_t did = 0;
    uint8_t sid = 0;
    uint32_t dc = 0;
    uint8_t checksum = 0;
    ZAVAncPacketLocation location;
    ZAVAncDataCoding coding = ZAVAncDataCoding::Digital;
    uint8_t* payload = nullptr;
    bool receivedValid = false;
    ZAVAncDataType type = ZAVAncDataType::Unknown;
};
