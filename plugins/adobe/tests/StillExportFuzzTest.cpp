// What the module reads from the host, mutated at random: export records of
// random size, planes, depth and mode, hosts that pad, shorten, refuse or
// leave out the rows they hand out, hosts with and without an error string or
// a colour suite, and random descriptor-free calls of every selector.
// Runs without a board; AddressSanitizer sees every read.
#include "media/devices/tests/DeviceTestSupport.h"
#include "plugins/adobe/tests/PSTestHost.h"

#include <random>

namespace {

class StillExportFuzz : public devtest::Boards {
    std::string Config() const override { return "none"; }
};

TEST_F(StillExportFuzz, RandomExportRecords)
{
    PSTestHost host(STILL_EXPORT_PLUGIN);
    ASSERT_TRUE(host.Loaded());
    unsetenv("ZAV_DIALOG_SCRIPT");
    std::mt19937 rng(51);
    const int16_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 42, -1};
    const int16_t depths[] = {1, 8, 12, 16, 32, 0, 7, -8};
    for (int round = 0; round < 400; ++round) {
        PSTestHost::Image im;
        im.mode = modes[rng() % (sizeof modes / sizeof *modes)];
        im.depth = depths[rng() % (sizeof depths / sizeof *depths)];
        im.planes = int16_t(int(rng() % 7) - 1);
        im.rows = int32_t(rng() % 40) - 2;
        im.columns = int32_t(rng() % 6000) - 2;
        if (rng() % 10 == 0)
            im.rows = int32_t(rng());
        const int bps = im.depth > 0 ? std::max(1, im.depth / 8) : 1;
        const int planes = std::max<int>(im.planes, 1);
        if (im.rows > 0 && im.columns > 0 && im.rows < 64)
            im.samples.assign(size_t(im.rows) * size_t(im.columns) * size_t(planes) * size_t(bps), uint8_t(rng()));
        im.extraRowBytes = rng() % 3 == 0 ? -int32_t(rng() % 64) : int32_t(rng() % 64);
        host.failAdvance = im.samples.empty() || rng() % 8 == 0;
        host.serveNullData = rng() % 8 == 0;
        host.offerErrorString = rng() % 4 != 0;
        host.provideColourSuite = rng() % 8 != 0;
        const int16_t result = host.Export(im, false);
        // Refused with a reason, a bitmap, or the host's own failure handed back.
        EXPECT_TRUE(result == kPIErrReportString || result == kPIExportBadModeErr ||
                    (host.failAdvance && result == -1))
            << result;
        if (result == kPIErrReportString && host.offerErrorString) {
            EXPECT_FALSE(host.ErrorText().empty());
        }
        EXPECT_EQ(host.lockedHandles, 0);
        EXPECT_EQ(host.liveHandles, 1);
        EXPECT_EQ(host.suitesAcquired, host.suitesReleased);
    }
    for (int round = 0; round < 50; ++round) {
        const int16_t selector = int16_t(rng() % 12 - 2);
        if (selector != kPIExportSelectorAbout)  // About takes an about record, not an export record
            host.Call(selector, rng() % 2 == 0);
    }
    host.ForgetGlobals();
    EXPECT_EQ(host.liveHandles, 0);
}

}  // namespace
