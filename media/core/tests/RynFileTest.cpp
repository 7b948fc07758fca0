// The file-parser base: byte access through link 1 (swapping, 8 KiB
// pieces, short transfers failing, commands), registration into the
// capability list, creation times, the whole-file base with its 4 GiB
// refusal, and the media-reference parser that refuses every file.
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/file/RynFile.h"
#include "media/core/file/RynFileMcRef.h"
#include "media/core/file/RynFileSeq.h"
#include "media/core/RynFourcc.h"
#include "TestSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

// An I/O module over memory that records each transfer and can be told to
// move fewer bytes than asked, as a full disk would.
class MemoryIo : public RynLib {
public:
    // Carries out one control command and answers in the same object: kTell and kSize write their
    // result over kArgument. Other data types and commands get 5, which QueryIo is expected to
    // hand on unchanged.
    int Set(RynData* data) override
    {
        if (!data->IsName("RynDataControl"))
            return 5;
        const int64_t command = data->Get64(RynDataControl::kCommand);
        const int64_t value = data->Get64(RynDataControl::kArgument);
        switch (command) {
        case RynDataControl::kSeekFromStart: position = value; return 0;
        case RynDataControl::kSeekFromCurrent: position += value; return 0;
        case RynDataControl::kTell: return data->SetType64(RynDataControl::kArgument, position);
        // A reportedSize of zero or more replaces the real byte count, so a test can claim a 4 GiB
        // file while holding 64 bytes.
        case RynDataControl::kSize: return data->SetType64(RynDataControl::kArgument, reportedSize >= 0 ? reportedSize : static_cast<int64_t>(bytes.size()));
        case RynDataControl::kSetLength: length = value; return 0;
        default: return 5;
        }
    }
    int Read(RynData* data) override { return Move(data, false); }
    int Write(RynData* data) override { return Move(data, true); }

    // Moves bytes between the caller's buffer and the vector at position, for both directions. The
    // address travels as an integer in kData, and the count really moved goes back in
    // kTransferred.
    int Move(RynData* data, bool write)
    {
        uint8_t* p = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(data->Get64(RynDataBuffer::kData)));
        int64_t n = data->Get64(RynDataBuffer::kSize);
        // Logged before any cut, so transfers holds the sizes the parser asked for, even when
        // fewer bytes move.
        transfers.push_back(n);
        n = std::min<int64_t>(n, limit);
        // A write grows the vector when needed but does not shrink it, so rewriting the start
        // keeps the tail.
        if (write) {
            if (bytes.size() < static_cast<size_t>(position + n))
                bytes.resize(static_cast<size_t>(position + n));
            std::copy(p, p + n, bytes.begin() + position);
        } else {
            // Cut to the bytes left after position: asked for 150 with 100 held, a read moves 100.
            n = std::max<int64_t>(0, std::min<int64_t>(n, static_cast<int64_t>(bytes.size()) - position));
            std::copy(bytes.begin() + position, bytes.begin() + position + n, p);
        }
        position += n;
        data->SetType64(RynDataBuffer::kTransferred, n);
        // A partial move still answers 0, so a parser has to learn of it from kTransferred; moving
        // nothing answers 5.
        return n > 0 ? 0 : 5;
    }

    std::vector<uint8_t> bytes;
    std::vector<int64_t> transfers;
    int64_t position = 0;
    int64_t limit = INT64_MAX;
    // Negative means the size of bytes is reported.
    int64_t reportedSize = -1;
    int64_t length = -1;
};

// The name set here is what the Open log line and the kExtParser entry show.
class PlainFile : public RynFile {
public:
    PlainFile() { SetName("RynFileTest"); }
};

class SeqFile : public RynFileSeq {
public:
    SeqFile() { SetName("RynFileSeqTest"); }
    uint32_t Length() const { return m_bufferLength; }
    const uint8_t* Buffer() const { return m_buffer; }
};

// Sets the path and one mode flag with a single Set, as the tests do before Open. The RynFileSeq
// tests need no real file at this path: their bytes come from the attached MemoryIo.
void SetRead(RynLib& parser, bool read)
{
    RynDataFile f;
    RynPath p("/x/y.bin");
    f.SetTypePath(RynDataFile::kPath, &p);
    f.SetType64(read ? 3 : 2, 1);
    parser.Set(&f);
}

} // namespace

