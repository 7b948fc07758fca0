// Codec module base: dispatch by fourcc, the keys carried after a hook,
// dialog routing, queries and the image description bytes (read back by an
// independent Python struct decoder).
#include "CodecTestSupport.h"

#include "../../core/tests/TestSink.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"

using namespace codectest;

namespace {

// A source with a nonzero value under each key a codec should carry over, and a target that holds
// only the wanted format. A key that was not copied therefore shows up as a difference.
struct Images {
    RynDataVideoImage source;
    RynDataVideoImage target;
    Images(uint32_t sourceFourcc)
    {
        makeImage(source, sourceFourcc, 64, 32);
        source.SetType64(RynDataVideoImage::kFrameNumber, 41);
        source.SetType64(RynDataVideoImage::kBottomUp, 1);
        source.SetType64(RynDataVideoImage::kFieldMode, 2);
        source.SetType64(RynDataVideoImage::kTimeCode, 900);
        source.SetType64(RynDataVideoImage::kCaptureTime, 5555);
        source.SetType64(RynDataVideoImage::kDropFrame, 1);
        source.SetTypeRect(RynDataVideoImage::kPixelAspect, RynRect(0, 0, 16, 9));
        source.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
        target.SetType64(RynDataVideoImage::kPixelFormat, fcc("AVdn"));
    }
};

} // namespace

TEST(CodecBase, CompressionCarriesSourceKeysAndClearsPitch)
{
    ScriptedCodec codec;
    Images im(fcc("2vuy"));
    ASSERT_EQ(0, codec.Do(&im.source, &im.target));
    EXPECT_EQ(1, codec.compressCalls);
    EXPECT_EQ(64, get(im.target, RynDataVideoImage::kWidth));   // the hook's 7 is overwritten
    EXPECT_EQ(32, get(im.target, RynDataVideoImage::kHeight));
    // The hook leaves a pitch of 1234, as the decompression cases of the dispatch test show; after
    // a compression the base resets it to 0.
    EXPECT_EQ(0, get(im.target, RynDataVideoImage::kRowBytes));
    // Plain key numbers, all read as 64-bit values; the streamed key tells which one failed. The
    // aspect and the frame rate have types of their own and are compared separately below.
    for (int key : {6, 7, 11, 12, 18, 20})
        EXPECT_EQ(get(im.source, key), get(im.target, key)) << key;
    EXPECT_EQ(RynRect(0, 0, 16, 9), im.target.GetRect(RynDataVideoImage::kPixelAspect));
    ZAVTimeBase tb;
    im.target.QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &tb);
    ZAVTimeBase sb;
    im.source.QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &sb);
    EXPECT_TRUE(tb == sb);
}

// An uncompressed source such as v210 goes to the compression hook, a compressed one such as AVdn
// to the decompression hook.
TEST(CodecBase, DispatchByMediaType)
{
    struct Case {
        uint32_t fourcc;
        int compress, decompress;
    } cases[] = {
        {fcc("v210"), 1, 0}, {fcc("AVdn"), 0, 1}, {fcc("sowt"), 0, 1},   // audio takes the decompression path
    };
    for (const Case& c : cases) {
        // A new codec and new images for each case keep the call counters and the copied keys from
        // leaking into the next one.
        ScriptedCodec codec;
        Images im(c.fourcc);
        EXPECT_EQ(0, codec.Do(&im.source, &im.target));
        EXPECT_EQ(c.compress, codec.compressCalls);
        EXPECT_EQ(c.decompress, codec.decompressCalls);
        // The pitch is cleared only after a compression.
        EXPECT_EQ(c.compress ? 0 : 1234, get(im.target, RynDataVideoImage::kRowBytes));
    }
}

