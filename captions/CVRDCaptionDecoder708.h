// Takes one CEA-708 caption distribution packet (CDP, carried in a SMPTE 334
// ancillary packet) per frame, checks it and routes its contents: the 608
// byte pairs of both fields into one queue per field, the caption channel
// bytes into caption channel packets whose service blocks go to 64 caption
// services, and the service-information section into a table of announced
// services.  It can also find the CDP in the VANC lines of a frame.
#pragma once

#include "captions/CVRDAncPacket.h"
#include "captions/CVRDCaption608DataQueue.h"
#include "captions/CVRDCaption708Service.h"
#include "captions/CVRDCaption708ServiceInfo.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CaptionData.h"
#include "captions/CaptionSdkBridge.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>

// One caption channel packet being collected. The array takes 128 bytes, the largest CEA-708
// packet (one header byte and 127 data bytes), so byteCount must stay between 0 and 128.
struct CaptionChannelPacketInfo
{
    int32_t status;  // 0 free, 1 open, 2 complete
    int32_t packetSize;
    // CEA-708 gives a packet a two-bit sequence number, so it runs 0, 1, 2, 3 and then 0 again.
    int32_t sequenceNumber;
    int32_t byteCount;
    uint8_t data[128];
};

// Buffers, packet records, service tables and queues are by-value members, which is why the
// defaulted destructor has nothing to free by hand.
class CVRDCaptionDecoder708 : public CVRDCaptionLogConfig
{
public:
    static const int kPacketInfoCount = 25;
    static const int kStatusBlockSize = 716;

    static bool Create(VRDSharedRef<CVRDCaptionDecoder708>& outRef);

    CVRDCaptionDecoder708();
    ~CVRDCaptionDecoder708() override = default;

    void SetLogMask(uint64_t mask) override;
    void SetLogStream(std::ostream* stream) override;

    virtual void Reset();
    virtual bool SetDisplayChannel(uint32_t channel);
    virtual uint32_t GetDisplayChannel() const;
    virtual bool SetSMPTE334AncData(const uint16_t* words, uint32_t count);
    virtual bool SetSMPTE334AncData(const uint8_t* bytes, uint32_t count);
    virtual bool SetSMPTE334AncData(const CVRDAncPacket& packet);
    virtual bool GetSMPTE334AncData(const uint8_t*& outData, uint32_t& outLength) const;
    virtual bool ParseSMPTE334AncPacket();
    virtual bool ParseSMPTE334AncPacket(bool& flag);
    // The section parsers take the read position by reference, so each can hand the place where it
    // stopped to whatever reads the CDP next.
    virtual bool ParseSMPTE334TimeCodeSection(uint32_t& position);
    virtual bool ParseSMPTE334CCDataSection(uint32_t& position);
    virtual bool ParseSMPTE334ServiceInfoSection(uint32_t& position);
    virtual bool UpdateServiceInfo();
    virtual bool Clear608CaptionData();
    virtual const CaptionData* GetLast608CaptionData() const;
    virtual CaptionData Get608CaptionData();
    virtual bool Get708CaptionData(const uint8_t*& outData, int& outCount) const;
    virtual const ServiceInfoBlock* GetCaptionServiceInfo() const;
    virtual bool GetNextServiceBlockInfo(uint32_t serviceNumber, int& outTotalSize, int& outBlockSize,
                                         int& outServiceNumber, bool& outExtended) const;
    // No buffer size is passed to either pop method, so the caller must provide enough room. A
    // CEA-708 service block has at most two header bytes and 31 data bytes, 33 in all.
    virtual int PopServiceBlock(uint32_t serviceNumber, uint8_t* outBuffer);
    virtual int PopServiceBlockData(uint32_t serviceNumber, uint8_t* outBuffer);
    // No length is passed here, so the room at the destination cannot be checked. kStatusBlockSize
    // is public and gives the size of the block held in mStatusBlock.
    virtual void CopyStatusBlock(uint8_t* destination) const;
    virtual void ClearAllCaptionChannelPacketInfo();
    virtual void ClearCaptionChannelPacketInfo(int record);
    virtual int FindFirstOpenCaptionChannelPacketInfo(int* outIndex, bool* outOpen) const;
    virtual void CompactCaptionChannelPacketInfo();
    virtual void StartNewCaptionChannelPacketInfo(int sequenceNumber, int packetSize);
    virtual void CloseCurrentCaptionChannelPacketInfo();
    virtual bool AddCaptionChannelPacketInfoData(uint8_t byte);
    virtual bool GetCaptionChannelPacketInfo(int index, const uint8_t** outData, int* outByteCount) const;
    virtual bool ProcessCaptionChannelPackets();
    virtual bool ParseCaptionChannelPacket(int record);
    virtual bool FindSMPTE334AncPacketInVideoFrame(const void* frame, VRDVideoFormat videoFormat,
                                                   VRDFrameBufferFormat fbFormat);
    virtual bool FindSMPTE334AncPacketInVideoFrame(const void* frame, VRDVideoFormat videoFormat,
                                                   VRDFrameBufferFormat fbFormat, bool& flag);

    bool GetGapFlag() const { return mGap; }
    const CVRDCaption708ServiceInfo& GetIncomingServiceInfo() const { return mIncomingServiceInfo; }
    // The mask keeps the index inside the 64 entries by wrapping it rather than reporting an
    // error: 64 gives service 0 and -1 gives service 63.
    const CVRDCaption708Service& GetService(int serviceNumber) const { return mServices[serviceNumber & 63]; }

    // Copying is disabled, so code that needs the same decoder in several places has to pass a
    // reference or pointer to it, such as the VRDSharedRef filled by Create.
    CVRDCaptionDecoder708(const CVRDCaptionDecoder708&) = delete;
    CVRDCaptionDecoder708& operator=(const CVRDCaptionDecoder708&) = delete;

private:
    std::ostream& ErrorLog() const;
    std::ostream& NamedErrorLog() const;

    // A CDP states its own length in one byte, so it has at most 255 bytes and fits here.
    uint8_t mCDP[256];
    uint32_t mCDPLength = 0;
    CaptionData mHeld608;
    uint8_t mCCBytes[256];
    int32_t mCCByteCount = 0;
    uint8_t mStatusBlock[kStatusBlockSize];
    uint16_t mLastCounter = 0x8000;
    bool mGap = false;
    uint32_t mDisplayChannel = 0;
    CaptionChannelPacketInfo mPacketInfo[kPacketInfoCount];
    int32_t mCurrentIndex = 0;
    CVRDCaption708ServiceInfo mCurrentServiceInfo;
    CVRDCaption708ServiceInfo mIncomingServiceInfo;
    // Indexed directly by service number. The extended service block header carries six bits for
    // it, which gives 0 to 63.
    CVRDCaption708Service mServices[64];
    CVRDCaption608DataQueue mField1Queue;
    CVRDCaption608DataQueue mField2Queue;
};
