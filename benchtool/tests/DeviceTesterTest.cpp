// DeviceTester on the simulated board: 1000 reads then 1000 writes in order,
// the board's frame memory holding the fill words, setup messages and frame
// sizes, stop and terminate, and an injected DMA failure.
#include "BenchTestSupport.h"

#include "benchtool/core/DeviceTester.h"
#include "benchtool/core/TestConfig.h"

#include "sdk/tests/SimBoardFixture.h"

#include "sdk/src/CVRDCard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A card whose DMA fails from a chosen transfer on, as a failing bus would.
class FailingDmaCard : public CVRDCard
{
public:
    using CVRDCard::CVRDCard;
    // Zero-based number of the transfer that fails. The default of -1 matches none, since the
    // counter starts at 0.
    int failAt = -1;
    // Reads and writes share this count, so after 1000 reads the first write is transfer 1000.
    std::atomic<int> transfers{0};
    bool DMAReadFrame(uint32_t engine, uint32_t frame, void *host, uint32_t bytes, bool wait) override
    {
        // The comparison uses the count before the increment, and a failing transfer is counted
        // too. So exactly one transfer fails, and later ones would reach the real card again.
        if (transfers++ == failAt)
            return false;
        return CVRDCard::DMAReadFrame(engine, frame, host, bytes, wait);
    }
    bool DMAWriteFrame(uint32_t engine, uint32_t frame, void *host, uint32_t bytes, bool wait) override
    {
        if (transfers++ == failAt)
            return false;
        return CVRDCard::DMAWriteFrame(engine, frame, host, bytes, wait);
    }
};

// Collects the tester's signals as one ordered list of events plus the index of each transfer. The
// lambdas are connected without a receiver object, so they run directly inside the emitting call.
// They hold a pointer to the recorder, which must stay alive and in place for as long as the
// tester can emit.
struct Recorder {
    std::vector<std::string> events;
    std::vector<int> reads, writes;
    void attach(DeviceTester &t)
    {
        QObject::connect(&t, &DeviceTester::sig_startedTest, [this] { events.push_back("started"); });
        QObject::connect(&t, &DeviceTester::sig_finishedRead, [this] { events.push_back("finishedRead"); });
        QObject::connect(&t, &DeviceTester::sig_finishedWrite, [this] { events.push_back("finishedWrite"); });
        QObject::connect(&t, &DeviceTester::sig_finishedTest,
                         [this](eTestStatus s) { events.push_back("finishedTest" + std::to_string(int(s))); });
        QObject::connect(&t, &DeviceTester::sig_devRead, [this](int i, int us) {
            // Transfers in a row fold into one entry, so 1000 reads leave a single "read". back()
            // needs a non-empty list, which holds because "started" arrives before the first
            // transfer.
            if (events.back() != "read")
                events.push_back("read");
            reads.push_back(i);
            EXPECT_GE(us, 1);
        });
        QObject::connect(&t, &DeviceTester::sig_devWrite, [this](int i, int us) {
            if (events.back() != "write")
                events.push_back("write");
            writes.push_back(i);
            EXPECT_GE(us, 1);
        });
    }
};

// The indices 0 to n-1. Comparing a whole recorded list with them catches gaps, repeats and wrong
// order in one check.
std::vector<int> iota(int n)
{
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

class DeviceTesterTest : public sdktest::SimBoards
{
protected:
    std::string Config() const override { return "Tolvan4 serial=ZT4-0001"; }
    void SetUp() override
    {
        sdktest::SimBoards::SetUp();
        // This sets hd1080i and pixel format 1, so it has to come before the two overrides below
        // or it would undo them.
        benchtest::resetConfig();
        // Small frames keep 2000 transfers quick: NTSC, 8-bit YUV.
        TestConfig::instance()->deviceResolution = QStringLiteral("ntsc");
        // Format 0 takes 2 bytes a pixel: 720 x 486 x 2 = 699,840 bytes a frame, against 5,529,600
        // for the default settings.
        TestConfig::instance()->pixelFmt = 0;
    }
    // Frame 0 of the board as the device holds it. Channel 0 is switched to
    // output first: a DMA read of a frame a capturing channel fills shows its
    // live input instead.
    std::vector<uint32_t> boardFrame(CVRDCard &card, uint32_t bytes)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a vector. After a failure the caller still gets a vector of the
        // full size.
        EXPECT_TRUE(card.SetMode(0, 0, false));
        std::vector<uint32_t> words(bytes / 4);
        EXPECT_TRUE(card.DMAReadFrame(1, 0, words.data(), bytes, true));
        return words;
    }
};

} // namespace