TEST(RynFile, SwapBytesByWidth)
{
    PlainFile f;
    // The last argument is a power of two: 2 reverses groups of 4 bytes. Six bytes hold one full
    // group, so 5 and 6 stay in place.
    uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    f.SwapBytes(six, 6, 2);
    EXPECT_EQ(std::vector<uint8_t>(six, six + 6), (std::vector<uint8_t>{4, 3, 2, 1, 5, 6}));
    uint8_t eight[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    f.SwapBytes(eight, 9, 3);
    EXPECT_EQ(std::vector<uint8_t>(eight, eight + 9), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 9}));
    f.SwapBytes(eight, 9, 0);
    EXPECT_EQ(eight[0], 8);
    std::vector<uint8_t> big(200000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i);
    f.SwapBytes(big.data(), big.size(), 1);
    // Counts the pairs in the right order: 200000 bytes make 100000 pairs. Values wrap at 256,
    // hence the casts.
    size_t swapped = 0;
    for (size_t i = 0; i + 1 < big.size(); i += 2)
        swapped += big[i] == static_cast<uint8_t>(i + 1) && big[i + 1] == static_cast<uint8_t>(i);
    EXPECT_EQ(swapped, 100000u);
}

TEST(RynFile, WriteBytesSwapsAPrivateCopyInPieces)
{
    PlainFile f;
    MemoryIo io;
    f.AttachLib(&io, 1);
    std::vector<uint8_t> frame(20000);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 3);
    const std::vector<uint8_t> original = frame;
    ASSERT_TRUE(f.WriteBytes(frame.data(), frame.size(), 1, false));
    // With swapping on and the in-place flag off, the data goes out in pieces of at most 8192
    // bytes: 8192 + 8192 + 3616 = 20000. The caller's frame must stay unswapped.
    EXPECT_EQ(io.transfers, (std::vector<int64_t>{8192, 8192, 3616}));
    EXPECT_EQ(frame, original);
    std::vector<uint8_t> expected = original;
    for (size_t i = 0; i < expected.size(); i += 2)
        std::swap(expected[i], expected[i + 1]);
    EXPECT_EQ(io.bytes, expected);

    // In place: one transfer, and the caller's buffer is swapped.
    io.transfers.clear();
    // Rewound so the six bytes overwrite the start rather than land at 20000.
    io.position = 0;
    ASSERT_TRUE(f.WriteBytes(frame.data(), 6, 1, true));
    EXPECT_EQ(io.transfers, (std::vector<int64_t>{6}));
    EXPECT_EQ(frame[0], original[1]);
}

TEST(RynFile, ShortTransfersFail)
{
    PlainFile f;
    MemoryIo io;
    f.AttachLib(&io, 1);
    std::vector<uint8_t> data(10000, 7);
    io.limit = 4000;   // the disk takes only part of each write
    // Width 0 sends the bytes as they are and width 2 swaps first; both have to notice that 4000
    // bytes moved although the module answered 0.
    EXPECT_FALSE(f.WriteBytes(data.data(), data.size(), 0, false));
    EXPECT_FALSE(f.WriteBytes(data.data(), data.size(), 2, false));
    io.limit = INT64_MAX;
    io.bytes.assign(100, 1);
    io.position = 0;
    std::vector<uint8_t> in(150, 0);
    EXPECT_FALSE(f.ReadBytes(in.data(), in.size(), 0));   // only 100 bytes there
    // The failed read left position at 100, the end, so without this the next read would find
    // nothing.
    io.position = 0;
    EXPECT_TRUE(f.ReadBytes(in.data(), 100, 0));
}

TEST(RynFile, CommandsThroughLinkOne)
{
    PlainFile f;
    // With no module on link 1 the helpers differ in their answers: 1, 0, 0, -1 and 3. Callers
    // cannot test them all against one value.
    EXPECT_EQ(f.QueryIo(4, nullptr), 1);
    EXPECT_EQ(f.GetFileSize(), 0);
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.Seek(true, 5), -1);
    EXPECT_EQ(f.SetFileLength(5), 3);
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_TRUE(f.ReadBytes(b, 4, 0));   // nothing linked: nothing moved

    MemoryIo io;
    io.bytes.assign(1000, 0);
    f.AttachLib(&io, 1);
    EXPECT_EQ(f.GetFileSize(), 1000);
    EXPECT_EQ(f.Seek(true, 600), 0);   // 0, not the new position
    EXPECT_EQ(f.Seek(false, 50), 0);
    EXPECT_EQ(f.Tell(), 650);
    EXPECT_EQ(f.SetFileLength(640), 0);
    EXPECT_EQ(io.length, 640);
    // Starts at -1 to show that QueryIo writes 0 through the pointer even when the module refuses
    // the command with 5.
    int64_t out = -1;
    EXPECT_EQ(f.QueryIo(9, &out), 5);
    EXPECT_EQ(out, 0);
}

