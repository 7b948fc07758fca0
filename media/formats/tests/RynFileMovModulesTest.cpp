// The movie modules in the framework: ".mov" goes to RynFileMov through
// the clip (a capture written and played back through RynClip); the
// platform movie module, whose platform is absent, registers nothing and
// refuses to open; the R3D shell refuses every file and registers nothing.
#include "MovieTestSupport.h"
#include "media/core/clip/RynClip.h"
#include "media/core/clip/RynParserRegistry.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/formats/movie/RynFileQt.h"
#include "media/formats/movie/RynFileRed.h"
#include "media/formats/movie/RynQtInit.h"

#include <gtest/gtest.h>

namespace {

// Checks the modules by status code and by what they report: Query fills a RynDataMediaFeatures,
// whose row counts and entries tell what a module registers, and Open, Close, Read and Write
// answer with small integers, 0 for success. The clip test goes one level higher, so it installs
// the factories before RynClip has to find a module for the path. Rows starts from 0, so a count
// that the query leaves untouched reads as no rows.
int64_t Rows(RynDataMediaFeatures& f, int key)
{
    int64_t n = 0;
    f.QueryType64(key, &n);
    return n;
}

TEST(RynFileMovModules, RegistrationOfTheMovieModule)
{
    RynFileMov mov;
    RynDataMediaFeatures f;
    ASSERT_EQ(mov.Query(&f), 0);
    RynPath text;
    // The extension comes back as a RynPath, so it is turned into narrow characters before the
    // comparison; index 0 is the first extension row.
    ASSERT_EQ(f.QueryTypePathN(RynDataMediaFeatures::kExtension, &text, 0), 0);
    char buf[64] = {};
    text.GetNarrow(buf, sizeof buf);
    EXPECT_STREQ(buf, "mov");
    int64_t flags = 0;
    f.QueryType64N(RynDataMediaFeatures::kExtFlags, &flags, 0);
    EXPECT_EQ(flags, 0x2F);
    EXPECT_EQ(Rows(f, RynDataMediaFeatures::kVideoCount), 1);    // one video entry ('CONT')
    EXPECT_EQ(Rows(f, RynDataMediaFeatures::kAudioCount), 10);   // ten audio entries
    int64_t code = 0;
    // Audio entries are looked up by position from 0, so this is the fourth of the ten; reordering
    // the module's list breaks the check.
    f.QueryType64N(RynDataMediaFeatures::kAudioCode, &code, 3);
    EXPECT_EQ(code, RynFourcc::Code("in24"));
}

TEST(RynFileMovModules, CaptureAndPlaybackThroughTheClip)
{
    InstallMovieFileFactories();
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/clip.mov";
    std::vector<std::string> frames;
    {
        // The writing clip lives in its own scope, closed and destroyed before a second clip opens
        // the same path for reading.
        RynClip clip;
        RynDataFile f = fmttest::FileData(path, true, false);
        clip.Set(&f);
        ASSERT_EQ(clip.Open(), 0);
        for (int n = 0; n < 4; ++n) {
            RynDataVideoImage image;
            image.SetType64(RynDataVideoImage::kWidth, 64);
            image.SetType64(RynDataVideoImage::kHeight, 8);
            image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("2vuy"));
            image.SetType64(RynDataVideoImage::kFrameNumber, n);
            image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(25, 1));
            // '2vuy' takes two bytes a pixel, so 64 x 8 gives 1024 bytes. The size is set before
            // the image is asked for its pixel address, since the copy below fills exactly that
            // many.
            image.SetType64(RynDataVideoImage::kPixelBytes, 64 * 2 * 8);
            // The frame number seeds the bytes, so frames differ and one delivered in place of
            // another fails the comparison.
            frames.push_back(movtest::RandomBytes(64 * 2 * 8, static_cast<uint32_t>(n)));
            memcpy(movtest::Address(image, RynDataVideoImage::kPixelAddress), frames.back().data(),
                   frames.back().size());
            ASSERT_EQ(clip.Write(&image), 0) << n;
        }
        EXPECT_EQ(clip.Close(), 0);
    }
    RynClip reader;
    RynDataFile f = fmttest::FileData(path, false, true);
    reader.Set(&f);
    ASSERT_EQ(reader.Open(), 0);
    RynDataMedia m;
    reader.Query(&m);
    EXPECT_EQ(m.Get64(RynDataMedia::kFrameCount), 4);
    // Reading from the last frame to the first shows that frames are found by number, not by
    // moving forward through the file.
    for (int n = 3; n >= 0; --n) {
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kFrameNumber, n);
        ASSERT_EQ(reader.Read(&image), 0) << n;
        // The length is given because pixel bytes may include zeros, which would end a plain C
        // string early.
        EXPECT_EQ(std::string(static_cast<const char*>(movtest::Address(image, RynDataVideoImage::kPixelAddress)),
                              frames[n].size()),
                  frames[n]);
    }
    reader.Close();
}

