// TestConfig: defaults, the round trip through the settings file, and the
// checking of values a hand-edited file may hold.
#include "BenchTestSupport.h"

#include "benchtool/core/TestConfig.h"
#include "benchtool/core/TestTables.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens the settings under the organisation and application names the tests expect TestConfig to
// use. QSettings objects with the same names share their values within a process, so each call may
// make a new one.
std::unique_ptr<QSettings> store()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zav"),
                                       QStringLiteral("BenchTool"));
}

} // namespace

TEST(TestConfig, EmptyStoreGivesDefaults)
{
    benchtest::ensureApp();
    // Removes what an earlier test or run saved, so load() finds no keys and has to use the
    // defaults.
    store()->clear();
    TestConfig *c = TestConfig::instance();
    c->load();
    EXPECT_TRUE(c->diskDrive.isEmpty());
    EXPECT_EQ(c->codec, QStringLiteral("yuv10b"));
    EXPECT_EQ(c->driveResolution, QStringLiteral("hd1080i"));
    EXPECT_EQ(c->deviceResolution, QStringLiteral("hd1080i"));
    EXPECT_EQ(c->diskSize, 2);
    // diskSize is an index into the size table, not a size: index 2 stands for 1 GiB.
    EXPECT_EQ(c->testFileSize(), 1073741824ull);
    EXPECT_EQ(c->pixelFmt, 1);
    EXPECT_TRUE(c->unbuffered);
    EXPECT_FALSE(c->runMode);
    EXPECT_FALSE(c->filePerFrame);
}

TEST(TestConfig, SaveAndLoadRoundTrip)
{
    benchtest::resetConfig();
    TestConfig *c = TestConfig::instance();
    // Each value set here differs from its default, so a field that save() or load() forgot would
    // show up below.
    c->diskDrive = QStringLiteral("/tmp/x");
    c->codec = QStringLiteral("prHQ");
    c->driveResolution = QStringLiteral("5kredHD");
    c->deviceResolution = QStringLiteral("quad");
    c->diskSize = 4;
    c->pixelFmt = 3;
    c->unbuffered = false;
    c->runMode = true;
    c->filePerFrame = true;
    c->save();
    EXPECT_EQ(store()->value(QStringLiteral("codec")).toString(), QStringLiteral("prHQ"));
    // Puts the object back before loading. Without this step the old values would still be in
    // memory and the checks would pass even if load() did nothing.
    benchtest::resetConfig();
    c->load();
    EXPECT_EQ(c->diskDrive, QStringLiteral("/tmp/x"));
    EXPECT_EQ(c->codec, QStringLiteral("prHQ"));
    EXPECT_EQ(c->driveResolution, QStringLiteral("5kredHD"));
    EXPECT_EQ(c->deviceResolution, QStringLiteral("quad"));
    EXPECT_EQ(c->diskSize, 4);
    EXPECT_EQ(c->pixelFmt, 3);
    EXPECT_FALSE(c->unbuffered);
    EXPECT_TRUE(c->runMode);
    EXPECT_TRUE(c->filePerFrame);
    // Store and object are both cleared, so the values do not leak into later tests.
    store()->clear();
    benchtest::resetConfig();
}

TEST(TestConfig, HandEditedValuesThatNameNoRowFallBack)
{
    benchtest::ensureApp();
    {
        auto s = store();
        s->clear();
        // Differs from a valid key only in case. The valid key is also the default, so matching
        // without case and falling back give the same result here.
        s->setValue(QStringLiteral("codec"), QStringLiteral("YUV10B"));
        s->setValue(QStringLiteral("driveResolution"), QStringLiteral("8k"));
        s->setValue(QStringLiteral("deviceResolution"), QString());
        s->setValue(QStringLiteral("diskSize"), 9);
        s->setValue(QStringLiteral("pixelFmt"), -3);
        // Writes the values out before load() reads them through its own settings object.
        s->sync();
    }
    TestConfig *c = TestConfig::instance();
    c->load();
    EXPECT_EQ(c->codec, QStringLiteral("yuv10b"));
    EXPECT_EQ(c->driveResolution, QStringLiteral("hd1080i"));
    EXPECT_EQ(c->deviceResolution, QStringLiteral("hd1080i"));
    EXPECT_EQ(c->diskSize, 2);
    EXPECT_EQ(c->pixelFmt, 1);
    // A value set directly on the object still yields a valid row.
    c->codec = QStringLiteral("bogus");
    // The row lookup falls back by itself, so code that uses codecRow() gets a usable row even if
    // the field was changed after load().
    EXPECT_STREQ(c->codecRow().key, "yuv10b");
    // Pixel-format ids of 4 and more are kept: they mean 10-bit RGB.
    c->pixelFmt = 7;
    c->save();
    c->load();
    EXPECT_EQ(c->pixelFmt, 7);
    store()->clear();
    benchtest::resetConfig();
}