TEST(RynFile, RegistrationFillsTheCapabilityList)
{
    PlainFile f;
    EXPECT_EQ(f.AddExtension("dpx", "DPX File", 0x83, nullptr), 0);
    EXPECT_EQ(f.AddExtension("tga", nullptr, 0x83, "wav"), 0);
    EXPECT_EQ(f.AddToolkit(nullptr), 3);
    EXPECT_EQ(f.AddToolkit("ZAV Test Parser"), 0);
    EXPECT_EQ(f.AddFourcc(true, "dpx", 0x12345678), 0);   // not in the table
    const uint32_t codes[2] = {RynFourcc::Code("2vuy"), RynFourcc::Code("v210")};
    f.AddVideoFourccs("dpx", codes, 2);
    // A null array adds no entries despite the count of 2: the video count below stays at 3, one
    // from AddFourcc and two from codes.
    f.AddVideoFourccs("dpx", nullptr, 2);

    // Query hands the registered entries to a features object; the indexed reads below follow the
    // order of registration, so dpx is 0 and tga is 1.
    RynDataMediaFeatures features;
    ASSERT_EQ(f.Query(&features), 0);
    EXPECT_EQ(features.Get64(RynDataMediaFeatures::kExtCount), 2);
    RynPath t;
    features.QueryTypePathN(RynDataMediaFeatures::kExtParser, &t, 0);
    EXPECT_TRUE(t.EqualsNarrow("RynFileTest"));
    features.QueryTypePathN(RynDataMediaFeatures::kExtension, &t, 0);
    EXPECT_TRUE(t.EqualsNarrow("dpx"));
    features.QueryTypePathN(RynDataMediaFeatures::kExtDescription, &t, 0);
    EXPECT_TRUE(t.EqualsNarrow("DPX File"));
    int64_t flags = 0;
    features.QueryType64N(RynDataMediaFeatures::kExtFlags, &flags, 1);
    EXPECT_EQ(flags, 0x83);
    features.QueryTypePathN(RynDataMediaFeatures::kExtSideAudio, &t, 1);
    EXPECT_TRUE(t.EqualsNarrow("wav"));
    EXPECT_EQ(features.Get64(RynDataMediaFeatures::kToolkitCount), 1);
    features.QueryTypePathN(RynDataMediaFeatures::kToolkit, &t, 0);
    EXPECT_TRUE(t.EqualsNarrow("ZAV Test Parser"));
    EXPECT_EQ(features.Get64(RynDataMediaFeatures::kVideoCount), 3);
    char first[256] = {};
    RynFourcc(0x12345678).GetDescription(first);
    features.QueryTypePathN(RynDataMediaFeatures::kVideoCodeName, &t, 0);
    EXPECT_EQ(t.GetUtf8(), first);
    char v210[256] = {};
    RynFourcc(RynFourcc::Code("v210")).GetDescription(v210);
    features.QueryTypePathN(RynDataMediaFeatures::kVideoCodeName, &t, 2);
    EXPECT_EQ(t.GetUtf8(), v210);
    int64_t code = 0;
    features.QueryType64N(RynDataMediaFeatures::kVideoCode, &code, 1);
    EXPECT_EQ(code, RynFourcc::Code("2vuy"));

    // Audio codes from the table: little-endian integer rows only.
    EXPECT_EQ(f.AddAudioFourccsFromTable("wav", false, true, false), 0);
    RynDataMediaFeatures audio;
    f.Query(&audio);
    const int64_t n = audio.Get64(RynDataMediaFeatures::kAudioCount);
    // Without this the loop could pass without running once.
    EXPECT_GT(n, 0);
    for (int64_t i = 0; i < n; ++i) {
        int64_t c = 0;
        audio.QueryType64N(RynDataMediaFeatures::kAudioCode, &c, static_cast<unsigned>(i));
        const RynFourcc fc(static_cast<uint32_t>(c));
        EXPECT_TRUE(fc.IsAudio());
        EXPECT_FALSE(fc.IsFloat());
        EXPECT_FALSE(fc.IsBigEndian());
    }
}

