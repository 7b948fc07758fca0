/*
 * Pins the naming and flag behaviour of the base classes through freshly made RynLib and RynData
 * objects. Names are compared exactly, copied out under a buffer limit and cut when set too long.
 */
#include "media/core/RynData.h"
#include "media/core/RynLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(RynBase, NamesAreExactAndCaseSensitive)
{
    RynLib lib;
    RynData data;
    EXPECT_TRUE(lib.IsName("RynLib"));
    EXPECT_FALSE(lib.IsName("rynlib"));
    EXPECT_FALSE(lib.IsName(nullptr));
    EXPECT_TRUE(data.IsName("RynData"));
    EXPECT_TRUE(lib.HasNamePart("Lib"));
    EXPECT_FALSE(lib.HasNamePart("Data"));
    EXPECT_FALSE(lib.IsSameName(nullptr));
    // The names "RynLib" and "RynData" differ, while two separate RynLib objects below count as
    // the same name.
    EXPECT_FALSE(lib.IsSameName(&data));
    RynLib other;
    EXPECT_TRUE(lib.IsSameName(&other));
    EXPECT_TRUE(lib.IsSameNameAs(&other));
    EXPECT_FALSE(lib.IsSameNameAs(nullptr));
}

TEST(RynBase, GetNameAlwaysTerminatesAndCuts)
{
    RynLib lib;
    struct Case {
        // The size counts the terminator: 6 leaves room for five characters, "RynLi", and 7 is the
        // first size that holds the whole name.
        int size;
        const char* expected;
    } cases[] = {{1, ""}, {4, "Ryn"}, {6, "RynLi"}, {7, "RynLib"}, {64, "RynLib"}};
    for (const Case& c : cases) {
        char buffer[64];
        // The filler makes a missing terminator show up as trailing x characters.
        memset(buffer, 'x', sizeof buffer);
        lib.GetName(buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
    }
    char untouched[4] = {'a', 'b', 'c', 'd'};
    // With size 0 there is no room even for a terminator, so nothing may be written.
    lib.GetName(untouched, 0);
    EXPECT_EQ(untouched[0], 'a');
}

TEST(RynBase, SetNameCutsTo259Characters)
{
    RynLib lib;
    std::string longName(400, 'n');
    lib.SetName(longName.c_str());
    EXPECT_EQ(strlen(lib.TypeName()), 259u);
    char buffer[1024];
    lib.GetName(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string(259, 'n'));
}

TEST(RynBase, FlagsAndConstants)
{
    RynLib lib;
    EXPECT_FALSE(lib.GetPerformance());
    lib.SetPerformance(true);
    EXPECT_TRUE(lib.GetPerformance());
    EXPECT_TRUE(lib.ConstTrue());
    EXPECT_FALSE(lib.ConstFalse());
    EXPECT_EQ(lib.Is64Bit(), sizeof(void*) == 8);
    lib.Reserved(0);
}
