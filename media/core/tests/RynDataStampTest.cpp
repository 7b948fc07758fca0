/*
 * Checks which integer keys a RynDataStamp takes, how a stored value is narrowed, and that Set
 * carries keys 0, 1 and 2 to another object.
 */
#include "media/core/RynDataStamp.h"
#include "DataKeyTable.h"

#include <gtest/gtest.h>

TEST(RynDataStamp, KeyTable)
{
    RynDataStamp s;
    EXPECT_TRUE(s.IsName("RynDataStamp"));
    keytable::CheckDefaults<int64_t>(s, {{1, 0}, {2, 0}});
    // Key 1 keeps the low 32 bits as unsigned: 0x100000002 comes back as 2.
    keytable::CheckKeys<int64_t>(s, {
        {1, 0xFFFFFFFFLL, 0, 4294967295LL},
        {1, -1, 0, 4294967295LL},
        {1, 0x100000002LL, 0, 2},
        {2, -1, 0, -1},
        {2, 3, 0, 3},
        {3, 1, 3, 0, 3},
    });
    keytable::CheckUnknownKeys(s, {3, 4, 100});
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataStamp, SetCopiesBothFieldsAndTheStamp)
{
    RynDataStamp a;
    a.SetType64(0, 1234);
    a.SetType64(1, 77);
    a.SetType64(2, 2);
    RynDataStamp b;
    EXPECT_EQ(b.Set(&a), 0);
    keytable::CheckSameValues<int64_t>(a, b, {0, 1, 2});
}
