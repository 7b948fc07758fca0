// Engine choice record: fresh values, keys, copying and foreign records.
#include "ingestdesk/engines/EngineDataStavel.h"

#include "media/core/data/RynDataWindow.h"

#include <gtest/gtest.h>

TEST(EngineDataStavel, FreshRecordIsEmpty)
{
    EngineDataStavel r;
    EXPECT_TRUE(r.IsName("EngineDataStavel"));
    EXPECT_EQ(r.Get64(EngineDataStavel::kKind), 0);
    EXPECT_EQ(r.Get64(EngineDataStavel::kDeck), 0);
    // The path starts as "x", so the check for empty below passes only if the query really
    // overwrites it; an unset path is still answered with 0, not refused.
    RynPath p("x");
    EXPECT_EQ(r.QueryTypePath(EngineDataStavel::kClipPath, &p), 0);
    EXPECT_TRUE(p.IsEmpty());
}

TEST(EngineDataStavel, KeysStoreAndOthersGoToBase)
{
    EngineDataStavel r;
    EXPECT_EQ(r.SetType64(EngineDataStavel::kKind, EngineDataStavel::kCapture), 0);
    EXPECT_EQ(r.SetType64(EngineDataStavel::kDeck, 1), 0);
    EXPECT_EQ(r.SetPath(EngineDataStavel::kClipPath, RynPath("/clips/a.mov")), 0);
    // The literal 2 pins the number behind kCapture, so renumbering the kinds fails here.
    EXPECT_EQ(r.Get64(EngineDataStavel::kKind), 2);
    EXPECT_EQ(r.Get64(EngineDataStavel::kDeck), 1);
    EXPECT_TRUE(r.GetPath(EngineDataStavel::kClipPath).EqualsNarrow("/clips/a.mov"));
    // A key the record does have is still refused with 3 when the value is of the wrong type: a
    // number for the path here, a path for the kind next.
    EXPECT_EQ(r.SetType64(EngineDataStavel::kClipPath, 5), 3);
    EXPECT_EQ(r.SetPath(EngineDataStavel::kKind, RynPath("y")), 3);
    int64_t v = 0;
    EXPECT_EQ(r.QueryType64(4, &v), 3);   // key 4 by number on purpose: the record has none
    RynPath p;
    EXPECT_EQ(r.QueryTypePath(EngineDataStavel::kDeck, &p), 3);
    EXPECT_EQ(r.SetType64(EngineDataStavel::kTimeStamp, 77), 0);   // the time stamp is the base's
    EXPECT_EQ(r.Get64(EngineDataStavel::kTimeStamp), 77);
}

TEST(EngineDataStavel, QuerySetAndCopy)
{
    EngineDataStavel state, ui;
    state.SetType64(EngineDataStavel::kKind, EngineDataStavel::kPlayback);
    state.SetPath(EngineDataStavel::kClipPath, RynPath("/c.avi"));
    ASSERT_EQ(state.Query(&ui), 0);
    EXPECT_EQ(ui.Get64(EngineDataStavel::kKind), 1);
    ui.SetType64(EngineDataStavel::kDeck, 1);
    // ui took the kind and path from state in the Query, so setting it back changes the deck alone
    // and the path must still be there.
    ASSERT_EQ(state.Set(&ui), 0);
    EXPECT_EQ(state.Get64(EngineDataStavel::kDeck), 1);
    EXPECT_TRUE(state.GetPath(EngineDataStavel::kClipPath).EqualsNarrow("/c.avi"));

    // Source and destination are one object: a copy that cleared its destination first would lose
    // the path.
    EXPECT_EQ(state.Copy(&state, &state), 0);
    EXPECT_EQ(state.Get64(EngineDataStavel::kKind), 1);
    EXPECT_TRUE(state.GetPath(EngineDataStavel::kClipPath).EqualsNarrow("/c.avi"));
}

TEST(EngineDataStavel, ForeignRecordIsRefused)
{
    EngineDataStavel r;
    r.SetType64(EngineDataStavel::kKind, EngineDataStavel::kEditToTape);
    RynDataWindow w;
    EXPECT_EQ(r.Set(&w), 3);
    EXPECT_EQ(r.Set(nullptr), 3);
    // This 3 is the value of kEditToTape, not the refusal code above: both refused calls left the
    // kind as it was.
    EXPECT_EQ(r.Get64(EngineDataStavel::kKind), 3);
}