TEST(CodecBase, WrongTypesAndHookFailures)
{
    ScriptedCodec codec;
    Images im(fcc("2vuy"));
    RynDataControl control;
    // A wrong object on either side gives 3 before a hook runs, which the zero call count
    // confirms. That check has to come before the failing hook below, which is reached.
    EXPECT_EQ(3, codec.Do(&control, &im.target));
    EXPECT_EQ(3, codec.Do(&im.source, &control));
    EXPECT_EQ(0, codec.compressCalls);
    // The hook's own error code must come back unchanged, and the copying of source keys is
    // skipped.
    codec.hookResult = 12;
    EXPECT_EQ(12, codec.Do(&im.source, &im.target));
    EXPECT_EQ(0, get(im.target, RynDataVideoImage::kWidth));   // as the hook left it, no copying
    EXPECT_EQ(0, get(im.target, RynDataVideoImage::kFrameNumber));

    // The base class without overrides answers 3 to these requests, even with images that
    // ScriptedCodec accepts.
    RynCodec plain;
    EXPECT_EQ(3, plain.Do(&im.source, &im.target));
    EXPECT_EQ(3, plain.Query(&control));
    EXPECT_EQ(3, plain.Set(&control));
    RynDataCodecFeatures features;
    EXPECT_EQ(3, plain.Set(&features));
}

TEST(CodecBase, DialogRequestsSplitValuesIntoHalves)
{
    ScriptedCodec codec;
    RynDataControl c;
    c.SetType64(RynDataControl::kCommand, RynDataControl::kCueOutput);
    // The low half is passed before the high half: 0x0000000500000007 arrives as 7, 5 and the
    // speed below as 0x11, 9. The leading 1 in the recorded list is the dialog kind.
    c.SetType64(RynDataControl::kArgument2, int64_t(0x0000000500000007));
    c.SetType64(RynDataControl::kSpeed, int64_t(0x0000000900000011));
    EXPECT_EQ(0, codec.Write(&c));
    EXPECT_EQ((std::vector<uint32_t>{1, 7, 5, 0x11, 9}), codec.dialog);
    // The arguments stay as they were; command 27 selects dialog kind 2, and Write passes on a
    // result other than 0.
    c.SetType64(RynDataControl::kCommand, 27);
    EXPECT_EQ(5, codec.Write(&c));
    EXPECT_EQ(2u, codec.dialog[0]);
    // Not a dialog command, so it is refused with 3.
    c.SetType64(RynDataControl::kCommand, 25);
    EXPECT_EQ(3, codec.Write(&c));
    RynCodec plain;
    c.SetType64(RynDataControl::kCommand, RynDataControl::kCueOutput);
    EXPECT_EQ(3, plain.Write(&c));
}

TEST(CodecBase, QueryAndSetMediaAndFeatures)
{
    ScriptedCodec codec;
    // The row is added before Open and has to be visible in the feature query afterwards.
    codec.AddRow(fcc("AVdn"), fcc("2vuy"), 2, 1920, 1080, "decoder");
    codec.Open();
    RynDataCodecFeatures f;
    ASSERT_EQ(0, codec.Query(&f));
    int64_t rows = 0;
    f.QueryType64(RynDataCodecFeatures::kRows, &rows);
    EXPECT_EQ(1, rows);
    RynPath name;
    f.QueryTypePathN(RynDataCodecFeatures::kDisplayName, &name, 0);
    EXPECT_TRUE(name.EqualsNarrow("decoder"));

    RynDataMedia media;
    media.SetType64(RynDataMedia::kVideoCode, fcc("v210"));
    ASSERT_EQ(0, codec.Set(&media));
    // Reading into a fresh object shows that the codec kept the code itself.
    RynDataMedia back;
    ASSERT_EQ(0, codec.Query(&back));
    EXPECT_EQ(fcc("v210"), uint32_t(get(back, RynDataMedia::kVideoCode)));
}