TEST(RynFile, OpenStampsTheCreationTime)
{
    TestSink sink;
    PlainFile f;
    f.AttachLib(&sink, 0);
    const int64_t before = time(nullptr);
    EXPECT_EQ(f.Open(), 0);
    EXPECT_EQ(sink.All(), "Open: RynFileTest\n");
    RynDataMedia m;
    f.Query(&m);
    EXPECT_GE(m.Get64(RynDataMedia::kCreationTime), before);
    EXPECT_LE(m.Get64(RynDataMedia::kCreationTime), time(nullptr));
    // The 1904 count starts 24107 days earlier: 24107 * 86400 = 2082844800 seconds.
    EXPECT_EQ(f.CreationTime1904(), f.CreationTime1970() + 2082844800);
    EXPECT_EQ(f.Read(&m), 3);
}

// A module whose two sides answer as told and log the order they ran in,
// opened through the shared Open steps.
class SidesFile : public RynFile {
public:
    using RynFile::OpenBoth;
    SidesFile(OpenBoth both, bool write, bool read, int writeAnswer, int readAnswer)
        : m_both(both), m_writeAnswer(writeAnswer), m_readAnswer(readAnswer)
    {
        SetName("RynFileSidesTest");
        m_file.SetType64(RynDataFile::kWrite, write);
        m_file.SetType64(RynDataFile::kRead, read);
    }
    int Open() override
    {
        // A nonzero status ends the open before either side runs.
        if (const int status = BeginOpen())
            return status;
        // The callback gets the read's answer. It passes a failure through and otherwise gives
        // m_afterAnswer, which becomes the result of Open.
        return OpenWriteAndRead(m_both, [this](int read) {
            log += "after(" + std::to_string(read) + ")";
            return read == 0 ? m_afterAnswer : read;
        });
    }
    int OpenWrite() override { log += "w"; return m_writeAnswer; }
    int OpenRead() override { log += "r"; return m_readAnswer; }

    std::string log;
    int m_afterAnswer = 0;

private:
    OpenBoth m_both;
    int m_writeAnswer;
    int m_readAnswer;
};

// Every way a module may open its sides, with each side failing in turn: the
// sides that run, the answer and the open flag.
TEST(RynFile, SharedOpenStepsPerWayOfOpeningBothSides)
{
    using B = SidesFile;
    constexpr auto after = B::OpenBoth::kReadAfterWrite;
    constexpr auto anyway = B::OpenBoth::kReadAnyway;
    constexpr auto writeOnly = B::OpenBoth::kWriteOnly;
    // Each row gives the way of opening, the two mode flags, the answers of the two sides, and
    // then the expected log and result. In the second row the write fails with 7, so
    // kReadAfterWrite stops there: the log is just w and Open gives 7. With kWriteOnly the read
    // side runs when no write was asked for.
    struct Case {
        B::OpenBoth both;
        bool write, read;
        int writeAnswer, readAnswer;
        const char* log;
        int answer;
    } cases[] = {
        {after, true, true, 0, 0, "wrafter(0)", 0},
        {after, true, true, 7, 0, "w", 7},
        {after, true, true, 0, 5, "wrafter(5)", 5},
        {after, false, true, 7, 0, "rafter(0)", 0},
        {after, true, false, 0, 5, "w", 0},
        {after, false, false, 7, 5, "", 0},
        {anyway, true, true, 7, 0, "wrafter(0)", 7},   // the read runs, the write failure stays the answer
        {anyway, true, true, 0, 5, "wrafter(5)", 5},
        {anyway, true, false, 7, 0, "w", 7},
        {writeOnly, true, true, 0, 5, "w", 0},
        {writeOnly, true, true, 7, 0, "w", 7},
        {writeOnly, false, true, 7, 5, "rafter(5)", 5},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(static_cast<int>(c.both)) + " w" + std::to_string(c.write) + " r" +
                                 std::to_string(c.read) + " " + std::to_string(c.writeAnswer) + "/" +
                                 std::to_string(c.readAnswer);
        // A new object per row, since an open one would answer 2.
        B f(c.both, c.write, c.read, c.writeAnswer, c.readAnswer);
        EXPECT_EQ(f.Open(), c.answer) << what;
        EXPECT_EQ(f.log, c.log) << what;
        EXPECT_EQ(f.IsOpen(), c.answer == 0) << what;
    }

    // What runs after the read decides the answer; an open module refuses a
    // second open with 2 and runs neither side again.
    B parsed(after, false, true, 0, 0);
    // The read succeeds, but the 18 from the callback counts as a failure like one from a side, so
    // the module stays closed.
    parsed.m_afterAnswer = 18;
    EXPECT_EQ(parsed.Open(), 18);
    EXPECT_FALSE(parsed.IsOpen());
    B twice(anyway, true, false, 0, 0);
    ASSERT_EQ(twice.Open(), 0);
    EXPECT_EQ(twice.Open(), 2);
    EXPECT_EQ(twice.log, "w");
}

