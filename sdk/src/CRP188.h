// An RP-188 time code: the DBB, low and high words that the card's time-code
// registers and transfer records take (SMPTE 12M bit layout, frame rate
// digits in binary groups 3 and 4), built from a frame count or from
// hours/minutes/seconds/frames, with the matching text.
#ifndef CRP188_H
#define CRP188_H

#include <cstdint>
#include <string>

#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDRP188Data.h"
#include "sdk/include/VRDTimecodeFormat.h"

class CRP188 {
public:
    CRP188();
    CRP188(uint32_t frameCount, VRDTimecodeFormat format);
    virtual ~CRP188() = default;

    void Init();
    // Copies the three words into the record; answers whether a time code is held.
    bool GetRP188Reg(VRDRP188Data& record) const;
    void SetRP188FromFrameCount(uint32_t frameCount, VRDTimecodeFormat format);
    void SetRP188(uint32_t frames, uint32_t seconds, uint32_t minutes, uint32_t hours, VRDTimecodeFormat format);
    void ConvertFrameToHMSF(uint32_t frameCount, VRDTimecodeFormat format, uint32_t& hours, uint32_t& minutes,
                            uint32_t& seconds, uint32_t& frames) const;
    void UpdateRegistersFromText();

    void SetDropFrame(uint8_t flag);
    void SetColorFrame(uint8_t flag);
    void SetUserBitsFlag(uint32_t value, uint32_t which);
    void SetFieldID(uint32_t value);
    bool SetBinaryGroupFlags(uint32_t flag0, uint32_t flag1, uint32_t flag2);
    void SetRateDigits(VRDFrameRate rate);

    // Format 0 means the object's own format.
    uint32_t FramesPerSecond(VRDTimecodeFormat format = VRD_TCFORMAT_UNKNOWN) const;
    bool IsDropFrameFormat(VRDTimecodeFormat format = VRD_TCFORMAT_UNKNOWN) const;
    bool IsHighFrameRateFormat(VRDTimecodeFormat format = VRD_TCFORMAT_UNKNOWN) const;
    bool Is25FrameFamilyFormat(VRDTimecodeFormat format = VRD_TCFORMAT_UNKNOWN) const;
    VRDFrameRate FormatToFrameRate(VRDTimecodeFormat format = VRD_TCFORMAT_UNKNOWN) const;

    VRDTimecodeFormat GetFormat() const { return m_format; }
    bool IsValid() const { return m_valid; }
    const std::string& GetText() const { return m_text; }
    uint32_t GetFrames() const { return m_frames; }
    uint32_t GetSeconds() const { return m_seconds; }
    uint32_t GetMinutes() const { return m_minutes; }
    uint32_t GetHours() const { return m_hours; }
    uint32_t GetDBB() const { return m_dbb; }
    uint32_t GetLow() const { return m_low; }
    uint32_t GetHigh() const { return m_high; }

private:
    VRDTimecodeFormat Resolve(VRDTimecodeFormat format) const;

    VRDTimecodeFormat m_format;
    bool m_valid;
    bool m_userBits1;
    bool m_userBits2;
    uint32_t m_fieldID;
    bool m_dropFrame;
    bool m_colorFrame;
    std::string m_text;
    uint32_t m_frames;
    uint32_t m_seconds;
    uint32_t m_minutes;
    uint32_t m_hours;
    uint32_t m_dbb;
    uint32_t m_low;
    uint32_t m_high;
};

#endif
