// Codec collection: keeping and numbering codecs, merging rows, choosing a
// codec per image pair with and without preferences, the report form of Do
// and dialog routing.
#include "CodecTestSupport.h"

#include "../../core/tests/TestSink.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataPack.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynPack.h"

#include <functional>

using namespace codectest;

namespace {

// A collection whose codecs the test scripts.
class ScriptedPack : public RynPack {
public:
    std::function<ScriptedCodec*(int)> make;
    RynCodec* CreateCodec(int number) override { return make ? make(number) : nullptr; }
    ScriptedCodec* codec(unsigned k) { return static_cast<ScriptedCodec*>(Kept(k)); }
};

const uint32_t X = fcc("dvsd");

int64_t get64n(RynData& d, int key)
{
    int64_t v = 0;
    d.QueryType64N(key, &v, 0);
    return v;
}

// Codecs 0..4: 0 decodes X (any raster); 1 fails to open; 2 decodes X at
// 720x576 only and compresses 2vuy to X; 3 has no rows; 4 decodes X.
ScriptedCodec* standard(int number, int* destroyed)
{
    auto* c = new ScriptedCodec(number == 1 ? 7 : 0, destroyed);
    if (number == 0)
        c->AddRow(X, fcc("2vuy"), 2, 0, 0, "zero");
    if (number == 2) {
        c->AddRow(X, fcc("2vuy"), 2, 720, 576, "two");
        c->AddRow(fcc("2vuy"), X, 1, 720, 576, "two-enc");
    }
    if (number == 4)
        c->AddRow(X, fcc("v210"), 2, 0, 0, "four");
    return c;
}

void setPreference(RynPack& pack, std::vector<std::pair<int64_t, uint32_t>> rows)
{
    RynDataPack prefs;
    for (size_t i = 0; i < rows.size(); ++i) {
        prefs.SetType64N(RynDataPack::kCodec, rows[i].first, unsigned(i));
        prefs.SetType64N(RynDataPack::kCode, rows[i].second, unsigned(i));
    }
    ASSERT_EQ(0, pack.Set(&prefs));
}

struct Fixture : ::testing::Test {
    TestSink sink;   // outlives the collection, which still logs while closing
    int destroyed = 0;
    ScriptedPack pack;
    void SetUp() override
    {
        pack.AttachLib(&sink, 0);
        pack.make = [this](int n) { return n < 5 ? standard(n, &destroyed) : nullptr; };
        ASSERT_EQ(0, pack.Open());
    }
    int decodeWith(int w, int h, uint32_t src = 0)
    {
        RynDataVideoImage s, t;
        makeImage(s, src ? src : X, w, h, 0);
        t.SetType64(RynDataVideoImage::kPixelFormat, fcc("2vuy"));
        for (unsigned k = 0; k < pack.KeptCount(); ++k)
            pack.codec(k)->decompressCalls = 0;
        const int r = pack.Do(&s, &t);
        if (r != 0)
            return -r;
        for (unsigned k = 0; k < pack.KeptCount(); ++k)
            if (pack.codec(k)->decompressCalls)
                return int(k);
        return -100;
    }
};
using CodecPack = Fixture;

} // namespace

TEST_F(CodecPack, FailedOpenTakesNoPositionAndRowsCarryIndex)
{
    ASSERT_EQ(4u, pack.KeptCount());
    EXPECT_EQ(1, destroyed);   // the codec whose Open failed
    RynDataCodecFeatures f;
    ASSERT_EQ(0, pack.Query(&f));
    EXPECT_EQ(4, get(f, RynDataCodecFeatures::kRows));
    std::vector<int64_t> positions;
    for (unsigned r = 0; r < 4; ++r) {
        int64_t p = 0;
        f.QueryType64N(RynDataCodecFeatures::kPosition, &p, r);
        positions.push_back(p);
    }
    EXPECT_EQ((std::vector<int64_t>{0, 1, 1, 3}), positions);   // codec 2 became index 1, codec 4 index 3
    EXPECT_EQ(0u, sink.All().find("Open: RynLib\n"));
    // The codecs share the collection's message sink.
    EXPECT_EQ(&sink, pack.Kept(0)->GetLib(0));
}

TEST_F(CodecPack, ChoiceFollowsOrderAndPreferences)
{
    EXPECT_EQ(0, decodeWith(720, 576));   // first fitting row
    setPreference(pack, {{1, X}});
    EXPECT_EQ(1, decodeWith(720, 576));   // the preferred codec fits
    // The preferred codec has no row for this raster: the last fitting row.
    EXPECT_EQ(3, decodeWith(1920, 1080));
    setPreference(pack, {{-1, X}, {1, X}});
    EXPECT_EQ(0, decodeWith(720, 576));   // -1 is no preference; the first row for X decides
    setPreference(pack, {{3, fcc("dvcp")}});
    EXPECT_EQ(0, decodeWith(720, 576));   // a preference for another fourcc
    // A codec fourcc no row decodes.
    setPreference(pack, {});
    EXPECT_EQ(-3, decodeWith(720, 576, fcc("dv5p")));
}

