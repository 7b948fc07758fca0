// Card class that writes the colour-correction look-up tables straight into
// the mapped register window: three tables of 1024 10-bit entries, two to a
// register word, at registers 512, 1024 and 1536.
#ifndef CVRDCOLORCORRECTION_H
#define CVRDCOLORCORRECTION_H

#include "sdk/src/CVRDStatus.h"

class CVRDColorCorrection : public CVRDStatus {
public:
    static constexpr uint32_t kLUTEntries = 1024;
    static constexpr uint32_t kLUTWords = 512;

    CVRDColorCorrection(uint32_t boardNumber, bool displayErrors = false, uint16_t boardType = BOARDTYPE_VRD);

    using CVRDStatus::Open;
    bool Open(uint32_t boardNumber) override;
    virtual bool MapLUTRegisters(bool keepEnable);
    // Each table is null or 1024 doubles; entries are rounded and limited to
    // 0-1023. False, with nothing written, while the window is not mapped.
    virtual bool SetLUTTables(const double* first, const double* second, const double* third);

private:
    volatile uint32_t* m_lut[3] = {nullptr, nullptr, nullptr};
    uint32_t m_lutSelector = 0;
};

#endif
