// The sample converter: the byte table's widening and narrowing, channel
// and interleaving changes, float limits, refused pairs, a round trip
// through every sample format, and bounded random formats and sizes.
#include "media/processing/RynAudioConv.h"

#include "AudioTestSupport.h"
#include "media/core/data/RynDataBlip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace audiotest;

namespace {

// The target is given only a format; its samples are whatever Do puts there. The bytes come back
// even after a refusal, so callers look at the status before relying on them.
std::vector<uint8_t> Convert(const ZAVAudioBase& a, const std::vector<uint8_t>& in, const ZAVAudioBase& b,
                             int* status)
{
    RynDataBlip source, target;
    Fill(source, a, in);
    source.SetType64(RynDataBlip::kFrameNumber, 77);
    target.SetTypeAudioBase(RynDataBlip::kAudioFormat, b);
    RynAudioConv conv;
    *status = conv.Do(&source, &target);
    // The frame number has to travel with the samples, but only a successful conversion is held to
    // that.
    if (*status == 0) {
        EXPECT_EQ(target.Get64(RynDataBlip::kFrameNumber), 77);
    }
    return Bytes(target);
}

std::vector<uint8_t> FloatBytes(const std::vector<float>& v)
{
    std::vector<uint8_t> b(v.size() * 4);
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// The index counts samples, not bytes. Going through memcpy avoids an unaligned or wrongly typed
// read, and the value is taken in the host's byte order.
int32_t Int32At(const std::vector<uint8_t>& b, size_t i)
{
    int32_t v;
    std::memcpy(&v, &b[i * 4], 4);
    return v;
}

} // namespace

// Widening keeps the significant bytes and fills the new low ones by repeating the sample's lowest
// byte, not with zeros: 0x1234 becomes 0x12343434 and 0x123456 becomes 0x12345656. Narrowing drops
// the low bytes without rounding, so 0x12345678 becomes 0x123456 in three bytes. Byte order is
// settled separately on each side, which is why the rows mix both orders.
TEST(RynAudioConv, ByteRowsWidenAndNarrow) {
    struct Case {
        int fromBytes, fromBig, toBytes, toBig;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {2, 0, 4, 0, {0x34, 0x12}, {0x34, 0x34, 0x34, 0x12}},
        {2, 1, 4, 0, {0x12, 0x34}, {0x34, 0x34, 0x34, 0x12}},
        {2, 0, 4, 1, {0x34, 0x12}, {0x12, 0x34, 0x34, 0x34}},
        {3, 0, 2, 0, {0x56, 0x34, 0x12}, {0x34, 0x12}},
        {3, 1, 2, 0, {0x12, 0x34, 0x56}, {0x34, 0x12}},
        {3, 0, 4, 0, {0x56, 0x34, 0x12}, {0x56, 0x56, 0x34, 0x12}},
        {4, 0, 3, 1, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56}},
        {4, 1, 4, 0, {0x12, 0x34, 0x56, 0x78}, {0x78, 0x56, 0x34, 0x12}},
        {1, 0, 2, 1, {0x9A}, {0x9A, 0x9A}},
        {4, 0, 1, 0, {0x78, 0x56, 0x34, 0x12}, {0x12}},
        {2, 0, 2, 1, {0x34, 0x12}, {0x12, 0x34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromBytes) + (c.fromBig ? "BE" : "LE") + " to " + std::to_string(c.toBytes) +
                     (c.toBig ? "BE" : "LE"));
        int status = -1;
        const auto out = Convert(ZAVAudioBase(48000, c.fromBytes, 1, c.fromBig, 0, 1), c.in,
                                 ZAVAudioBase(48000, c.toBytes, 1, c.toBig, 0, 1), &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(out, c.out);
    }
}

TEST(RynAudioConv, IdenticalFormatsCopyTheBytes) {
    std::vector<uint8_t> in(1200);
    // 1,200 bytes are 200 whole frames of two 3-byte samples, so nothing is left over to be
    // dropped. Neighbouring bytes differ, which makes a swap inside a sample visible.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
    int status = -1;
    const ZAVAudioBase f(48000, 3, 2, 1, 0, 1);
    EXPECT_EQ(Convert(f, in, f, &status), in);
    EXPECT_EQ(status, 0);
}

// Five reasons for a refusal are tried: a different sample rate, a channel switched off in the
// target, 8-byte samples, a null target and a source without samples.
TEST(RynAudioConv, RefusedPairsAnswerThree) {
    int status = -1;
    Convert(ZAVAudioBase(48000, 2, 2, 0, 0, 1), std::vector<uint8_t>(8), ZAVAudioBase(44100, 2, 2, 0, 0, 1), &status);
    EXPECT_EQ(status, 3);
    ZAVAudioBase mapped(48000, 2, 2, 0, 0, 1);
    // Only the target has channel 1 switched off. Width, rate and channel count still match the
    // source, so the channel map alone must cause the refusal.
    mapped.SetChannelEnabled(1, 0);
    Convert(ZAVAudioBase(48000, 2, 2, 0, 0, 1), std::vector<uint8_t>(8), mapped, &status);
    EXPECT_EQ(status, 3);
    Convert(ZAVAudioBase(48000, 2, 1, 0, 0, 1), std::vector<uint8_t>(8), ZAVAudioBase(48000, 8, 1, 0, 0, 1), &status);
    EXPECT_EQ(status, 3);
    RynDataBlip blip;
    RynAudioConv conv;
    EXPECT_EQ(conv.Do(&blip, nullptr), 3);
    RynDataBlip empty;
    empty.SetTypeAudioBase(RynDataBlip::kAudioFormat, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
    blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
    EXPECT_EQ(conv.Do(&empty, &blip), 3);   // no samples: no address
}

TEST(RynAudioConv, MoreChannelsAreZeroAndPartialFramesDropped) {
    // 1,001 bytes of stereo 16-bit samples: 250 frames, the last byte dropped.
    std::vector<uint8_t> in(1001, 0x11);
    int status = -1;
    const auto out =
        Convert(ZAVAudioBase(48000, 2, 2, 0, 0, 1), in, ZAVAudioBase(48000, 2, 2, 1, 0, 1), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.size(), 1000u);

    std::vector<uint8_t> stereo(3 * 8);
    // Numbers the 24 bytes from 1 to 24, so each is distinct and none is zero. A misplaced sample
    // therefore cannot pass for the right one or for the padding.
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<uint8_t>(i + 1);
    const auto quad = Convert(ZAVAudioBase(48000, 4, 2, 0, 0, 1), stereo, ZAVAudioBase(48000, 4, 4, 0, 0, 1), &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(quad.size(), 3u * 16);
    // Each 8-byte stereo frame lands at the start of a 16-byte frame. The padding has to follow
    // every frame, not gather at the end of the block.
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(std::vector<uint8_t>(quad.begin() + f * 16, quad.begin() + f * 16 + 8),
                  std::vector<uint8_t>(stereo.begin() + f * 8, stereo.begin() + f * 8 + 8));
        EXPECT_EQ(std::vector<uint8_t>(quad.begin() + f * 16 + 8, quad.begin() + f * 16 + 16), std::vector<uint8_t>(8, 0));
    }
    // Down to mono keeps channel 0.
    const auto mono = Convert(ZAVAudioBase(48000, 4, 2, 0, 0, 1), stereo, ZAVAudioBase(48000, 4, 1, 0, 0, 1), &status);
    ASSERT_EQ(status, 0);
    // Mono sample 2 belongs to frame 2, whose channel 0 is stereo sample 2 * 2 = 4. Mixing the two
    // channels would give another value.
    EXPECT_EQ(Int32At(mono, 2), Int32At(stereo, 4));
}

TEST(RynAudioConv, InterleavingMovesBetweenFrameAndChannelOrder) {
    std::vector<uint8_t> inter = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};   // L R L R L R, 16-bit
    int status = -1;
    const auto blocks =
        Convert(ZAVAudioBase(48000, 2, 2, 0, 0, 1), inter, ZAVAudioBase(48000, 2, 2, 0, 0, 0), &status);
    ASSERT_EQ(status, 0);
    // In block order all of channel 0 comes first (1, 3, 5), followed by all of channel 1 (2, 4,
    // 6).
    EXPECT_EQ(blocks, (std::vector<uint8_t>{1, 0, 3, 0, 5, 0, 2, 0, 4, 0, 6, 0}));
    const auto back = Convert(ZAVAudioBase(48000, 2, 2, 0, 0, 0), blocks, ZAVAudioBase(48000, 2, 2, 0, 0, 1), &status);
    EXPECT_EQ(back, inter);
    // Block-ordered stereo to four channels: blocks 2 and 3 are zero.
    const auto quad = Convert(ZAVAudioBase(48000, 2, 2, 0, 0, 0), blocks, ZAVAudioBase(48000, 2, 4, 0, 0, 0), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(quad, (std::vector<uint8_t>{1, 0, 3, 0, 5, 0, 2, 0, 4, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Floats are scaled by 2^31. At 1.0 that gives 2147483648, one more than an int32_t holds, so it
// is limited to INT32_MAX, while -1.0 lands exactly on INT32_MIN. NaN must become 0: casting it to
// an integer is undefined in C++, and a plain comparison with the limits does not catch it.
TEST(RynAudioConv, FloatsAreLimitedOnTheWayToIntegers) {
    int status = -1;
    const auto ints = Convert(ZAVAudioBase(48000, 4, 1, 0, 1, 1), FloatBytes({1.0f, -1.0f, 2.0f, 0.5f, NAN}),
                              ZAVAudioBase(48000, 4, 1, 0, 0, 1), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Int32At(ints, 0), INT32_MAX);
    EXPECT_EQ(Int32At(ints, 1), INT32_MIN);
    EXPECT_EQ(Int32At(ints, 2), INT32_MAX);
    EXPECT_EQ(Int32At(ints, 3), 1 << 30);
    EXPECT_EQ(Int32At(ints, 4), 0);
    std::vector<uint8_t> minInt(4);
    const int32_t m = INT32_MIN;
    std::memcpy(minInt.data(), &m, 4);
    const auto f = Convert(ZAVAudioBase(48000, 4, 1, 0, 0, 1), minInt, ZAVAudioBase(48000, 4, 1, 0, 1, 1), &status);
    ASSERT_EQ(status, 0);
    float v;
    std::memcpy(&v, f.data(), 4);
    // The comparison is exact because -2^31 / 2^31 is -1 with no rounding, even in a float.
    EXPECT_EQ(v, -1.0f);
    // Big-endian float from 16-bit big-endian: 0x4000 is 0.5.
    const auto bef = Convert(ZAVAudioBase(48000, 2, 1, 1, 0, 1), {0x40, 0x00}, ZAVAudioBase(48000, 4, 1, 1, 1, 1), &status);
    ASSERT_EQ(status, 0);
    // The result is big-endian, so its bytes are reversed before being read as a float on a
    // little-endian host.
    const uint8_t swapped[4] = {bef[3], bef[2], bef[1], bef[0]};
    std::memcpy(&v, swapped, 4);
    EXPECT_NEAR(v, 0.5f, 1e-4);
}

// Comparing with the input alone would miss errors that cancel out between packing and unpacking.
// Having sox read the packed bytes as well checks the integer form on its own.
TEST(RynAudioConv, RoundTripThroughEverySampleFormatMatchesSox) {
    // Float samples through each integer format and back agree with sox's
    // own reading of the integer bytes (within that format's resolution).
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::vector<float> v(480);
    // The peak of 0.9 keeps the samples clear of the integer limits, so clipping plays no part in
    // the differences.
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.9f * static_cast<float>(std::sin(i * 0.05));
    const ZAVAudioBase floats(48000, 4, 1, 0, 1, 1);
    struct Case {
        int bytes, big;
        const char* soxArgs;
        // One 16-bit step is 1/32768, about 3.1e-5, and one 24-bit step about 1.2e-7, so each
        // tolerance spans a few steps of its format. The 32-bit rows are bounded by the float's
        // own precision instead.
        double tolerance;
    } cases[] = {{2, 0, "-b 16 -e signed-integer -L", 1e-4}, {2, 1, "-b 16 -e signed-integer -B", 1e-4},
                 {3, 0, "-b 24 -e signed-integer -L", 1e-6}, {3, 1, "-b 24 -e signed-integer -B", 1e-6},
                 {4, 0, "-b 32 -e signed-integer -L", 1e-6}, {4, 1, "-b 32 -e signed-integer -B", 1e-6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soxArgs);
        int status = -1;
        const ZAVAudioBase ints(48000, c.bytes, 1, c.big, 0, 1);
        const auto packed = Convert(floats, FloatBytes(v), ints, &status);
        ASSERT_EQ(status, 0);
        const std::string in = dir.path + "/in.raw", out = dir.path + "/out.raw";
        WriteFile(in, packed.data(), packed.size());
        // The -D option turns off sox's dither, which would otherwise be able to add noise to the
        // samples being compared.
        const std::string cmd = "sox -D -r 48000 -c 1 " + std::string(c.soxArgs) + " -t raw '" + in +
                                "' -r 48000 -c 1 -b 32 -e floating-point -L -t raw '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const auto soxFloats = ReadFile(out);
        ASSERT_EQ(soxFloats.size(), v.size() * 4);
        const auto ours = Convert(ints, packed, floats, &status);
        ASSERT_EQ(status, 0);
        for (size_t i = 0; i < v.size(); ++i) {
            float a, b;
            std::memcpy(&a, &ours[i * 4], 4);
            std::memcpy(&b, &soxFloats[i * 4], 4);
            // The return trip is allowed twice the tolerance because packing and unpacking can
            // both lose a little. The comparison with sox starts from the same integers and gets
            // the tolerance once.
            ASSERT_NEAR(a, v[i], c.tolerance * 2) << i;
            ASSERT_NEAR(a, b, c.tolerance) << i;
        }
    }
}

TEST(RynAudioConv, RandomFormatsAndSizesStayInsideTheirBlocks) {
    // The fixed seed makes a failing round repeatable with the same compiler. The draws inside
    // pick() are function arguments, whose order of evaluation C++ leaves open, so another
    // compiler may build different formats from the same seed.
    std::mt19937 rng(24);
    // One converter serves all 400 rounds, so anything it kept from one format pair would meet the
    // next.
    RynAudioConv conv;
    for (int round = 0; round < 400; ++round) {
        auto pick = [&]() {
            // Widths run from 0 to 5 bytes and channel counts from -1 to 16, so impossible formats
            // turn up alongside usable ones.
            return ZAVAudioBase(48000, static_cast<int>(rng() % 6), static_cast<int>(rng() % 18) - 1,
                                static_cast<int>(rng() % 2), static_cast<int>(rng() % 2), static_cast<int>(rng() % 2));
        };
        const ZAVAudioBase a = pick(), b = pick();
        std::vector<uint8_t> in(rng() % 700);
        for (auto& x : in) x = static_cast<uint8_t>(rng());
        RynDataBlip source, target;
        source.SetTypeAudioBase(RynDataBlip::kAudioFormat, a);
        // The byte count is drawn without regard to the format, so blocks may be empty or end in
        // the middle of a frame.
        source.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(in.size()));
        if (!in.empty() && Samples(source))
            std::memcpy(Samples(source), in.data(), in.size());
        target.SetTypeAudioBase(RynDataBlip::kAudioFormat, b);
        const int status = conv.Do(&source, &target);
        // Random pairs have no fixed expected output, so only the answer is checked: converted (0)
        // or refused (3).
        EXPECT_TRUE(status == 0 || status == 3) << status;
    }
}