TEST(RynFileSeq, ReadsTheWholeFileAndClosesOnce)
{
    SeqFile f;
    MemoryIo io;
    for (int i = 0; i < 5000; ++i)
        io.bytes.push_back(static_cast<uint8_t>(i));
    f.AttachLib(&io, 1);
    EXPECT_EQ(f.Close(), 1);
    SetRead(f, true);
    ASSERT_EQ(f.Open(), 0);
    EXPECT_EQ(f.Open(), 2);
    EXPECT_EQ(f.Length(), 5000u);
    EXPECT_EQ(f.Buffer()[4999], static_cast<uint8_t>(4999));
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Close(), 1);
}

TEST(RynFileSeq, RefusesFilesOf4GiBOrMore)
{
    // The module claims a 4 GiB + 10 file: cut to 32 bits it would read
    // 10 bytes and decode them as the whole file.
    SeqFile f;
    MemoryIo io;
    // 64 bytes are more than the 10 a cut size would ask for, so such a read would succeed and the
    // open with it.
    io.bytes.assign(64, 1);
    io.reportedSize = (int64_t(1) << 32) + 10;
    f.AttachLib(&io, 1);
    SetRead(f, true);
    EXPECT_EQ(f.Open(), 4);
    // The size is refused before the first transfer, and the length stays 0.
    EXPECT_TRUE(io.transfers.empty());
    EXPECT_EQ(f.Length(), 0u);

    SeqFile g;
    MemoryIo short_;
    short_.bytes.assign(64, 1);
    short_.reportedSize = 100;   // the read comes up short
    g.AttachLib(&short_, 1);
    SetRead(g, true);
    // The module moves 64 of the 100 bytes and answers 0; the shortfall turns into 5.
    EXPECT_EQ(g.Open(), 5);
}

TEST(RynFileMcRef, RefusesEveryFile)
{
    TestSink sink;
    RynFileMcRef f;
    f.AttachLib(&sink, 0);
    EXPECT_EQ(f.Close(), 1);
    SetRead(f, true);
    EXPECT_EQ(f.Open(), 3);
    // Again 3, not the 2 of an open module: a refused open leaves the parser closed, and Close
    // still answers 1.
    EXPECT_EQ(f.Open(), 3);
    EXPECT_EQ(sink.All(), "Open: RynFileMcRef\nOpen: RynFileMcRef\n");
    EXPECT_EQ(f.Close(), 1);
    RynDataMediaFeatures features;
    ASSERT_EQ(f.Query(&features), 0);
    EXPECT_EQ(features.Get64(RynDataMediaFeatures::kExtCount), 0);
    EXPECT_EQ(f.Read(&features), 3);
    EXPECT_EQ(f.Write(&features), 3);
}

TEST(RynFile, DeinterleaveSamplesSplitsChannels)
{
    // Three frames of two channels, 3-byte samples: L0 R0 L1 R1 L2 R2.
    const uint8_t interleaved[18] = {1, 1, 1, 9, 9, 9, 2, 2, 2, 8, 8, 8, 3, 3, 3, 7, 7, 7};
    // The caller supplies one buffer per channel; three samples of 3 bytes need 9 bytes each.
    std::vector<uint8_t> left(9, 0), right(9, 0);
    uint8_t* channels[2] = {left.data(), right.data()};
    DeinterleaveSamples(channels, interleaved, 3, 2, 3);
    EXPECT_EQ(left, (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(right, (std::vector<uint8_t>{9, 9, 9, 8, 8, 8, 7, 7, 7}));
}
