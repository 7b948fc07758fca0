// Colour-correction tables written through the mapped register window and
// read back through register reads; entries round and clamp to 0-1023.
#include <gtest/gtest.h>

#include <vector>

#include "CardTestSupport.h"
#include "sdk/src/CVRDColorCorrection.h"

using cardtest::SimBoard;

namespace {

// Checks that three 1024-entry tables of doubles land in registers as packed pairs of 10-bit
// values, that a null table leaves its registers untouched, and that a board that is not open
// refuses table writes. Word builds the expected register, with the even entry in bits 6-15 and
// the odd one in bits 22-31. The simulated board must exist before the card opens, and the tables
// start at registers 512, 1024 and 1536.
uint32_t Word(uint32_t a, uint32_t b)
{
    return ((b << 16) + a) << 6;
}

TEST(CVRDColorCorrection, TablesReadBackThroughRegisters)
{
    SimBoard board(DEVICE_ID_TOLVAN4);
    CVRDColorCorrection card(0);
    ASSERT_TRUE(card.IsOpen());
    std::vector<double> first(1024), second(1024), third(1024);
    for (int i = 0; i < 1024; ++i) {
        first[i] = i;
        second[i] = 1023 - i;
        third[i] = i * 0.5;
    }
    // Entries 0 to 5 are the edge cases: below range, above range, just under and just over a
    // half, and magnitudes no integer type holds, which have to be clamped before any conversion.
    first[0] = -3.0;
    first[1] = 2000.0;
    first[2] = 511.4;
    first[3] = 511.6;
    first[4] = -1e300;
    first[5] = 1e300;
    ASSERT_TRUE(card.SetLUTTables(first.data(), second.data(), third.data()));
    uint32_t value = 0;
    ASSERT_TRUE(card.ReadRegister(512, value));
    EXPECT_EQ(value, Word(0, 1023));
    ASSERT_TRUE(card.ReadRegister(513, value));
    EXPECT_EQ(value, Word(511, 512));
    // Spelled out without Word, so a mistake in the helper cannot hide: 511 and 512 give
    // 0x80007fc0.
    EXPECT_EQ(value, ((512u << 16) + 511u) << 6);
    ASSERT_TRUE(card.ReadRegister(514, value));
    EXPECT_EQ(value, Word(0, 1023));
    for (uint32_t i = 3; i < 512; ++i) {
        ASSERT_TRUE(card.ReadRegister(512 + i, value));
        EXPECT_EQ(value, Word(2 * i, 2 * i + 1)) << i;
        ASSERT_TRUE(card.ReadRegister(1024 + i, value));
        EXPECT_EQ(value, Word(1023 - 2 * i, 1022 - 2 * i)) << i;
        ASSERT_TRUE(card.ReadRegister(1536 + i, value));
        // i x 0.5 + 0.5 truncated: entry 2i gives i, entry 2i + 1 gives i + 1 (rounding the half up)
        EXPECT_EQ(value, Word(i, i + 1)) << i;
    }
}

TEST(CVRDColorCorrection, NullTableLeavesItsLUTAlone)
{
    SimBoard board(DEVICE_ID_TOLVAN4);
    CVRDColorCorrection card(0);
    ASSERT_TRUE(card.IsOpen());
    // The marker's low six bits are 0x38, while Word leaves them zero for any pair, so an
    // overwritten register cannot pass for an untouched one.
    for (uint32_t reg : {512u, 1024u, 1536u})
        card.WriteRegister(reg + 7, 0x12345678u);
    std::vector<double> table(1024, 100.0);
    ASSERT_TRUE(card.SetLUTTables(nullptr, table.data(), nullptr));
    uint32_t value = 0;
    card.ReadRegister(512 + 7, value);
    EXPECT_EQ(value, 0x12345678u);
    card.ReadRegister(1536 + 7, value);
    EXPECT_EQ(value, 0x12345678u);
    card.ReadRegister(1024 + 7, value);
    EXPECT_EQ(value, Word(100, 100));
}

TEST(CVRDColorCorrection, ClosedBoardAnswersFalse)
{
    SimBoard board(DEVICE_ID_TOLVAN4);
    CVRDColorCorrection card(57);  // no such board
    ASSERT_FALSE(card.IsOpen());
    EXPECT_FALSE(card.MapLUTRegisters(false));
    std::vector<double> table(1024, 1.0);
    EXPECT_FALSE(card.SetLUTTables(table.data(), table.data(), table.data()));
    EXPECT_FALSE(card.SetLUTTables(nullptr, table.data(), nullptr));
    // Opening maps the window; closing and mapping again unmaps it.
    EXPECT_TRUE(card.Open(0));
    EXPECT_TRUE(card.SetLUTTables(table.data(), nullptr, nullptr));
    card.Close();
    EXPECT_FALSE(card.MapLUTRegisters(false));
    EXPECT_FALSE(card.SetLUTTables(table.data(), nullptr, nullptr));
}

}  // namespace
