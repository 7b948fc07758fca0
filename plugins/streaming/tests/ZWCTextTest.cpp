// Splitting, trimming and device names of the plug-ins' shared code.
#include <gtest/gtest.h>

#include "plugins/streaming/zwccommon/ZWCText.h"

// Pins down the text helpers by fixed examples: splitting at a delimiter, trimming white space,
// taking a device name out of an identifier and writing numbers as text.
TEST(ZWCText, SplitFollowsLineReadingRules) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitText("", '|'), V{});
    // A trailing delimiter ends the last piece without opening an empty one after it; empty pieces
    // elsewhere are kept.
    EXPECT_EQ(SplitText("a|b|", '|'), (V{"a", "b"}));
    EXPECT_EQ(SplitText("|a", '|'), (V{"", "a"}));
    EXPECT_EQ(SplitText("a||b", '|'), (V{"a", "", "b"}));
    EXPECT_EQ(SplitText("a", '|'), (V{"a"}));
}

TEST(ZWCText, TrimAndDeviceName) {
    EXPECT_EQ(TrimText(" \t a b\n"), "a b");
    EXPECT_EQ(TrimText(" \t\n"), "");
    EXPECT_EQ(DeviceNameFromIdentifier("  Tolvan 4 - 0"), "Tolvan 4");
    EXPECT_EQ(DeviceNameFromIdentifier("Velmar 88 - 1, Slot 3\n"), "Velmar 88");
    EXPECT_EQ(DeviceNameFromIdentifier(" NoDash "), "NoDash");
    EXPECT_EQ(NumberToText(0), "0");
    EXPECT_EQ(NumberToText(12), "12");
}
