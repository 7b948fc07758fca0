// Engine choice record: fresh values, keys, copying and foreign records.
#include "ingestdesk/engines/EngineDataStavel.h"

#include "media/core/data/RynDataWindow.h"

#include <gtest/gtest.h>

TEST(EngineDataStavel, FreshRecordIsEmpty)
{
    EngineDataStavel r;
    EXPECT_TRUE(r.IsName("EngineDataStavel"));
    EXPECT_EQ(r.Get64(1), 0);
    EXPECT_EQ(r.Get64(3), 0);
    RynPath p("x");
    EXPECT_EQ(r.QueryTypePath(2, &p), 0);
    EXPECT_TRUE(p.IsEmpty());
}

TEST(EngineDataStavel, KeysStoreAndOthersGoToBase)
{
    EngineDataStavel r;
    EXPECT_EQ(r.SetType64(1, 2), 0);
    EXPECT_EQ(r.SetType64(3, 1), 0);
    EXPECT_EQ(r.SetPath(2, RynPath("/clips/a.mov")), 0);
    EXPECT_EQ(r.Get64(1), 2);
    EXPECT_EQ(r.Get64(3), 1);
    EXPECT_TRUE(r.GetPath(2).EqualsNarrow("/clips/a.mov"));
    EXPECT_EQ(r.SetType64(2, 5), 3);
    EXPECT_EQ(r.SetPath(1, RynPath("y")), 3);
    int64_t v = 0;
    EXPECT_EQ(r.QueryType64(4, &v), 3);
    RynPath p;
    EXPECT_EQ(r.QueryTypePath(3, &p), 3);
    EXPECT_EQ(r.SetType64(0, 77), 0);   // the time stamp is the base's
    EXPECT_EQ(r.Get64(0), 77);
}

TEST(EngineDataStavel, QuerySetAndCopy)
{
    EngineDataStavel state, ui;
    state.SetType64(1, 1);
    state.SetPath(2, RynPath("/c.avi"));
    ASSERT_EQ(state.Query(&ui), 0);
    EXPECT_EQ(ui.Get64(1), 1);
    ui.SetType64(3, 1);
    ASSERT_EQ(state.Set(&ui), 0);
    EXPECT_EQ(state.Get64(3), 1);
    EXPECT_TRUE(state.GetPath(2).EqualsNarrow("/c.avi"));

    EXPECT_EQ(state.Copy(&state, &state), 0);
    EXPECT_EQ(state.Get64(1), 1);
    EXPECT_TRUE(state.GetPath(2).EqualsNarrow("/c.avi"));
}

TEST(EngineDataStavel, ForeignRecordIsRefused)
{
    EngineDataStavel r;
    r.SetType64(1, 3);
    RynDataWindow w;
    EXPECT_EQ(r.Set(&w), 3);
    EXPECT_EQ(r.Set(nullptr), 3);
    EXPECT_EQ(r.Get64(1), 3);
}
