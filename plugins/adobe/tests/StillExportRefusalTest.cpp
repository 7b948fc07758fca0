// What the export module refuses, and what it no longer refuses. Every
// refusal answers the host's "show the error string" code with the reason in
// the record's error string, and leaves the board's output as it was: the
// colour suite refusing the conversion (Lab, Gray), no image data, indexed
// colour, a depth of 12, 1, 2 or 5 channels, no colour suite, a side beyond
// 32,767, and a send that reaches no device. An image as wide as 7,680
// pixels is sent whole. The about selector writes its result, and the
// dispatcher is exported beside the two entry points.
#include "plugins/adobe/tests/StillExportFixture.h"

#include "base/tests/support/ShellCommand.h"

#include <functional>
#include <set>

namespace {

using namespace stilltest;

// An image of a depth the module has no conversion for: two bytes a sample.
Image TwelveBitImage(int32_t columns, int32_t rows)
{
    Image im;
    im.mode = kPIModeRGB, im.planes = 3, im.depth = 12, im.columns = columns, im.rows = rows;
    im.samples.assign(size_t(rows) * size_t(columns) * 3 * 2, 0x40);
    return im;
}

// What the output shows: frames played and the picture its frame register selects.
struct OutputState {
    uint64_t played = 0;
    std::vector<uint8_t> picture;
    bool operator==(const OutputState& o) const { return played == o.played && picture == o.picture; }
};

class StillRefusal : public StillExport {
protected:
    OutputState Output()
    {
        OutputState s;
        auto board = Board(0);
        EXPECT_TRUE(board);
        if (!board)
            return s;
        s.played = board->PlayedCount(0);
        s.picture.resize(size_t(1920) * 1080 * 4);
        EXPECT_TRUE(board->ReadOutputFrame(0, uint32_t(s.picture.size()), s.picture.data(), s.picture.size()));
        return s;
    }
};

TEST_F(StillRefusal, EveryRefusalSaysWhyAndLeavesTheOutputAsItWas)
{
    SetStillFormat(3);  // BGRA
    ASSERT_EQ(host_->Export(MakeImage(kPIModeRGB, 3, 8, 320, 240), false), 0);
    const OutputState shown = Output();
    ASSERT_GT(shown.played, 0u);

    struct Case {
        const char* name;
        Image image;
        std::function<void(PSTestHost&)> host;  // how this host differs
        const char* reason;                     // part of the text the host shows
    };
    const auto plain = [](PSTestHost&) {};
    const Case cases[] = {
        {"Lab, refused by the colour suite", MakeImage(kPIModeLab, 3, 8, 64, 48), plain,
         "could not convert the image's Lab Color colours to RGB"},
        {"Gray, refused by the colour suite", MakeImage(kPIModeGray, 3, 8, 64, 48), plain,
         "could not convert the image's Grayscale colours to RGB"},
        {"no image data", MakeImage(kPIModeRGB, 3, 8, 64, 48), [](PSTestHost& h) { h.serveNullData = true; },
         "no image data"},
        {"indexed colour", MakeImage(kPIModeIndexed, 3, 8, 64, 48), plain, "Indexed Color mode cannot be sent"},
        {"depth 12", TwelveBitImage(64, 48), plain, "12 bits per channel cannot be sent"},
        {"1 channel", MakeImage(kPIModeRGB, 1, 8, 64, 48), plain, "has 1 channel;"},
        {"2 channels", MakeImage(kPIModeRGB, 2, 8, 64, 48), plain, "has 2 channels;"},
        {"5 channels", MakeImage(kPIModeRGB, 5, 8, 64, 48), plain, "has 5 channels;"},
        {"no colour suite", MakeImage(kPIModeRGB, 3, 8, 64, 48), [](PSTestHost& h) { h.provideColourSuite = false; },
         "no colour conversion"},
        {"wider than a request can say", MakeImage(kPIModeRGB, 3, 8, 32768, 1), plain,
         "images up to 32,767 pixels on a side"},
    };
    for (const Case& c : cases) {
        for (const bool settingsEntry : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (settingsEntry ? ", settings entry" : ", export entry"));
            PSTestHost& h = *host_;
            h.serveNullData = false, h.provideColourSuite = true;
            c.host(h);
            setenv("ZAV_DIALOG_SCRIPT", "click 5002; click 5003", 1);
            EXPECT_EQ(h.Export(c.image, settingsEntry), kPIErrReportString);
            EXPECT_NE(h.ErrorText().find(c.reason), std::string::npos) << h.ErrorText();
            EXPECT_EQ(h.record.theRect.bottom, 0) << "no more data asked";
            EXPECT_EQ(Log(), "") << "no dialog for an image that cannot be sent";
            EXPECT_TRUE(Output() == shown) << "the output changed";
            EXPECT_EQ(h.liveHandles, 1);
            EXPECT_EQ(h.suitesAcquired, h.suitesReleased);
        }
    }
    // A host without an error string still hears of the refusal.
    host_->serveNullData = false, host_->provideColourSuite = true;
    host_->offerErrorString = false;
    EXPECT_EQ(host_->Export(MakeImage(kPIModeIndexed, 3, 8, 16, 16), false), kPIErrReportString);
    EXPECT_TRUE(Output() == shown);
}