// An explicit Close does not stop the destructor from sending another, and the second message
// still carries the derived class's name.
TEST(CodecBase, DestructionSendsCloseOnceMore)
{
    // Declared outside the inner block because the codec still reports to it while being
    // destroyed.
    TestSink sink;
    {
        ScriptedCodec codec;
        codec.AttachLib(&sink, 0);
        codec.Close();
    }
    EXPECT_EQ("Close: ScriptedCodec\nClose: ScriptedCodec\n", sink.All());
}

TEST(CodecBase, DescriptionSizes)
{
    // The pasp atom takes 16 bytes and the fiel atom 10, which leaves 86 of the 112 for the fixed
    // part. The terminator adds 4 zero bytes, giving 116.
    RynCodec c;
    EXPECT_EQ(112, c.ImageDescriptionSize(0));
    EXPECT_EQ(116, c.ImageDescriptionSize(1));
}

// Covers a short name, the longest that fits (31 characters), one of 32 characters that leaves the
// name field zeroed, and a null name. Field orders 0, 1 and 2 must give the fiel pairs 1/0, 2/14
// and 2/9.
TEST(CodecBase, DescriptionBytesReadByStructDecoder)
{
    RynCodec c;
    struct Case {
        const char* name;
        int fieldOrder;
        int terminator;
        const char* expectName;
        bool nameZero;
        int count, detail;
    } cases[] = {
        {"GoPro-CineForm Codec", 2, 1, "GoPro-CineForm Codec", false, 2, 9},
        {"0123456789012345678901234567890", 0, 0, "0123456789012345678901234567890", false, 1, 0},
        {"01234567890123456789012345678901", 1, 1, "", true, 2, 14},
        {nullptr, 0, 1, "", true, 1, 0},
    };
    for (const Case& k : cases) {
        // The 0xEE fill exposes writes past the end, and it also shows that fields expected to be
        // zero were really written.
        std::vector<uint8_t> buf(200, 0xEE);
        // The 116 goes into the size field as given, even without a terminator, when the function
        // returns 112.
        const int n = c.WriteImageDescription(buf.data(), 116, fcc("cine"), k.name, fcc("CFHD"), 1920, 1080, 4,
                                              3, k.fieldOrder, 0, 1024, 24, k.terminator);
        ASSERT_EQ(k.terminator ? 116 : 112, n);
        EXPECT_EQ(0xEE, buf[size_t(n)]);   // nothing written past the size
        // The expected resolution 4718592 is 72 in 16.16 fixed point, 72 * 65536.
        const std::string j = decodeDescription(buf.data(), size_t(n));
        // Codes are stored in the processor's order, so they read reversed.
        for (const std::string& want :
             {std::string("\"size\": 116"), std::string("\"type\": \"DHFC\""), std::string("\"vendor\": \"enic\""),
              std::string("\"version\": 1, \"revision\": 1"), std::string("\"temporal\": 0, \"spatial\": 1024"),
              std::string("\"width\": 1920, \"height\": 1080"), std::string("\"hres\": 4718592, \"vres\": 4718592"),
              std::string("\"datasize\": 0, \"frames\": 1"), std::string("\"name\": \"") + k.expectName + "\"",
              std::string("\"name_zero\": ") + (k.nameZero ? "true" : "false"),
              std::string("\"depth\": 24, \"ctab\": -1"), std::string("{\"type\": \"pasp\", \"size\": 16, \"h\": 4, \"v\": 3}"),
              "{\"type\": \"fiel\", \"size\": 10, \"count\": " + std::to_string(k.count) +
                  ", \"detail\": " + std::to_string(k.detail) + "}",
              std::string("\"tail\": \"") + (k.terminator ? "00000000" : "") + "\""})
            EXPECT_NE(std::string::npos, j.find(want)) << want << "\n" << j;
    }
    // With a null buffer nothing can be written, but the size is still returned; it follows from
    // the terminator argument, not from the size passed in.
    EXPECT_EQ(112, c.WriteImageDescription(nullptr, 1, 2, "x", 3, 4, 5, 6, 7, 0, 0, 0, 0, 0));
}
