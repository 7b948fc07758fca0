// Builds what a caption inserter sends each frame: a SMPTE 334 ancillary
// packet (DID 0x61, SDID 0x01) in 10-bit words whose user data is one
// CEA-708 caption distribution packet (CDP) carrying the frame's 608 pairs,
// a caption channel packet and, while services are active, the service
// information.  Also offers the builders of caption channel packet headers,
// service block headers, characters and window and pen commands.
#pragma once

#include "captions/CVRDCaption708ServiceInfo.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/Caption708Records.h"
#include "captions/CaptionData.h"
#include "captions/CaptionSdkBridge.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>
#include <deque>

// Parameters of the command builders: the window and pen records with real
// row and column counts.
typedef WindowDefinition DefineWindowParams;
typedef WindowAttributes SetWindowAttributesParams;
typedef PenAttributes SetPenAttributesParams;
typedef PenColor SetPenColorParams;
typedef PenLocation SetPenLocationParams;

const int VRD_CC708MaxPktSize = 256;

class CVRDCaptionEncoder708 : public CVRDCaptionLogConfig
{
public:
    static const int kWordBufferSize = 512;
    // Caption channel data waiting for room in a later CDP, in triplets.
    static const size_t kMaxPendingTriplets = 256;

    static bool Create(VRDSharedRef<CVRDCaptionEncoder708>& outRef);

    CVRDCaptionEncoder708();
    ~CVRDCaptionEncoder708() override = default;

    void SetLogMask(uint64_t mask) override;
    void SetLogStream(std::ostream* stream) override;

    virtual void Reset();
    virtual void ClearCaptionChannelPacket();
    virtual bool SetCaptionChannelPacket(const uint8_t* bytes, int count);
    virtual uint8_t* GetCaptionChannelPacket();
    virtual uint8_t* GetCaptionChannelPacketBuffer();
    virtual int GetCaptionChannelPacketSize() const;
    virtual bool SetCaptionChannelPacketSize(int size);

    virtual bool MakeCaptionChannelPacketHeader(int index, int packetSize, int& outNext);
    virtual bool MakeNullServiceBlockHeader(int index, int& outNext);
    virtual bool MakeServiceBlockHeader(int index, int serviceNumber, int blockSize);
    virtual bool MakeServiceBlockHeader(int index, int serviceNumber, int blockSize, int& outNext);
    virtual bool MakeServiceBlockCharData(int index, uint8_t byte, int& outNext);
    virtual bool MakeDefineWindowCommand(int index, int windowID, const DefineWindowParams& params, int& outNext);
    virtual bool MakeClearWindowsCommand(int index, uint8_t windowMap, int& outNext);
    virtual bool MakeDeleteWindowsCommand(int index, uint8_t windowMap, int& outNext);
    virtual bool MakeDisplayWindowsCommand(int index, uint8_t windowMap, int& outNext);
    virtual bool MakeHideWindowsCommand(int index, uint8_t windowMap, int& outNext);
    virtual bool MakeToggleWindowsCommand(int index, uint8_t windowMap, int& outNext);
    virtual bool MakeSetCurrentWindowCommand(int index, int windowID, int& outNext);
    virtual bool MakeSetWindowAttributesCommand(int index, const SetWindowAttributesParams& params, int& outNext);
    virtual bool MakeSetPenAttributesCommand(int index, const SetPenAttributesParams& params, int& outNext);
    virtual bool MakeSetPenColorCommand(int index, const SetPenColorParams& params, int& outNext);
    virtual bool MakeSetPenLocationCommand(int index, const SetPenLocationParams& params, int& outNext);
    virtual bool MakeDelayCommand(int index, uint8_t tenths, int& outNext);
    virtual bool MakeDelayCancelCommand(int index, int& outNext);
    virtual bool MakeResetCommand(int index, int& outNext);

    virtual bool Clear608CaptionData();
    virtual bool Set608CaptionData(int field, uint8_t byte1, uint8_t byte2, bool valid);
    virtual bool Set608CaptionData(const CaptionData& data);
    virtual bool MakeSMPTE334AncPacket(VRDFrameRate frameRate, int field, const uint16_t*& outWords,
                                       int& outWordCount);
    virtual bool MakeSMPTE334AncPacket(VRDFrameRate frameRate, int field);
    virtual bool MakeSMPTE334AncPacketFromData(const uint8_t* bytes, int count);
    // More than 255 bytes cannot be described by the data count: refused.
    virtual bool MakeSMPTE334AncPacketFromData(const uint8_t* bytes, int count, const uint16_t*& outWords,
                                               int& outWordCount);
    virtual bool SetServiceActive(int serviceNumber, bool active);
    virtual bool CopyServiceInfo(const ServiceInfoBlock* block);
    // False when the format is not supported or the packet does not fit.
    virtual bool WriteSMPTE334AncPacketToVideoFrame(void* frame, VRDVideoFormat videoFormat,
                                                    VRDFrameBufferFormat fbFormat, int frameLine, int firstWord);
    virtual void SetEncoderFlag(bool flag);
    virtual const uint16_t* GetSMPTE334AncPacketWords() const;
    virtual int GetSMPTE334AncPacketWordCount() const;

    virtual bool MakeAncPacketHeader(int& position);
    virtual bool MakeAncPacketChecksum(int& position);
    virtual bool MakeCDPHeader(int& position, VRDFrameRate frameRate, uint16_t sequenceCounter);
    virtual bool MakeCDPFooter(int& position, int cdpStart, uint16_t sequenceCounter);
    virtual bool MakeCCDataSection(int& position, VRDFrameRate frameRate, int field);
    virtual bool MakeCCDataTriplet(int& position, bool valid, int ccType, uint8_t byte1, uint8_t byte2);
    virtual bool MakeServiceInfoSection(int& position, int& outEntries, uint8_t& outHeader);

    bool InsertCDPIntoLine(void* frame, VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat, int frameLine,
                           int firstSample);

    CVRDCaption708ServiceInfo& GetServiceInfo() { return mServiceInfo; }
    const CaptionData& Get608CaptionData() const { return mCaptionData; }
    int GetPendingTripletCount() const { return int(mPending.size()); }
    bool GetEncoderFlag() const { return mEncoderFlag; }

    // CDP frame rate code, cc_count and 608 triplets for a frame rate; false
    // (0, 0, 0) for a rate the CDP cannot describe.
    static bool GetCDPFrameRateInfo(VRDFrameRate frameRate, int& outCode, int& outCCCount, int& outTriplets608);

    CVRDCaptionEncoder708& operator=(const CVRDCaptionEncoder708&) { return *this; }
    CVRDCaptionEncoder708(const CVRDCaptionEncoder708&) = delete;

private:
    struct Triplet
    {
        int ccType;
        uint8_t byte1;
        uint8_t byte2;
    };
    std::ostream& ErrorLog() const;
    bool Fits(const char* operation, int index, int length);
    bool ParameterError(const char* operation);
    bool PutWord(int& position, uint8_t byte);

    CaptionData mCaptionData;
    uint8_t mPacket[VRD_CC708MaxPktSize];
    int32_t mPacketSize = 0;
    int32_t mPacketSequence = 0;
    uint16_t mWords[kWordBufferSize];
    int32_t mWordCount = 0;
    uint16_t mCDPSequence = 0;
    CVRDCaption708ServiceInfo mServiceInfo;
    int32_t mServiceEntriesPerCDP = 15;
    bool mEncoderFlag = false;
    std::deque<Triplet> mPending;
};
