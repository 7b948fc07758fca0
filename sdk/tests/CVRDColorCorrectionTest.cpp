// Colour-correction tables written through the mapped register window and
// read back through register reads; entries round and clamp to 0-1023.
#include <gtest/gtest.h>

#include <vector>

#include "CardTestSupport.h"
#include "sdk/src/CVRDColorCorrection.h"

using cardtest::SimBoard;

namespace {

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