TEST_F(CodecPack, CompressionNeedsTheTargetFourcc)
{
    RynDataVideoImage s, t;
    makeImage(s, fcc("2vuy"), 720, 576);
    t.SetType64(RynDataVideoImage::kPixelFormat, fcc("dvh5"));
    EXPECT_EQ(3, pack.Do(&s, &t));
    EXPECT_EQ(0, pack.codec(1)->compressCalls);
    t.SetType64(RynDataVideoImage::kPixelFormat, X);
    EXPECT_EQ(0, pack.Do(&s, &t));
    EXPECT_EQ(1, pack.codec(1)->compressCalls);
    makeImage(s, fcc("2vuy"), 720, 480);
    EXPECT_EQ(3, pack.Do(&s, &t));
    // The chosen codec's failure is passed through, with no retry.
    makeImage(s, fcc("2vuy"), 720, 576);
    pack.codec(1)->hookResult = 12;
    EXPECT_EQ(12, pack.Do(&s, &t));
}

TEST_F(CodecPack, ReportNamesTheRowThatMakesAnImage)
{
    RynDataVideoImage img;
    img.SetType64(RynDataVideoImage::kPixelFormat, X);   // width and height 0: the fourcc alone decides
    RynDataCodecFeatures out;
    ASSERT_EQ(0, pack.Do(&img, &out));
    EXPECT_EQ(fcc("2vuy"), uint32_t(get64n(out, RynDataCodecFeatures::kInputCode)));
    EXPECT_EQ(720, get64n(out, RynDataCodecFeatures::kMaxWidth));
    EXPECT_EQ(1, get64n(out, RynDataCodecFeatures::kDirection));
    EXPECT_EQ(1, get64n(out, RynDataCodecFeatures::kPosition));
    RynPath name;
    out.QueryTypePathN(RynDataCodecFeatures::kDisplayName, &name, 0);
    EXPECT_TRUE(name.EqualsNarrow("two-enc"));
    RynDataVideoImage other;
    makeImage(other, X, 1920, 1080);
    RynDataCodecFeatures none;
    EXPECT_EQ(3, pack.Do(&other, &none));
    RynDataControl c;
    EXPECT_EQ(3, pack.Do(&c, &none));
}

TEST_F(CodecPack, DialogRequestsReachTheRowsCodec)
{
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, 27);
    c.SetType64(RynDataControl::kArgument, 3);
    c.SetType64(RynDataControl::kArgument2, 44);
    c.SetType64(RynDataControl::kSpeed, 0x55);   // the parent window
    EXPECT_EQ(5, pack.Write(&c));   // the scripted About answers 5
    EXPECT_EQ((std::vector<uint32_t>{2, 44, 0, 0x55, 0}), pack.codec(3)->dialog);
    c.SetType64(RynDataControl::kArgument, 2);   // codec index 2 publishes no row
    EXPECT_EQ(8, pack.Write(&c));
    EXPECT_TRUE(pack.codec(2)->dialog.empty());
}

TEST_F(CodecPack, CloseEmptiesAndOpenRebuildsPreferencesSurvive)
{
    setPreference(pack, {{1, X}});
    ASSERT_EQ(0, pack.Close());
    EXPECT_EQ(5, destroyed);
    RynDataCodecFeatures f;
    pack.Query(&f);
    EXPECT_EQ(0, get(f, RynDataCodecFeatures::kRows));
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, RynDataControl::kCueOutput);
    EXPECT_EQ(3, pack.Write(&c));   // no rows at all
    EXPECT_EQ(-3, decodeWith(720, 576));
    RynDataPack prefs;
    ASSERT_EQ(0, pack.Query(&prefs));
    EXPECT_EQ(1, get(prefs, RynDataPack::kRows));
    ASSERT_EQ(0, pack.Open());
    EXPECT_EQ(1, decodeWith(720, 576));
}

TEST(CodecPackEmpty, NoCodecStillOpens)
{
    RynPack pack;
    ScriptedPack empty;
    ASSERT_EQ(0, empty.Open());
    RynDataVideoImage s, t;
    makeImage(s, X, 720, 576);
    t.SetType64(RynDataVideoImage::kPixelFormat, fcc("2vuy"));
    EXPECT_EQ(3, empty.Do(&s, &t));
    RynDataControl c;
    EXPECT_EQ(3, empty.Write(&c));
    EXPECT_EQ(3, empty.Query(&c));
    EXPECT_EQ(3, empty.Set(&c));
}
