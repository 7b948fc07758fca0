// Automatic choice of the device formats for a piece of media.
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/core/data/RynDataMedia.h"
#include "media/devices/RynAutoSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

// Framework index of a format by its name, -1 when none.
int Named(const char* name)
{
    // Indexes are tried from 1 to 77 and the first equal name wins. A misspelt device name gives
    // -1, which the check in Choose reports.
    for (int i = 1; i <= 77; ++i)
        if (std::strcmp(ZAVVideoFormat(i).GetName(), name) == 0)
            return i;
    return -1;
}

// One piece of media and the formats the device offers. The rate is scale over duration, so 24000
// and 1001 mean 23.976 frames a second. Tests that compare the result themselves leave the
// expected name empty.
struct Case {
    int width, height;
    int64_t scale, duration;
    int fieldOrder;
    int64_t preference;
    std::initializer_list<const char*> device;
    const char* expected;
};

// Fills a feature list and a media record, hands both to Set and then runs Do. The return value is
// the chosen video format; the pixel format and Do's own answer go out through the optional
// pointers.
int Choose(const Case& c, int64_t* pixel = nullptr, uint32_t fourcc = RynFourcc::Code("2vuy"),
           std::initializer_list<int> pixels = {1, 2}, RynRect aspect = RynRect(0, 0, 1, 1), int* answer = nullptr)
{
    RynDataDeviceFeatures features;
    unsigned n = 0;
    for (const char* name : c.device) {
        const int index = Named(name);
        EXPECT_GT(index, 0) << name;
        features.SetType64N(RynDataDeviceFeatures::kList5, index, n++);
    }
    // The slot counter starts again because the pixel formats fill a second list from slot 0.
    n = 0;
    for (int p : pixels) features.SetType64N(RynDataDeviceFeatures::kList3, p, n++);
    RynDataMedia media;
    media.SetTypeRect(RynDataMedia::kRaster, RynRect(0, 0, c.width, c.height));
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(c.scale, c.duration));
    media.SetType64(RynDataMedia::kFieldMode, c.fieldOrder);
    media.SetTypeRect(RynDataMedia::kPixelAspect, aspect);
    media.SetType64(RynDataMedia::kVideoCode, fourcc);
    RynAutoSettings autoSettings;
    EXPECT_EQ(autoSettings.Set(&features), 0);
    EXPECT_EQ(autoSettings.Set(&media), 0);
    RynDataDevice request, result;
    request.SetType64(RynDataDevice::kProgressiveOff, c.preference);
    const int r = autoSettings.Do(&request, &result);
    if (answer) *answer = r;
    if (pixel) *pixel = result.Get64(RynDataDevice::kPixelFormat);
    return int(result.Get64(RynDataDevice::kVideoFormat));
}

TEST(RynAutoSettings, ChoosesTheVideoFormat)
{
    // The first row's 23.976 frames a second match neither offered format, and the one with 720
    // lines is taken. Rows three and four differ only in the preference: 0 gives 1080p25 and 1
    // gives 1080sf25.
    const Case cases[] = {
        {960, 720, 24000, 1001, 0, 0, {"1080i29.97", "720p59.94"}, "720p59.94"},
        {1920, 1080, 25, 1, 2, 0, {"1080p25", "1080i25"}, "1080i25"},
        {1920, 1080, 25, 1, 0, 0, {"1080i25", "1080p25", "1080sf25"}, "1080p25"},
        {1920, 1080, 25, 1, 0, 1, {"1080i25", "1080p25", "1080sf25"}, "1080sf25"},
        {4096, 2304, 24, 1, 0, 1, {"4Kp24", "4Ksf24"}, "4Ksf24"},
        {4096, 2304, 24, 1, 0, 0, {"4Kp24", "4Ksf24"}, "4Kp24"},
        {1920, 1080, 30000, 1001, 1, 0, {"1080i29.97", "1080i25"}, "1080i29.97"},
    };
    for (const Case& c : cases) {
        int answer = -1;
        EXPECT_EQ(Choose(c, nullptr, RynFourcc::Code("2vuy"), {1, 2}, RynRect(0, 0, 1, 1), &answer), Named(c.expected))
            << c.width << "x" << c.height << " -> " << c.expected;
        EXPECT_EQ(answer, 0);
    }
}

TEST(RynAutoSettings, NoFormatAnswers3)
{
    int answer = 0;
    // The media runs at 50 frames a second and the device offers only 1080i25, with no 29.97
    // format to fall back to. The format stays 0 and Do answers 3.
    const Case c{1920, 1080, 50, 1, 0, 0, {"1080i25"}, ""};
    EXPECT_EQ(Choose(c, nullptr, RynFourcc::Code("2vuy"), {1, 2}, RynRect(0, 0, 1, 1), &answer), 0);
    EXPECT_EQ(answer, 3);
    // A rate the device lacks falls back to 29.97.
    const Case ntsc{1920, 1080, 50, 1, 0, 0, {"1080i29.97"}, ""};
    EXPECT_EQ(Choose(ntsc), Named("1080i29.97"));
}

TEST(RynAutoSettings, ChoosesThePixelFormat)
{
    int64_t pixel = 0;
    // With a 4:3 pixel aspect, 1440 pixels are shown as wide as 1920 (1440 * 4 / 3). Pixel format
    // 12 comes back although the device list holds only 1 and 2.
    const Case hdv{1440, 1080, 25, 1, 2, 0, {"1080i25"}, ""};
    Choose(hdv, &pixel, RynFourcc::Code("2vuy"), {1, 2}, RynRect(0, 0, 4, 3));
    EXPECT_EQ(pixel, 12);
    const Case plain{1920, 1080, 25, 1, 2, 0, {"1080i25"}, ""};
    Choose(plain, &pixel, RynFourcc::Code("v210"), {2});
    EXPECT_EQ(pixel, 2);
    // The media's own pixel code wins once the device lists it; with only 2 in the list, the
    // choice above was 2.
    const int v210 = RynFourcc(RynFourcc::Code("v210")).GetPixelCode();
    Choose(plain, &pixel, RynFourcc::Code("v210"), {2, v210});
    EXPECT_EQ(pixel, v210);
}

TEST(RynAutoSettings, WrongObjectsAndAfterClose)
{
    RynAutoSettings a;
    RynDataDevice request, result;
    // Set takes features and media, so a device record is refused with 3, as is a null result in
    // Do.
    EXPECT_EQ(a.Set(&request), 3);
    EXPECT_EQ(a.Do(&request, nullptr), 3);
    RynDataMedia media;
    EXPECT_EQ(a.Query(&media), 0);
    EXPECT_EQ(a.Close(), 0);
    // The same media record that Query accepted before Close is now refused.
    EXPECT_EQ(a.Set(&media), 3);
    EXPECT_EQ(a.Query(&media), 3);
    EXPECT_EQ(a.Do(&request, &result), 3);
}

}  // namespace