TEST_F(DeviceTesterTest, ThousandReadsThenThousandWrites)
{
    // The card is declared before the tester, which is given its address, so it is destroyed after
    // it.
    CVRDCard card(0, false, 256);
    ASSERT_TRUE(card.IsOpen());
    DeviceTester tester;
    QString message;
    ASSERT_TRUE(tester.setup(&card, &message)) << message.toStdString();
    EXPECT_EQ(tester.frameBytes(), 720u * 486 * 2);
    EXPECT_EQ(tester.count(), 1000);
    Recorder rec;
    rec.attach(tester);
    // The call returns only when the run is over, so the recorder can be checked right after it
    // without running an event loop.
    tester.test(tsAll);
    // The digit after "finishedTest" is the eTestStatus value. These tests expect 0 for a run that
    // completes or is stopped, 1 for a failure and 2 for termination.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "read", "finishedRead", "write", "finishedWrite",
                                                     "finishedTest0"}));
    EXPECT_EQ(rec.reads, iota(1000));
    EXPECT_EQ(rec.writes, iota(1000));
    // The last write (frame 999, odd) came from buffer A.
    const std::vector<uint32_t> frame = boardFrame(card, tester.frameBytes());
    // A first index equal to the frame size means that no word was wrong; the message below tests
    // for it before it indexes the frame. Counting first gives one report instead of one for each
    // of up to 174,960 words.
    size_t wrong = 0, first = frame.size();
    for (size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] != DeviceTester::kFillWordA) {
            ++wrong;
            first = std::min(first, i);
        }
    }
    EXPECT_EQ(wrong, 0u) << "first wrong word " << first << " of " << frame.size() << ": " << std::hex
                         << (first < frame.size() ? frame[first] : 0);
}

TEST_F(DeviceTesterTest, FrameZeroUsesBufferBAndWritesAlternate)
{
    CVRDCard card(0, false, 256);
    DeviceTester tester;
    QString message;
    ASSERT_TRUE(tester.setup(&card, &message));
    int written = 0;
    QObject::connect(&tester, &DeviceTester::sig_devWrite, [&](int i, int) {
        written = i + 1;
        // The stop is requested from inside the signal of write 0, so the tester must notice it
        // before it starts write 1.
        if (i == 0)
            tester.setState(tsStop);
    });
    Recorder rec;
    rec.attach(tester);
    tester.test(tsDevWrite);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "write", "finishedWrite", "finishedTest0"}));
    // Index 0 is even and leaves word B in board frame 0, while the full run above ends on odd
    // index 999 with word A in the same frame. Together they show the alternation.
    for (uint32_t w : boardFrame(card, tester.frameBytes()))
        ASSERT_EQ(w, DeviceTester::kFillWordB);
}

TEST_F(DeviceTesterTest, UnboundedReadEndsOnStopOrTerminate)
{
    CVRDCard card(0, false, 256);
    // Each way of ending gets a fresh tester, so no state from the first run reaches the second;
    // the card is shared.
    for (eTestState end : {tsStop, tsTerminate}) {
        DeviceTester tester;
        QString message;
        ASSERT_TRUE(tester.setup(&card, &message));
        Recorder rec;
        rec.attach(tester);
        QObject::connect(&tester, &DeviceTester::sig_devRead, [&](int i, int) {
            // Index 1500 lies beyond count(), which is 1000, so getting there proves that a
            // read-only run is not bounded by it. Indices 0 to 1500 make the 1501 reads expected
            // below.
            if (i == 1500)
                tester.setState(end);
        });
        tester.test(tsDevRead);
        EXPECT_EQ(rec.reads.size(), 1501u);
        EXPECT_EQ(rec.events.back(), end == tsStop ? "finishedTest0" : "finishedTest2");
        // Both endings still close the read phase before the test itself is reported as finished.
        EXPECT_EQ(rec.events[rec.events.size() - 2], "finishedRead");
    }
}

