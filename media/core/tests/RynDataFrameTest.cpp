#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A data object that reports its own destruction.
class Tracked : public RynData {
public:
    Tracked(const char* name, int* deaths) : m_deaths(deaths) { SetName(name); }
    ~Tracked() override { ++*m_deaths; }

private:
    int* m_deaths;
};

} // namespace

TEST(RynDataFrame, SixteenPlacesThenFull)
{
    RynDataFrame f;
    EXPECT_TRUE(f.IsName("RynDataFrame"));
    EXPECT_EQ(f.GetCount(), 0u);
    EXPECT_EQ(f.AddItem(nullptr, 0), 3);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(f.AddItem(new RynDataVideoImage, 0), 0);
    RynDataVideoImage extra;
    EXPECT_EQ(f.AddItem(&extra, 1), 4);
    EXPECT_EQ(f.GetCount(), 16u);
    EXPECT_EQ(f.GetItem(16), nullptr);
    EXPECT_EQ(f.CountItems("RynDataVideoImage"), 16u);
    EXPECT_EQ(f.RemoveItem("RynDataVideoImage"), 0);
    EXPECT_EQ(f.GetItem(15), nullptr);
    EXPECT_EQ(f.GetCount(), 15u);
}

TEST(RynDataFrame, RemoveTakesTheLastOfItsTypeAndPacks)
{
    int deaths = 0;
    RynDataFrame f;
    auto* v1 = new Tracked("RynDataVideoImage", &deaths);
    auto* a = new Tracked("RynDataBlip", &deaths);
    auto* v2 = new Tracked("RynDataVideoImage", &deaths);
    f.AddItem(v1, 0);
    f.AddItem(a, 0);
    f.AddItem(v2, 0);
    EXPECT_EQ(f.FindItem("RynDataVideoImage", 1), v2);
    EXPECT_EQ(f.RemoveItem("RynDataVideoImage"), 0);
    EXPECT_EQ(deaths, 1);   // v2, which the container owned
    EXPECT_EQ(f.GetCount(), 2u);
    EXPECT_EQ(f.FindItem("RynDataVideoImage", 0), v1);
    EXPECT_EQ(f.FindItem("RynDataVideoImage", 1), nullptr);
    EXPECT_EQ(f.CountItems("RynDataAncillary"), 0u);
    EXPECT_EQ(f.RemoveItem("RynDataAncillary"), 15);
    EXPECT_EQ(f.RemoveItem("ryndatablip"), 15);   // names match with letter case
    // Removing from the front moves the rest down.
    EXPECT_EQ(f.RemoveItem("RynDataVideoImage"), 0);
    EXPECT_EQ(f.GetItem(0), a);
    EXPECT_EQ(f.GetItem(1), nullptr);
}

TEST(RynDataFrame, OwnedItemsDieWithTheContainerAndCallersKeepTheirs)
{
    int deaths = 0;
    Tracked mine("RynDataBlip", &deaths);
    {
        RynDataFrame f;
        f.AddItem(new Tracked("RynDataVideoImage", &deaths), 0);
        f.AddItem(&mine, 1);
        EXPECT_EQ(f.RemoveItem("RynDataBlip"), 0);   // not owned: left alive
        EXPECT_EQ(deaths, 0);
        f.AddItem(&mine, 1);
    }
    EXPECT_EQ(deaths, 1);
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataFrame, ValuesAndSwap)
{
    RynDataFrame a;
    RynDataFrame b;
    a.SetValue1(-1);
    a.SetValue2(2);
    a.SetValue3(3);
    a.SetValue4(7);
    a.SetValue5(5);
    EXPECT_EQ(a.GetValue64(), -1);
    EXPECT_EQ(a.GetValue2(), 2);
    EXPECT_EQ(a.GetValue3(), 3);
    EXPECT_EQ(a.GetValue4(), 7);
    EXPECT_EQ(a.GetValue5(), 5);
    RynDataVideoImage keep;
    a.AddItem(new RynDataVideoImage, 0);
    a.AddItem(&keep, 1);
    a.Swap(&b);
    EXPECT_EQ(a.GetCount(), 0u);
    EXPECT_EQ(a.GetValue4(), 0);
    EXPECT_EQ(b.GetCount(), 2u);
    EXPECT_EQ(b.GetValue4(), 7);
    EXPECT_EQ(b.GetValue64(), -1);
    EXPECT_EQ(b.GetItem(1), &keep);
    EXPECT_TRUE(b.IsNotOwned(1));
    EXPECT_FALSE(b.IsNotOwned(0));
}

// Ownership travels with the item: after the swap each container frees
// exactly what it owns, so the sanitizers see no leak and no double free.
TEST(RynDataFrame, SwapItemsOfTypeCarriesTheOwnershipFlags)
{
    int deaths = 0;
    Tracked callers("RynDataAncillary", &deaths);
    {
        RynDataFrame a;
        RynDataFrame b;
        a.AddItem(new Tracked("RynDataVideoImage", &deaths), 0);
        a.AddItem(new Tracked("RynDataAncillary", &deaths), 0);   // owned by a
        b.AddItem(&callers, 1);                                    // the caller's
        EXPECT_FALSE(a.SwapItemsOfType(&b, "RynDataAncillary"));
        EXPECT_EQ(a.GetItem(1), &callers);
        EXPECT_TRUE(a.IsNotOwned(1));
        EXPECT_FALSE(b.IsNotOwned(0));
        EXPECT_EQ(b.GetItem(0)->TypeName(), std::string("RynDataAncillary"));
    }
    EXPECT_EQ(deaths, 2);   // the image and the owned ancillary object, once each
}

TEST(RynDataFrame, SwapItemsOfTypeWalksBothInOrder)
{
    struct Case {
        int here;    // items of the type in this container
        int there;   // in the other
        bool answer;
        int swapped;
    };
    const Case cases[] = {
        {0, 0, false, 0}, {1, 1, false, 1}, {2, 1, false, 1}, {1, 2, true, 1}, {0, 1, true, 0}, {3, 3, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.here) + " here, " + std::to_string(c.there) + " there");
        RynDataFrame a;
        RynDataFrame b;
        std::vector<RynData*> mine;
        std::vector<RynData*> theirs;
        for (int i = 0; i < c.here; ++i) {
            a.AddItem(new RynDataVideoImage, 0);
            a.AddItem(new RynData, 0);
            mine.push_back(a.FindItem("RynDataVideoImage", i));
        }
        for (int i = 0; i < c.there; ++i) {
            b.AddItem(new RynData, 0);
            b.AddItem(new RynDataVideoImage, 0);
            theirs.push_back(b.FindItem("RynDataVideoImage", i));
        }
        EXPECT_EQ(a.SwapItemsOfType(&b, "RynDataVideoImage"), c.answer);
        for (int i = 0; i < c.swapped; ++i) {
            EXPECT_EQ(a.FindItem("RynDataVideoImage", i), theirs[i]);
            EXPECT_EQ(b.FindItem("RynDataVideoImage", i), mine[i]);
        }
        EXPECT_EQ(a.GetCount(), static_cast<unsigned>(2 * c.here));
    }
}

// Keys by number on purpose: the test checks the numbers the protocol fixes.
TEST(RynDataFrame, HasNoKeysOfItsOwn)
{
    RynDataFrame f;
    int64_t v = 0;
    EXPECT_EQ(f.QueryType64(1, &v), 3);
    EXPECT_EQ(f.SetType64(0, 99), 0);
    EXPECT_EQ(f.Get64(0), 99);
}
