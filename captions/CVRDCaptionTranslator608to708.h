// Turns the 608 byte pairs of each frame into CEA-708 caption data: eight
// translator channels (CC1-CC4, Tx1-Tx4) queue 708 commands for their
// services, XDS pairs go to an XDS decoder, and once a frame the queued
// service blocks are packed into one caption channel packet sized for the
// frame rate, which the 708 encoder wraps with the frame's 608 pairs and the
// service information into a SMPTE 334 caption distribution packet.
#pragma once

#include "captions/CVRDCaptionEncoder708.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CVRDCaptionTranslatorChannel608to708.h"
#include "captions/CVRDXDSDecodeChannel608.h"
#include "captions/CaptionData.h"
#include "captions/CaptionSdkBridge.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>

class CVRDCaptionTranslator608to708 : public CVRDCaptionLogConfig
{
public:
    static bool Create(VRDSharedRef<CVRDCaptionTranslator608to708>& outRef);

    CVRDCaptionTranslator608to708();
    ~CVRDCaptionTranslator608to708() override = default;

    void SetLogMask(uint64_t mask) override;
    void SetLogStream(std::ostream* stream) override;

    virtual int Reset();
    virtual bool SetDisplayChannel(int channel);
    virtual bool SetChannelServiceNumber(int channel, int serviceNumber);
    virtual int GetChannelServiceNumber(int channel) const;
    virtual bool SetChannelEnabled(int channel, bool enabled);
    virtual bool GetChannelEnabled(int channel) const;
    virtual bool GetCaptionChannelPacket(const uint8_t*& outBuffer, int& outSize);
    virtual bool ProcessNew608FrameData(const CaptionData& data);
    virtual bool MakeSMPTE334AncPacket(VRDFrameRate frameRate, int field, const uint16_t*& outWords,
                                       int& outWordCount);
    virtual bool InsertAncPacketIntoLine(void* frame, VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat,
                                         int frameLine);
    virtual void SetEncoderFlag(bool flag);
    virtual bool ProcessNew608FrameData(const CaptionData* data);
    virtual bool Process608Pair(uint8_t byte1, uint8_t byte2, int field);
    virtual bool ProcessChannelPair(uint8_t byte1, uint8_t byte2, int field, int channel);
    virtual bool ProcessXDSPair(uint8_t byte1, uint8_t byte2, int field);
    virtual int DetermineChannel(uint8_t byte1, uint8_t byte2, int field);
    virtual bool BuildCaptionChannelPacket(VRDFrameRate frameRate);
    // Rates outside the table take the capacity of the nearest rate in it;
    // an unknown rate carries nothing.
    virtual int GetCaptionChannelCapacity(VRDFrameRate frameRate) const;
    virtual bool AddChannelServiceBlocks(int channel, uint8_t* packet, int position, int limit, int& outPosition);
    virtual bool UpdateServiceInfo();
    virtual void DumpDisplayScreen();

    CVRDCaptionTranslatorChannel608to708* GetChannel(int channel) const;
    CVRDCaptionEncoder708* GetEncoder() const { return mEncoder.Get(); }
    int GetCurrentChannel(int field) const { return mCurrentChannel[field == 2 ? 1 : 0]; }

    CVRDCaptionTranslator608to708(const CVRDCaptionTranslator608to708&) = delete;
    CVRDCaptionTranslator608to708& operator=(const CVRDCaptionTranslator608to708&) = delete;

private:
    int32_t mDisplayChannel = 0;
    int32_t mCurrentChannel[2] = {0, 2};
    VRDSharedRef<CVRDCaptionTranslatorChannel608to708> mChannels[9];
    VRDSharedRef<CVRDXDSDecodeChannel608> mXDS;
    VRDSharedRef<CVRDCaptionEncoder708> mEncoder;
    uint16_t mLastControlCode[2] = {0, 0};
    bool m608Service = true;
};
