// One SMPTE 291 ancillary packet as the card's ancillary extractor and
// inserter exchange it: its place in the picture, DID, SDID, up to 255
// payload bytes and checksum.  Converts to and from the card's 8-bit raw
// packet form and from the 10-bit words of a packet found in a VANC line.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class CVRDAncPacket
{
public:
    CVRDAncPacket();
    CVRDAncPacket(const CVRDAncPacket& other) = default;
    CVRDAncPacket& operator=(const CVRDAncPacket& other) = default;
    // Reads one raw packet; outRawSize receives its raw size (0 when none
    // could be read).
    CVRDAncPacket(const uint8_t* bytes, uint32_t byteCount, uint32_t* outRawSize, uint16_t packetNumber);
    virtual ~CVRDAncPacket() = default;

    virtual bool HasLocation() const;
    virtual bool IsField1() const;
    virtual bool GetFieldFlag() const;
    virtual bool IsField2() const;
    virtual bool IsDigital() const;
    virtual bool IsAnalog() const;
    virtual bool IsLumaChannel() const;
    virtual bool IsChromaChannel() const;
    virtual bool IsVANC() const;
    virtual bool IsHANC() const;
    virtual uint8_t GetDID() const;
    virtual uint8_t GetSDID() const;
    virtual uint8_t GetChecksum() const;
    virtual uint16_t GetLineNumber() const;
    virtual uint16_t GetPacketNumber() const;
    virtual uint32_t GetRawPacketSize() const;
    virtual uint32_t GetDataCount() const;
    virtual uint8_t GetPayloadByte(uint32_t index) const;
    virtual bool SetPayload(const uint8_t* bytes, uint32_t count);
    virtual bool WriteRawPacket(uint8_t* buffer, uint32_t bufferSize) const;
    virtual bool SetFromWords(const uint16_t* words, uint32_t wordCount, bool lumaChannel, uint16_t lineNumber);
    virtual std::ostream& Print(std::ostream& stream, const std::string& prefix) const;
    virtual CVRDAncPacket& SetField1Flag(bool field1);
    virtual CVRDAncPacket& SetField1();
    virtual CVRDAncPacket& SetDigitalFlag(bool digital);
    virtual CVRDAncPacket& SetAnalog();
    virtual CVRDAncPacket& SetLumaChannelFlag(bool luma);
    virtual CVRDAncPacket& SetChromaChannel();
    virtual CVRDAncPacket& SetVANC(bool vanc);
    virtual CVRDAncPacket& SetHANC();
    virtual CVRDAncPacket& SetDIDAndSDID(uint8_t did, uint8_t sdid);
    virtual CVRDAncPacket& SetChecksum(uint8_t checksum);
    virtual CVRDAncPacket& CalculateChecksum();
    virtual CVRDAncPacket& SetLineNumber(uint16_t line);
    virtual CVRDAncPacket& SetPacketNumber(uint16_t number);

    const uint8_t* GetPayload() const { return mPayload; }

    // Standard that a DID and SDID pair belongs to: always 12 characters.
    static std::string GetAncPacketName(uint8_t did, uint8_t sdid);

private:
    bool mField1 = false;
    bool mHasLocation = false;
    bool mDigital = false;
    bool mLuma = false;
    bool mHANC = false;
    uint8_t mDID = 0;
    uint8_t mSDID = 0;
    uint8_t mChecksum = 0;
    uint16_t mLineNumber = 0;
    uint16_t mPacketNumber = 0;
    uint32_t mDataCount = 0;
    uint8_t mPayload[256];
};
