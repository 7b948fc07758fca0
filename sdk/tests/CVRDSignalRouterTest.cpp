// Routing connections, their register writes, printed forms and the
// test-pattern preset.
#include "sdk/src/CVRDSignalRouter.h"
#include "sdk/src/VRDCrosspointMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

// Exercises the signal router as a map from input crosspoint to output crosspoint: adding and
// removing pairs, turning them into register writes, printing them as text or source code, and
// filling them from the test-pattern preset. An input holds at most one output, and adding it
// again succeeds without replacing the first. Writes and printed lines follow ascending input
// order, not the order of adding. The tests build their own routers, so no routes carry over from
// one to another.
TEST(SignalRouter, AddKeepsFirstOutputAndRemoveNeedsExactPair)
{
    CVRDSignalRouter router;
    EXPECT_TRUE(router.AddConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV));
    EXPECT_TRUE(router.AddConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer2YUV));
    EXPECT_EQ(router.GetNumberOfConnections(), 1u);
    EXPECT_TRUE(router.HasConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV));
    EXPECT_FALSE(router.HasConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer2YUV));
    EXPECT_FALSE(router.RemoveConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer2YUV));
    EXPECT_TRUE(router.HasInput(VRD_XptSDIOut1Input));
    EXPECT_TRUE(router.RemoveConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV));
    EXPECT_FALSE(router.HasInput(VRD_XptSDIOut1Input));
    // The router is empty again by now, so this entry, accepted even with the invalid input, gives
    // Reset something to clear.
    EXPECT_TRUE(router.AddConnection(VRD_INPUT_CROSSPOINT_INVALID, VRD_XptBlack));
    router.Reset();
    EXPECT_EQ(router.GetNumberOfConnections(), 0u);
}

TEST(SignalRouter, RegisterWritesFollowSelectFields)
{
    CVRDSignalRouter router;
    router.AddConnection(VRD_XptSDIOut2Input, VRD_XptCSC1VidYUV);
    router.AddConnection(VRD_XptFrameBuffer1Input, VRD_XptSDIIn1);
    router.AddConnection(VRD_INPUT_CROSSPOINT_INVALID, VRD_XptFrameBuffer2YUV);
    std::vector<VRDRegisterWrite> writes;
    ASSERT_TRUE(router.GetRegisterWrites(writes));
    ASSERT_EQ(writes.size(), 3u);
    // Ascending input order: -1, 1, 47.
    EXPECT_EQ(writes[0].registerNumber, 0u);
    // The invalid input has no select field, so its write carries the output number 15 with
    // register, mask and shift all zero.
    EXPECT_EQ(writes[0].registerValue, 15u);
    EXPECT_EQ(writes[0].registerMask, 0u);
    EXPECT_EQ(writes[1].registerNumber, 137u);
    EXPECT_EQ(writes[1].registerValue, 1u);
    EXPECT_EQ(writes[1].registerMask, 0xffu);
    EXPECT_EQ(writes[1].registerShift, 0u);
    EXPECT_EQ(writes[2].registerNumber, 138u);
    // The value is stored unshifted: 5 belongs in bits 16-23, so the register itself would receive
    // 0x50000 under the mask.
    EXPECT_EQ(writes[2].registerValue, 5u);
    EXPECT_EQ(writes[2].registerMask, 0xff0000u);
    EXPECT_EQ(writes[2].registerShift, 16u);

    VRDRegisterWriteTable table;
    // Filling the table with 0xab first proves that the zero entry past the count was written by
    // the call and was not there by chance.
    std::memset(&table, 0xab, sizeof(table));
    EXPECT_EQ(&router.GetRegisterWriteTable(table), &table);
    EXPECT_EQ(table.numRegisterWrites, 3u);
    EXPECT_EQ(table.registerWrites[2].registerNumber, 138u);
    EXPECT_EQ(table.registerWrites[3].registerNumber, 0u);  // zeroed beyond the count
    EXPECT_EQ(router.GetRegisterWriteTable().numRegisterWrites, 3u);
    EXPECT_EQ(router.GetRegisterWrite(1).registerNumber, 137u);
    // Index 3 is one past the last write; the answer is an all-zero record, so a caller has to
    // check the count to tell it from a real one.
    const VRDRegisterWrite& zero = router.GetRegisterWrite(3);
    EXPECT_EQ(zero.registerNumber | zero.registerValue | zero.registerMask | zero.registerShift, 0u);
    EXPECT_FALSE(router.GetRegisterWriteTable(nullptr));
}