TEST_F(DeviceTesterTest, InjectedDmaFailureEndsTheTest)
{
    FailingDmaCard card(0, false, 256);
    card.failAt = 1500; // the 501st write
    DeviceTester tester;
    QString message;
    ASSERT_TRUE(tester.setup(&card, &message));
    Recorder rec;
    rec.attach(tester);
    tester.test(tsAll);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "read", "finishedRead", "write", "finishedWrite",
                                                     "finishedTest1"}));
    EXPECT_EQ(rec.reads.size(), 1000u);
    // Transfers 0 to 999 are the reads and 1000 to 1499 the writes that succeed. The failing
    // transfer 1500 sends no sig_devWrite, yet finishedWrite still comes before the final status.
    EXPECT_EQ(rec.writes.size(), 500u);
}

TEST_F(DeviceTesterTest, RemovedBoardFailsTheTransfer)
{
    CVRDCard card(0, false, 256);
    DeviceTester tester;
    QString message;
    ASSERT_TRUE(tester.setup(&card, &message));
    Recorder rec;
    rec.attach(tester);
    QObject::connect(&tester, &DeviceTester::sig_devRead, [&](int i, int) {
        if (i == 10) {
            // The board is taken away through a registry object of its own while the card is still
            // open, in the middle of the run. An ASSERT that fails here leaves only the lambda,
            // not the test.
            ZAVSimBoardRegistry registry;
            std::string error;
            ASSERT_TRUE(registry.Attach(&error)) << error;
            ASSERT_TRUE(registry.Remove(0, &error)) << error;
        }
    });
    tester.test(tsAll);
    EXPECT_EQ(rec.events.back(), "finishedTest1");
    // Read 10 had already succeeded when its signal removed the board, so reads 0 to 10 are
    // recorded and the next one fails.
    EXPECT_EQ(rec.reads.size(), 11u);
}

TEST_F(DeviceTesterTest, SetupMessagesAndFrameSizes)
{
    CVRDCard card(0, false, 256);
    TestConfig *config = TestConfig::instance();
    DeviceTester tester;
    // Text left in the message shows that a failing setup replaces it rather than adding to it.
    QString message = QStringLiteral("old text");
    config->deviceResolution = QStringLiteral("2k1556"); // video format 0
    EXPECT_FALSE(tester.setup(&card, &message));
    EXPECT_EQ(message, QStringLiteral("NOTE:  This device does not support "));

    struct {
        const char *resolution;
        int pixelFmt;
        uint32_t frameBytes;
    } const cases[] = {
        {"hd1080i", 1, 5529600},            // 1920 x 1080 x 8/3
        {"4k2160", 2, 4096u * 2160 * 4},    // 8-bit RGB
        {"4k2160", 3, 4096u * 2160 * 4},    // 10-bit RGB
        {"4k2160", 9, 4096u * 2160 * 4},    // ids of 4 and more: 10-bit RGB
        {"ntsc", 0, 720u * 486 * 2},
    };
    // One tester and one card go through all the rows, so each setup must work out the frame size
    // and the card's buffer format anew, from large frames back to small ones.
    for (const auto &c : cases) {
        config->deviceResolution = QString::fromLatin1(c.resolution);
        config->pixelFmt = c.pixelFmt;
        message.clear();
        ASSERT_TRUE(tester.setup(&card, &message)) << c.resolution << " " << message.toStdString();
        EXPECT_EQ(tester.frameBytes(), c.frameBytes) << c.resolution << " " << c.pixelFmt;
        VRDFrameBufferFormat fbf;
        ASSERT_TRUE(card.GetFrameBufferFormat(0, fbf));
        // The card's format numbers differ from the configured ones: 0 becomes 1, 1 becomes 0, 2
        // becomes 3 and the rest become 4. So 3 and 9 both expect 4.
        EXPECT_EQ(int(fbf), c.pixelFmt == 0 ? 1 : c.pixelFmt == 1 ? 0 : c.pixelFmt == 2 ? 3 : 4);
    }
}

TEST_F(DeviceTesterTest, ClosedCardFailsAndZeroFrameSizeFails)
{
    CVRDCard closed;
    DeviceTester tester;
    QString message;
    EXPECT_FALSE(tester.setup(&closed, &message)); // a closed card has no device ID
    Recorder rec;
    rec.attach(tester);
    tester.test(tsDevRead); // no frame size yet: fails, never divides
    // No finishedRead appears, because the run fails before a read phase begins.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"started", "finishedTest1"}));
}