TEST_F(StillRefusal, ASendThatReachesNoOutputIsAnError)
{
    // The board is held by another program: without the dialog the host
    // hears why; with it, the dialog said so and the export itself ends well.
    CVRDCard other(0, false, 256);
    ASSERT_TRUE(other.ClaimBoardForApplication(RynFourcc::Code("othr"), getppid()));
    const Image im = MakeImage(kPIModeRGB, 3, 8, 64, 48);
    EXPECT_EQ(host_->Export(im, false), kPIErrReportString);
    EXPECT_EQ(host_->ErrorText(), "The still was not sent: device in use.");
    setenv("ZAV_DIALOG_SCRIPT", "click 5002; click 5003", 1);
    EXPECT_EQ(host_->Export(im, true), 0);
    EXPECT_NE(Log().find("message device in use"), std::string::npos) << Log();
    other.ReleaseBoardForApplication(RynFourcc::Code("othr"), getppid());
    EXPECT_EQ(host_->Export(im, false), 0);
}

// A plain gradient in host layout (no per-pixel trigonometry at this size).
Image Gradient(int32_t columns, int32_t rows)
{
    Image im;
    im.mode = kPIModeRGB, im.planes = 3, im.depth = 8, im.columns = columns, im.rows = rows;
    im.samples.resize(size_t(rows) * size_t(columns) * 3);
    uint8_t* p = im.samples.data();
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x, p += 3) {
            p[0] = uint8_t(20 + 200 * int64_t(x) / columns);
            p[1] = uint8_t(20 + 200 * int64_t(y) / rows);
            p[2] = uint8_t(128);
        }
    return im;
}

TEST_F(StillRefusal, An8KImageIsSentWhole)
{
    // "Fit To Screen": the whole 7,680 x 4,320 picture, scaled to the HD
    // output; its corners and middle arrive where they belong.
    SetStillFormat(3);  // BGRA
    const std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/Zav";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    std::ofstream(folder + "/stillexport8be") << "Interlace=3\n";
    const Image big = Gradient(7680, 4320);
    EXPECT_EQ(host_->Export(big, false), 0) << host_->ErrorText();
    EXPECT_EQ(host_->lastRequest.right, 7680);
    EXPECT_EQ(host_->lastRequest.bottom, 4320);
    const std::vector<uint8_t> out = OutputAsBgra(1920, 1080, "BGRA");
    ASSERT_GE(out.size(), size_t(1920) * 1080 * 4);
    for (const auto& at : {std::make_pair(4, 4), std::make_pair(1915, 4), std::make_pair(4, 1075),
                           std::make_pair(1915, 1075), std::make_pair(960, 540)}) {
        SCOPED_TRACE(std::to_string(at.first) + "," + std::to_string(at.second));
        const uint8_t* px = &out[(size_t(at.second) * 1920 + size_t(at.first)) * 4];
        const uint8_t* src = &big.samples[(size_t(at.second * 4 + 2) * 7680 + size_t(at.first * 4 + 2)) * 3];
        EXPECT_NEAR(px[2], src[0], 2);  // R
        EXPECT_NEAR(px[1], src[1], 2);  // G
        EXPECT_NEAR(px[0], src[2], 2);  // B
    }
}

TEST_F(NoBoard, AboutWritesItsResultAndTheDispatcherIsExported)
{
    setenv("ZAV_DIALOG_SCRIPT", "click 2", 1);
    EXPECT_EQ(host_->About(), kPINoErr);

    std::set<std::string> names;
    std::istringstream lines(zavtest::RunShell("nm -D --defined-only '" STILL_EXPORT_PLUGIN "'"));
    for (std::string l; std::getline(lines, l);)
        if (const size_t sp = l.rfind(' '); sp != std::string::npos)
            names.insert(l.substr(sp + 1));
    EXPECT_EQ(names, (std::set<std::string>{"PluginMain", "PluginMain2", "PluginMainDo", "StillExportResources",
                                            "StillExportResourceCount"}));
    // Called directly with the show-dialog flag, as a host that links to it would.
    void* module = dlopen(STILL_EXPORT_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    using Dispatch = void (*)(int16_t, void*, intptr_t*, int16_t*, bool);
    auto dispatch = reinterpret_cast<Dispatch>(dlsym(module, "PluginMainDo"));
    ASSERT_NE(dispatch, nullptr);
    PIPlatformData platform{nullptr};
    PIAboutRecord about{&platform, nullptr};
    intptr_t data = 0;
    int16_t result = 0x7777;
    dispatch(kPIExportSelectorAbout, &about, &data, &result, true);
    EXPECT_EQ(result, kPINoErr);
    EXPECT_EQ(data, 0) << "about makes no globals";
    dlclose(module);
}

}  // namespace