TEST(SignalRouter, ThirtyTwoLimitOnlyInFieldForms)
{
    CVRDSignalRouter router;
    // 33 distinct inputs with select fields.
    int added = 0;
    for (int input = 1; added < 33 && input <= 133; ++input) {
        // Inputs without a select register are skipped, so that all 33 entries stand for real
        // register fields.
        if (GetInputCrosspointSelectField(VRDInputCrosspointID(input)).registerNumber == 0)
            continue;
        EXPECT_TRUE(router.AddConnection(VRDInputCrosspointID(input), VRD_XptBlack));
        ++added;
    }
    EXPECT_EQ(router.GetNumberOfConnections(), 33u);
    std::vector<VRDRegisterWrite> writes;
    EXPECT_TRUE(router.GetRegisterWrites(writes));
    EXPECT_EQ(writes.size(), 33u);
    VRDRegisterWriteTable table;
    EXPECT_TRUE(router.GetRegisterWriteTable(&table));
    // The fixed table stops at 32 writes and the call still returns true, so the count alone does
    // not show that a route was dropped; the vector form above returns all 33.
    EXPECT_EQ(table.numRegisterWrites, 32u);
    // With 33 routes held, the forms taking a field plus an output, or four register numbers,
    // refuse. The pair form passed 32 in the loop, and the one-argument form below still succeeds
    // and routes the input to black.
    EXPECT_FALSE(router.AddConnection(GetInputCrosspointSelectField(VRD_XptLUT8Input), VRD_XptBlack));
    EXPECT_FALSE(router.AddConnection(404u, 0u, 0xff0000u, 16u));
    EXPECT_TRUE(router.AddConnection(GetInputCrosspointSelectField(VRD_XptLUT8Input)));
    EXPECT_TRUE(router.HasConnection(VRD_XptLUT8Input, VRD_XptBlack));
}

TEST(SignalRouter, RegisterDescriptionForm)
{
    CVRDSignalRouter router;
    // The four numbers are register, value, mask and shift. Together they are looked up as a
    // select field, here that of SDI output 1, and the output becomes black.
    EXPECT_TRUE(router.AddConnection(138u, 0u, 0xff00u, 8u));
    EXPECT_TRUE(router.HasConnection(VRD_XptSDIOut1Input, VRD_XptBlack));
    // A non-zero value word matches no input.
    EXPECT_TRUE(router.AddConnection(138u, 5u, 0xffu, 0u));
    EXPECT_TRUE(router.HasInput(VRD_INPUT_CROSSPOINT_INVALID));
}

TEST(SignalRouter, PrintForms)
{
    CVRDSignalRouter router;
    std::ostringstream verbose;
    router.Print(verbose, true);
    EXPECT_EQ(verbose.str(), "0 routing entries:\n");
    router.AddConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV);
    router.AddConnection(VRD_XptCSC1VidInput, VRD_XptFrameBuffer1RGB);
    // This pair has full names but no brief ones, so the brief form prints a bare arrow for it. It
    // is added last and also printed last, whereas CSC 1 moves ahead of SDI Out 1.
    router.AddConnection(VRD_XptIICT2Input, VRD_XptTestPatternYUV);
    std::ostringstream v2, brief;
    router.Print(v2, true);
    EXPECT_EQ(v2.str(),
              "3 routing entries:\n"
              "CSC 1 Vid <== FB 1 RGB\n"
              "SDI Out 1 <== FB 1 YUV\n"
              "IICT 2 <== Test Pattern YUV\n");
    router.Print(brief, false);
    EXPECT_EQ(brief.str(), "CSC1 <== FB1RGB\nSDIOut1 <== FB1\n <== \n");
}

TEST(SignalRouter, PrintCodeForms)
{
    CVRDSignalRouter router;
    // The old text must disappear: each call replaces the string and does not append to it.
    std::string code = "old";
    EXPECT_TRUE(router.PrintCode(code, true, true, true));
    EXPECT_EQ(code, "//  0 routing entries:\nCVRDSignalRouter  router;\n");
    router.AddConnection(VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV);
    // The last flag chooses the target: true writes AddConnection calls on a router, false writes
    // Connect calls on a device. With the first two flags false, as in the last call below, the
    // count comment and the declaration are left out.
    router.PrintCode(code, true, true, false);
    EXPECT_EQ(code,
              "//  1 routing entry:\n"
              "CVRDCard  device;\n"
              "device.Connect (VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV);\n");
    router.AddConnection(VRD_XptHDMIOutInput, VRD_XptCSC2VidRGB);
    router.PrintCode(code, false, false, true);
    EXPECT_EQ(code,
              "router.AddConnection (VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV);\n"
              "router.AddConnection (VRD_XptHDMIOutInput, VRD_XptCSC2VidRGB);\n");
}

namespace {

typedef std::vector<std::pair<VRDInputCrosspointID, VRDCrosspointID>> Routes;

// Rebuilds the route list by asking HasConnection about each pair, with inputs -1 (the invalid
// one) to 133 and outputs 0 to 255. The nested loops yield it sorted by input, then output. A
// route from an input outside that range would go unnoticed.
Routes RoutesOf(const CVRDSignalRouter& router)
{
    Routes routes;
    for (int in = -1; in <= 133; ++in)
        for (int out = 0; out <= 255; ++out)
            if (router.HasConnection(VRDInputCrosspointID(in), VRDCrosspointID(out)))
                routes.push_back({VRDInputCrosspointID(in), VRDCrosspointID(out)});
    return routes;
}

}  // namespace