TEST(RynFileMovModules, PlatformMovieModuleWithoutItsPlatform)
{
    EXPECT_FALSE(RynQtInit::IsAvailable());
    RynFileQt qt;
    RynDataMediaFeatures f;
    ASSERT_EQ(qt.Query(&f), 0);
    EXPECT_EQ(Rows(f, RynDataMediaFeatures::kExtCount), 0);   // no extension: ".mov" stays with RynFileMov
    EXPECT_EQ(Rows(f, RynDataMediaFeatures::kToolkitCount), 0);
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/x.mov";
    // The file exists and can be opened, so the refusal comes from the module and not from a
    // missing path.
    fmttest::WriteAll(path, "x");
    auto io = fmttest::OpenIo(path, false);
    fmttest::Attach(qt, *io, path, false);
    EXPECT_EQ(qt.Open(), 3);
    // A refused Open leaves nothing open, so Close answers 1, as it does for RynFileMov closed
    // twice.
    EXPECT_EQ(qt.Close(), 1);
    RynDataVideoImage image;
    EXPECT_EQ(qt.Read(&image), 3);
    EXPECT_EQ(qt.Write(&image), 3);
}

TEST(RynFileMovModules, R3dShellRefusesEveryFile)
{
    fmttest::TempFolder tmp;
    const std::string path = tmp.path + "/x.r3d";
    fmttest::WriteAll(path, "RED2");
    {
        RynFileRed red;
        RynDataMediaFeatures f;
        ASSERT_EQ(red.Query(&f), 0);
        EXPECT_EQ(Rows(f, RynDataMediaFeatures::kExtCount), 0);
        EXPECT_EQ(Rows(f, RynDataMediaFeatures::kToolkitCount), 0);
        EXPECT_EQ(Rows(f, RynDataMediaFeatures::kVideoCount), 0);
        EXPECT_EQ(Rows(f, RynDataMediaFeatures::kAudioCount), 0);
        auto io = fmttest::OpenIo(path, false);
        fmttest::Attach(red, *io, path, false);
        EXPECT_EQ(red.Open(), 3);
        EXPECT_EQ(red.Close(), 1);
        RynDataVideoImage image;
        EXPECT_EQ(red.Read(&image), 3);
        EXPECT_EQ(red.Write(&image), 3);
    }
    {
        RynFileRed red;
        auto io = fmttest::OpenIo(path, true);
        fmttest::Attach(red, *io, path, true);
        // Opening for writing is refused with 5, where reading gave 3; callers can tell the two
        // apart.
        EXPECT_EQ(red.Open(), 5);
        EXPECT_EQ(red.Close(), 1);
    }
    {
        // Neither flag: the module opens (and closes) without a file.
        RynFileRed red;
        RynDataFile none = fmttest::FileData(path, false, false);
        red.Set(&none);
        EXPECT_EQ(red.Open(), 0);
        // A second Open answers 2 without disturbing the first, so the Close that follows still
        // succeeds.
        EXPECT_EQ(red.Open(), 2);
        EXPECT_EQ(red.Close(), 0);
        EXPECT_FALSE(red.HasPrimitives());
    }
    // Installed here as well as in the clip test, so that this test passes when run alone.
    InstallMovieFileFactories();
    // The registry hands over a new object that the caller owns, hence the delete at the end.
    RynLib* made = RynParserRegistry::CreateByName("RynFileRed");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsName("RynFileRed"));
    delete made;
}

} // namespace
