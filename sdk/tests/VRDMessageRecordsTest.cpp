// The tagged message records: built values, buffer ownership and the
// diagnostic texts (sizes and offsets are checked when compiling).
#include <gtest/gtest.h>

#include <cstring>

#include "sdk/include/VRDFrameStampMsg.h"
#include "sdk/include/VRDRegisterReadMsg.h"
#include "sdk/include/VRDRegisterWriteMsg.h"
#include "sdk/include/VRDRingflowStatusMsg.h"
#include "sdk/include/VRDRingflowTransferMsg.h"

namespace {
// Checks message records both as raw 32-bit words at fixed byte offsets and through their named
// members and buffers. Every test builds its own records, so defaults set by a constructor can be
// checked before a setter changes them. The register-read test also plays the answering side: it
// fills the output buffers through their pointers and then has GetResults turn them into a map.
uint32_t Word(const void* record, size_t offset) {
    uint32_t v;
    // Copying the bytes works at any offset, whatever the alignment or the member type stored
    // there.
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, 4);
    return v;
}
}  // namespace

TEST(MessageRecords, StatusIsBuiltAsTheDriverExpects) {
    VRDRingflowStatusMsg s(7);
    EXPECT_EQ(Word(&s, 0), 0x56524420u);  // 'VRD '
    EXPECT_EQ(Word(&s, 4), 0x73746174u);  // 'stat'
    EXPECT_EQ(Word(&s, 16), 120u);
    EXPECT_EQ(Word(&s, 20), sizeof(void*));
    EXPECT_EQ(Word(&s, 32), 7u);
    EXPECT_EQ(Word(&s, 104), 8u);
    EXPECT_EQ(Word(&s, 112), 0x76726420u);  // 'vrd '
    // The 17 words between the constructor argument at 32 and the value at 104 must all be zero.
    for (size_t off = 36; off < 104; off += 4) EXPECT_EQ(Word(&s, off), 0u) << off;
    EXPECT_EQ(s.header.Text(), "[VRD stat v0 vers=0 sz=120]");
    EXPECT_EQ(s.trailer.Text(), "[vrd  v0]");
}

TEST(MessageRecords, TransferOwnsItsTimecodeArraysAndNotTheCallersBuffers) {
    VRDRingflowTransferMsg x;
    EXPECT_EQ(Word(&x, 16), 600u);
    // The nested status record starts at 152 and its type is its second word, hence the 4. The
    // frame stamp begins 56 bytes further in.
    EXPECT_EQ(Word(&x, 152 + 4), 0x78667374u);  // 'xfst'
    EXPECT_EQ(Word(&x, 152 + 56 + 4), 0x73746d70u);  // 'stmp' inside it
    EXPECT_EQ(x.outputTimecodes.count, 228u);
    EXPECT_TRUE(x.outputTimecodes.Owned());
    EXPECT_EQ(x.status.frameStamp.timecodes.count, 228u);
    EXPECT_EQ(x.colorCorrection.mode, 4u);
    EXPECT_EQ(x.repeatCount, 1u);
    EXPECT_EQ(x.desiredFrame, -1);
    EXPECT_EQ(x.circulationCode, 18u);
    EXPECT_EQ(x.rp188.dbb, 0xFFFFFFFFu);
    static uint8_t video[64];
    ASSERT_TRUE(x.SetVideoBuffer(video, sizeof(video)));
    EXPECT_FALSE(x.videoBuffer.Owned());
    EXPECT_EQ(x.videoBuffer.Pointer(), video);
    // A count of 1 turns segmentation off: the count is stored as 0 and the pitch of 300 is
    // dropped.
    ASSERT_TRUE(x.SetSegmentInfo(1, 100, 200, 300));
    EXPECT_EQ(x.segmentCount, 0u);
    EXPECT_EQ(x.segmentDevicePitch, 0u);
    ASSERT_TRUE(x.SetSegmentInfo(4, 100, 200, 300));
    EXPECT_EQ(Word(&x, 444), 4u);
    EXPECT_EQ(Word(&x, 456), 300u);
}