TEST(SignalRouter, TestPatternPreset)
{
    struct Case {
        int channel;
        VRDFrameBufferFormat format;
        bool dualLink;
        bool result;
        Routes routes;
    };
    // Channels count from 0, so channel 3 uses frame buffer 4. The YCbCr and ProRes rows go
    // straight from frame buffer to outputs, and ProRes ignores the dual-link flag. RGB rows pass
    // through a colour space converter, or the dual-link output when that is asked for with DPX.
    // Channel 4 is refused for 8-bit YCbCr, yet channel 5 with 48-bit RGB works and uses frame
    // buffer 2. The DVCPRO and HDV rows also expect an entry on the invalid input. Refused rows
    // expect no routes at all.
    const Case cases[] = {
        {0, VRD_FBF_10BIT_YCBCR, false, true,
         {{VRD_XptSDIOut1Input, VRD_XptFrameBuffer1YUV}, {VRD_XptHDMIOutInput, VRD_XptFrameBuffer1YUV},
          {VRD_XptAnalogOutInput, VRD_XptFrameBuffer1YUV}}},
        {3, VRD_FBF_PRORES, true, true,
         {{VRD_XptSDIOut4Input, VRD_XptFrameBuffer4YUV}, {VRD_XptHDMIOutInput, VRD_XptFrameBuffer4YUV},
          {VRD_XptAnalogOutInput, VRD_XptFrameBuffer4YUV}}},
        {4, VRD_FBF_8BIT_YCBCR, false, false, {}},
        {0, VRD_FBF_ARGB, false, true,
         {{VRD_XptCSC1VidInput, VRD_XptFrameBuffer1RGB}, {VRD_XptSDIOut1Input, VRD_XptCSC1VidYUV}}},
        {0, VRD_FBF_10BIT_DPX, true, true,
         {{VRD_XptSDIOut1Input, VRD_XptDuallinkOut1}, {VRD_XptSDIOut2Input, VRD_XptDuallinkOut1},
          {VRD_XptDualLinkOut1Input, VRD_XptFrameBuffer1RGB}}},
        {5, VRD_FBF_48BIT_RGB, false, true,
         {{VRD_XptCSC2VidInput, VRD_XptFrameBuffer2RGB}, {VRD_XptSDIOut1Input, VRD_XptCSC2VidRGB},
          {VRD_XptSDIOut2Input, VRD_XptCSC2VidRGB}, {VRD_XptHDMIOutInput, VRD_XptCSC2VidRGB},
          {VRD_XptAnalogOutInput, VRD_XptCSC2VidRGB}}},
        {0, VRD_FBF_8BIT_DVCPRO, false, true,
         {{VRD_INPUT_CROSSPOINT_INVALID, VRD_XptFrameBuffer1YUV}, {VRD_XptSDIOut1Input, VRD_XptCompressionModule},
          {VRD_XptSDIOut2Input, VRD_XptCompressionModule}, {VRD_XptHDMIOutInput, VRD_XptCompressionModule},
          {VRD_XptAnalogOutInput, VRD_XptCompressionModule}}},
        {1, VRD_FBF_8BIT_HDV, false, true,
         {{VRD_INPUT_CROSSPOINT_INVALID, VRD_XptFrameBuffer1YUV}, {VRD_XptSDIOut2Input, VRD_XptFrameBuffer2YUV},
          {VRD_XptHDMIOutInput, VRD_XptFrameBuffer2YUV}, {VRD_XptAnalogOutInput, VRD_XptFrameBuffer2YUV}}},
        {0, VRD_FBF_8BIT_QREZ, false, false, {}},
    };
    for (const Case& c : cases) {
        CVRDSignalRouter router;
        EXPECT_EQ(AddTestPatternRoutes(router, VRDChannel(c.channel), c.format, c.dualLink), c.result)
            << c.channel << "/" << c.format;
        // The cases list routes in reading order, while RoutesOf returns them ascending, so the
        // expected list is sorted before comparing.
        Routes want = c.routes;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(RoutesOf(router), want) << c.channel << "/" << c.format;
    }
    // The preset refuses once the router is full.
    CVRDSignalRouter full;
    // Inputs from 1000 up are distinct, which matters because a repeated input would not raise the
    // count to 32.
    for (int i = 0; i < 32; ++i)
        full.AddConnection(VRDInputCrosspointID(1000 + i), VRD_XptBlack);
    // The first case above shows this format being accepted by an empty router, so the refusal
    // comes from the 32 entries. The unchanged count shows that no route was added before
    // refusing.
    EXPECT_FALSE(AddTestPatternRoutes(full, VRD_CHANNEL1, VRD_FBF_10BIT_YCBCR, false));
    EXPECT_EQ(full.GetNumberOfConnections(), 32u);
}
