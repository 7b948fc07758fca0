// The caption service information a CEA-708 caption distribution packet
// announces: per service number 0-63 whether it is active, its language, and
// the digital-CC, EasyReader and WideAspect flags, plus a change flag.  The
// block is copied in and out whole, so its layout is fixed.
#pragma once

#include "captions/CVRDCaptionLogConfig.h"

#include <cstdint>
#include <ostream>

// The align1, reserved and align2 bytes name each gap, so the members add up to 1 + 3 + 4 + 3 + 1
// + 1 + 1 + 1 + 1 = 16 bytes with no hidden padding.
struct ServiceInfoEntry
{
    bool active;
    uint8_t align1[3];
    int32_t serviceNumber;
    // Exactly three bytes with no room for a terminator, so it must not be handled as a C string.
    char language[3];
    bool digitalCC;
    uint8_t reserved;
    bool EasyReader;
    bool WideAspect;
    uint8_t align2;
};
static_assert(sizeof(ServiceInfoEntry) == 16, "service information entry is 16 bytes");

// The three align bytes bring the header to 4, so entry i starts at offset 4 + 16 * i; entry 63
// starts at 1012 and ends at 1028, the size asserted below.
struct ServiceInfoBlock
{
    bool bChange;
    uint8_t align[3];
    ServiceInfoEntry entries[64];
};
static_assert(sizeof(ServiceInfoBlock) == 4 + 64 * 16, "service information block layout");

class CVRDCaption708ServiceInfo : public CVRDCaptionLogConfig
{
public:
    // Has to stay equal to the length of ServiceInfoBlock::entries, which spells out the same 64;
    // ValidIndex bounds indexes by this constant.
    static const int kServiceCount = 64;

    CVRDCaption708ServiceInfo();
    ~CVRDCaption708ServiceInfo() override = default;

    virtual bool Reset();
    virtual bool InitServiceEntry(int index);
    virtual bool SetServiceInfoBlock(const ServiceInfoBlock* block);
    virtual const ServiceInfoBlock* GetServiceInfoBlock() const;
    virtual bool CheckServiceInfoBlock(const ServiceInfoBlock* block) const;
    virtual bool SetServiceEntry(int index, const ServiceInfoEntry* entry);
    virtual const ServiceInfoEntry* GetServiceEntry(int index) const;
    virtual bool CheckServiceEntry(int index, const ServiceInfoEntry* entry) const;
    virtual int CountActiveServices(int firstIndex) const;
    virtual bool ResetServiceIterator();
    virtual int GetServiceIterator() const;
    virtual int GetNextActiveService(bool includeCurrent);
    virtual bool SetServiceActive(int index, bool active);
    virtual bool GetServiceActive(int index) const;
    virtual int GetServiceNumber(int index) const;
    virtual bool SetServiceLanguage(int index, const char* language);
    virtual bool GetServiceLanguage(int index, char* outLanguage) const;
    virtual bool SetEasyReader(int index, bool on);
    virtual bool GetEasyReader(int index) const;
    virtual bool SetWideAspect(int index, bool on);
    virtual bool GetWideAspect(int index) const;
    virtual bool SetDigitalCC(int index, bool on);
    virtual bool GetDigitalCC(int index) const;
    virtual bool SetChanged(bool changed);
    virtual bool GetChanged() const;
    virtual std::ostream& Print(std::ostream& stream) const;

private:
    // Accepts 0 to 63, so -1 and 64 both fail before they can index the entries.
    static bool ValidIndex(int index) { return index >= 0 && index < kServiceCount; }

    unsigned mInstance;
    int32_t iterator = 0;
    // Has no initializer here, so the constructor has to fill it before anything reads it.
    ServiceInfoBlock mBlock;
};