TEST(MessageRecords, DescriptorAllocationAndText) {
    VRDFrameStampMsg stamp;
    void* first = stamp.timecodes.Pointer();
    ASSERT_NE(first, nullptr);
    // The pattern proves the zeroing: byte 100 can read 0 afterwards only if Allocate cleared it.
    std::memset(first, 0xAB, 228);
    ASSERT_TRUE(stamp.timecodes.Allocate(228));  // the same size: zeroed, not reallocated
    EXPECT_EQ(stamp.timecodes.Pointer(), first);
    EXPECT_EQ(static_cast<uint8_t*>(first)[100], 0);
    VRDMsgBuffer d;
    d.InitEmpty();
    d.Set(reinterpret_cast<void*>(0x1234), 10);
    EXPECT_EQ(d.Text(), "0x1234/10");
    ASSERT_TRUE(d.Allocate(16));
    // The prefix tells ownership: "0x" for memory set by the caller, "0X" for memory the
    // descriptor allocated.
    EXPECT_EQ(d.Text().substr(0, 2), "0X");
    d.Free();
    EXPECT_EQ(d.count, 0u);
    VRDMsgHeader h;
    h.Init(0x41424344, 5);
    // A type that is not known prints as BAD- with its hex value, even though these bytes are the
    // letters ABCD.
    EXPECT_EQ(h.Text(), "[VRD |BAD-41424344 v0 vers=0 sz=5]");
    h.tag = 1;
    EXPECT_EQ(h.Text().substr(0, 9), "[BAD-1|BA");
}

TEST(MessageRecords, RegisterReadRepliesAreCheckedBeforeUse) {
    VRDRegisterReadMsg r({30, 10, 20});
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.numRegs, 3u);
    const uint32_t* in = static_cast<const uint32_t*>(r.inRegs.Pointer());
    // The registers were given as 30, 10, 20 and are stored in ascending order.
    EXPECT_EQ(in[0], 10u);
    EXPECT_EQ(in[2], 30u);
    std::map<uint32_t, uint32_t> values;
    EXPECT_FALSE(r.GetResults(values));  // nothing answered yet
    uint32_t* good = static_cast<uint32_t*>(r.outGoodRegs.Pointer());
    uint32_t* vals = static_cast<uint32_t*>(r.outValues.Pointer());
    // Values pair with registers by index. Register 20 stays unanswered, and the two answers still
    // count as a success.
    good[0] = 10;
    vals[0] = 111;
    good[1] = 30;
    vals[1] = 333;
    r.outNumGoodRegs = 2;
    ASSERT_TRUE(r.GetResults(values));
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values[30], 333u);
    r.outNumGoodRegs = 4;  // more than asked for: not used
    values.clear();
    EXPECT_FALSE(r.GetResults(values));
}

TEST(MessageRecords, RegisterWriteTextShowsTheWholeRecord) {
    VRDRegisterWriteMsg w({{1, 2, 0xFF, 0}, {3, 4, 0xFF00, 8}});
    ASSERT_TRUE(w.IsValid());
    std::string t = w.Text();
    // Buffer addresses differ from run to run, so the text is checked in pieces around them. The
    // 32 in the next piece is two records of 16 bytes.
    EXPECT_EQ(t.find("[VRD regW v0 vers=0 sz=104], numRegs=2, inRegInfos=0X"), 0u) << t;
    EXPECT_NE(t.find("/32, outNumFailures=0, outBadRegIndexes=0X"), std::string::npos) << t;
    EXPECT_NE(t.find("/4, [vrd  v0]"), std::string::npos) << t;
    const VRDRegisterInfo* infos = static_cast<const VRDRegisterInfo*>(w.inRegInfos.Pointer());
    EXPECT_EQ(infos[1].shift, 8u);
}
