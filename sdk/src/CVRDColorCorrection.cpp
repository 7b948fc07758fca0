// Colour-correction tables written word by word into the mapped registers.
#include "sdk/src/CVRDColorCorrection.h"

namespace {

const uint32_t kLUTRegisters[3] = {512, 1024, 1536};

uint32_t LUTEntry(double value)
{
    // Adding 0.5 and truncating rounds: 511.5 gives 512, and 1023.7 is limited to 1023. The range
    // tests come before the cast because converting an out-of-range double to int32_t is
    // undefined; the negated comparison also sends NaN to 0.
    const double v = value + 0.5;
    if (!(v > -2147483648.0))
        return 0;
    if (v >= 2147483648.0)
        return 1023;
    const int32_t n = int32_t(v);
    return n < 0 ? 0u : n > 1023 ? 1023u : uint32_t(n);
}

}  // namespace

CVRDColorCorrection::CVRDColorCorrection(uint32_t boardNumber, bool displayErrors, uint16_t boardType)
    : CVRDStatus(boardNumber, displayErrors, boardType, nullptr)
{
    m_lutSelector = 0;
    MapLUTRegisters(false);
}

bool CVRDColorCorrection::Open(uint32_t boardNumber)
{
    // The base result can be dropped because MapLUTRegisters tests IsOpen itself.
    CVRDStatus::Open(boardNumber);
    return MapLUTRegisters(false);
}

bool CVRDColorCorrection::MapLUTRegisters(bool keepEnable)
{
    if (!IsOpen()) {
        // Null pointers make SetLUTTables refuse to write while the board is closed.
        m_lut[0] = m_lut[1] = m_lut[2] = nullptr;
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        void* address = nullptr;
        m_lut[i] = GetRegisterAddress(kLUTRegisters[i], address) ? static_cast<volatile uint32_t*>(address) : nullptr;
    }
    SetLUTBank(m_lutSelector != 0 ? 3 : 1);
    if (!keepEnable)
        SetLUTEnable(m_lutSelector, false);
    return true;
}

bool CVRDColorCorrection::SetLUTTables(const double* first, const double* second, const double* third)
{
    const double* tables[3] = {first, second, third};
    // A closed board has no mapped window to write into.
    for (int t = 0; t < 3; ++t)
        if (tables[t] && !m_lut[t])
            return false;
    for (int t = 0; t < 3; ++t) {
        if (!tables[t])
            continue;
        for (uint32_t i = 0; i < kLUTWords; ++i) {
            const uint32_t a = LUTEntry(tables[t][2 * i]);
            const uint32_t b = LUTEntry(tables[t][2 * i + 1]);
            // The even entry lands in bits 6-15 and the odd one in bits 22-31: a = 1 and b = 2
            // give 0x800040.
            m_lut[t][i] = ((b << 16) + a) << 6;
        }
    }
    return true;
}
