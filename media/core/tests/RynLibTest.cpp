/*
 * Checks the module base class through its public calls: links kept by index, names, the
 * Set-then-Open helpers, text output and the writing of frames. Most cases attach a TestSink as
 * link 0, make calls and compare the texts it collected, so the order of calls within a test
 * decides the expected line numbers and counts. Small subclasses stand in for real modules,
 * overriding Write, Set or Open to show when the base calls back into them. Modules and sinks
 * mostly live on the stack, and links are plain pointers, so a sink has to outlive the module that
 * uses it.
 */
#include "media/core/RynLib.h"
#include "media/core/RynData.h"
#include "media/core/RynIo.h"
#include "base/system/ZAVAutoLock.h"
#include "TestSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// True when line reads prefix, a signed decimal number, then suffix.
bool MatchesWithNumber(const std::string& line, const std::string& prefix, const std::string& suffix)
{
    // The extra 1 keeps room for at least one character between prefix and suffix. It stops the
    // two from overlapping in a short line and makes number[0] below valid.
    if (line.size() < prefix.size() + suffix.size() + 1 || line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string number = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    size_t i = number[0] == '-' ? 1 : 0;
    // A lone minus sign has no digits and is no number.
    if (i == number.size())
        return false;
    for (; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9')
            return false;
    }
    return true;
}

// A container like the frame data object: items by index.
class FakeFrame : public RynData {
public:
    FakeFrame() { SetName("RynDataFrame"); }
    // Answers null past the end as well as for a stored null, so a caller can't tell the two apart
    // without GetCount. The items are borrowed, never deleted here.
    RynData* GetItem(unsigned i) override { return i < items.size() ? items[i] : nullptr; }
    unsigned GetCount() override { return static_cast<unsigned>(items.size()); }
    std::vector<RynData*> items;
};

class FakeImage : public RynData {
public:
    FakeImage() { SetName("RynDataVideoImage"); }
};

// Accepts video images only, and passes everything else to the base.
class ImageWriter : public RynLib {
public:
    int Write(RynData* d) override
    {
        if (d && d->IsName("RynDataVideoImage")) {
            ++written;
            return 42;
        }
        // The base takes a frame apart and hands its items back to this override, which is how an
        // image inside a frame gets counted.
        return RynLib::Write(d);
    }
    int written = 0;
};

// Rejects every Set, and counts Open calls.
class PickyModule : public RynLib {
public:
    // Null is refused too: the && binds before the ?:, so a null d gives 3.
    int Set(RynData* d) override { return d && d->IsName("RynDataControl") ? 0 : 3; }
    int Open() override
    {
        // Counted before the base call, so the count shows that Open was reached, whatever it
        // returns.
        ++opened;
        return RynLib::Open();
    }
    int opened = 0;
};

class NamedModule : public RynLib {
public:
    explicit NamedModule(const char* name) { SetName(name); }
};

} // namespace

TEST(RynLib, FreshModuleAnswersBaseResultsAndWritesNothing)
{
    RynLib lib;
    RynData data;
    EXPECT_EQ(lib.GetLib(0), nullptr);
    EXPECT_EQ(lib.FindLib("Ryn"), nullptr);
    EXPECT_EQ(lib.Read(&data), 3);
    EXPECT_EQ(lib.Query(&data), 3);
    EXPECT_EQ(lib.Set(&data), 3);
    EXPECT_EQ(lib.Do(&data, &data), 3);
    EXPECT_EQ(lib.Write(&data), 3);
    EXPECT_EQ(lib.Open(), 0);
    EXPECT_EQ(lib.Close(), 0);
    // With no link 0 the text has nowhere to go; the two calls just have to return.
    lib.Log("silent %d", 1);
    lib.HexDump(reinterpret_cast<const uint8_t*>("ab"), 2);
}

TEST(RynLib, AttachGrowsTheListAndDetachChecksTheIndex)
{
    RynLib lib;
    RynLib m;
    EXPECT_EQ(lib.AttachLib(&m, 5), 0);
    // Attaching at 5 fills the gap, slots 0 to 4, with empty links.
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(lib.GetLib(i), nullptr) << i;
    EXPECT_EQ(lib.GetLib(5), &m);
    EXPECT_EQ(lib.GetLib(6), nullptr);
    EXPECT_EQ(lib.DetachLib(5), 0);
    EXPECT_EQ(lib.GetLib(5), nullptr);
    // The list has six slots, 0 to 5, so 6 is past its end. Detaching 5 emptied the slot.
    EXPECT_EQ(lib.DetachLib(6), 3);
    EXPECT_EQ(lib.AttachLib(&m, 2), 0);
    EXPECT_EQ(lib.AttachLib(nullptr, 2), 0);
    EXPECT_EQ(lib.GetLib(2), nullptr);
}

TEST(RynLib, FindLibSkipsLinkZeroAndEmptyEntries)
{
    RynLib lib;
    NamedModule sink("RynSinkOnly");
    NamedModule io("RynFileIo");
    NamedModule io2("RynFileIoUnbuffered");
    lib.AttachLib(&sink, 0);
    lib.AttachLib(&io, 3);
    lib.AttachLib(&io2, 4);
    // The sink's name does contain this text, so null here proves that link 0 is left out of the
    // search.
    EXPECT_EQ(lib.FindLib("SinkOnly"), nullptr);
    // Both names contain "FileIo"; the lower index, 3, wins over 4.
    EXPECT_EQ(lib.FindLib("FileIo"), &io);
    EXPECT_EQ(lib.FindLib("Unbuffered"), &io2);
    EXPECT_EQ(lib.FindLib("Missing"), nullptr);
}

TEST(RynLib, SetAndOpenStopsAtTheFirstRefusal)
{
    PickyModule m;
    RynData plain;
    RynData control;
    control.SetName("RynDataControl");
    EXPECT_EQ(m.SetAndOpen(&plain), 3);
    EXPECT_EQ(m.opened, 0);
    // The first Set is accepted and the second answers 3, which is passed on before Open is
    // reached.
    EXPECT_EQ(m.SetTwoAndOpen(&control, &plain), 3);
    EXPECT_EQ(m.opened, 0);
    EXPECT_EQ(m.SetTwoAndOpen(&control, &control), 0);
    EXPECT_EQ(m.opened, 1);
    EXPECT_EQ(m.SetAndOpen(&control), 0);
    EXPECT_EQ(m.opened, 2);
}

TEST(RynLib, OpenAndCloseLinesGoToTheSink)
{
    RynLib lib;
    TestSink sink;
    lib.AttachLib(&sink, 0);
    lib.Open();
    lib.Close();
    ASSERT_EQ(sink.texts.size(), 2u);
    EXPECT_EQ(sink.texts[0], "Open: RynLib\n");
    EXPECT_EQ(sink.texts[1], "Close: RynLib\n");
}

TEST(RynLib, MessageIsSentUnchangedAndCutAt4095)
{
    RynLib lib;
    TestSink sink;
    lib.AttachLib(&sink, 0);
    lib.Message("%s-%d", "abc", 7);
    std::string big(5000, 'q');
    lib.Message("%s", big.c_str());
    // A null format sends nothing, so the sink still holds two texts.
    lib.Message(nullptr);
    ASSERT_EQ(sink.texts.size(), 2u);
    EXPECT_EQ(sink.texts[0], "abc-7");
    EXPECT_EQ(sink.texts[1], std::string(4095, 'q'));
}

TEST(RynLib, LogLinesAreNumberedAndMessagesAreNot)
{
    RynLib lib;
    TestSink sink;
    lib.AttachLib(&sink, 0);
    lib.Log("%d frames", 25);
    lib.Message("between");
    lib.Log("again");
    ASSERT_EQ(sink.texts.size(), 3u);
    EXPECT_TRUE(MatchesWithNumber(sink.texts[0], "[0] [RynLib] [ms:", "] 25 frames\n")) << sink.texts[0];
    // The message in between took no number, so this line is 1 although it is the third text.
    EXPECT_TRUE(MatchesWithNumber(sink.texts[2], "[1] [RynLib] [ms:", "] again\n")) << sink.texts[2];
    std::string big(5000, 'z');
    lib.Log("%s", big.c_str());
    // The limit covers the whole line, prefix included, so fewer than 4095 of the z characters
    // arrive.
    EXPECT_EQ(sink.texts[3].size(), 4095u);
}

TEST(RynLib, LogPerformanceLineNamesTheDataObject)
{
    RynLib lib;
    TestSink sink;
    lib.AttachLib(&sink, 0);
    lib.Log("x");
    lib.Log("y");
    lib.Log("z");
    RynData image;
    image.SetName("RynDataVideoImage");
    lib.LogPerformance("Do Performance:", 1840, &image);
    ASSERT_EQ(sink.texts.size(), 4u);
    // Three Log calls used 0 to 2. Performance lines draw from the same counter, so this is 3, the
    // next is 4 and the Log after them 5.
    EXPECT_EQ(sink.texts[3], "[3] [RynLib] [microsec:1840] Do Performance: [RynDataVideoImage]\n");
    // Only the low 32 bits of the time are printed, as a signed number.
    lib.LogPerformance("Read Performance:", 0x100000005LL, &image);
    EXPECT_EQ(sink.texts[4], "[4] [RynLib] [microsec:5] Read Performance: [RynDataVideoImage]\n");
    lib.Log("after");
    EXPECT_EQ(sink.texts[5].rfind("[5] ", 0), 0u);
}

TEST(RynLib, HexDumpWritesSixteenValuesPerLine)
{
    RynLib lib;
    TestSink sink;
    lib.AttachLib(&sink, 0);
    uint8_t bytes[17];
    for (int i = 0; i < 17; ++i)
        bytes[i] = static_cast<uint8_t>(i == 16 ? 0xAB : i);
    lib.HexDump(bytes, 17);
    // Each value is sent as its own text, and the line break after the sixteenth is one more: 17 +
    // 1 = 18. The unfinished second line gets no break.
    EXPECT_EQ(sink.texts.size(), 18u);
    EXPECT_EQ(sink.All(), " 0 1 2 3 4 5 6 7 8 9 a b c d e f\nab");
}

TEST(RynLib, FrameIsWrittenItemByItem)
{
    ImageWriter writer;
    FakeFrame frame;
    FakeImage image;
    EXPECT_EQ(writer.Write(&frame), 3);   // an empty frame
    frame.items = {nullptr, &image};
    // The null item is skipped and the result comes from the image. With nothing but nulls the
    // answer is 3, as for an empty frame.
    EXPECT_EQ(writer.Write(&frame), 42);
    EXPECT_EQ(writer.written, 1);
    frame.items = {nullptr, nullptr};
    EXPECT_EQ(writer.Write(&frame), 3);
    RynData plain;
    EXPECT_EQ(writer.Write(&plain), 3);
    EXPECT_EQ(writer.LibWrite(&frame), 3);
    frame.items = {&image, &image};
    EXPECT_EQ(writer.LibWrite(&frame), 42);
    // One image from the first frame and two from the last, since a repeated item is written
    // again.
    EXPECT_EQ(writer.written, 3);
}

TEST(RynLib, LinksAreNeverOwned)
{
    // On the heap, so that a delete by the owner would clash with the use and the delete below.
    auto* linked = new RynLib;
    {
        RynLib owner;
        owner.AttachLib(linked, 1);
    }
    // Still alive after its user is gone.
    EXPECT_TRUE(linked->IsName("RynLib"));
    delete linked;
}

TEST(RynLib, AHugeLinkIndexIsRefusedNotFatal)
{
    RynLib lib;
    RynLib m;
    // The size needed would be index + 1, which wraps to 0 in 32-bit unsigned arithmetic. The
    // attach has to answer 8 and leave the list as it was.
    EXPECT_EQ(lib.AttachLib(&m, 0xFFFFFFFFu), 8);
    EXPECT_EQ(lib.GetLib(0xFFFFFFFFu), nullptr);
}

TEST(RynIo, DestroyingSendsACloseLine)
{
    // Declared outside the inner blocks because the destructor of io still writes to it.
    TestSink sink;
    {
        RynIo io;
        io.AttachLib(&sink, 0);
    }
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "Close: RynLib\n");
    {
        RynIo io;
        io.AttachLib(&sink, 0);
        io.Close();
    }
    // The explicit Close and the destructor each send a line, giving 1 + 2 = 3; closing first does
    // not silence the destructor.
    EXPECT_EQ(sink.texts.size(), 3u);
}

TEST(RynIo, WritesFramesLikeAnyModule)
{
    RynIo io;
    FakeFrame frame;
    RynData plain;
    EXPECT_EQ(io.Write(&frame), 3);
    EXPECT_EQ(io.Write(&plain), 3);
}

namespace {

// A module that guards its own state with the module lock and, while
// holding it, still uses its links.
class LockingModule : public RynLib {
public:
    int Set(RynData*) override
    {
        // Held until return, so a call below that takes m_lock again does so on the same thread; a
        // lock that is not recursive would hang here.
        ZAVAutoLock guard(&m_lock);
        AttachLib(this, 3);
        Log("set %d", GetLib(3) == this ? 1 : 0);
        // Link 0, the sink, is skipped, so the search reaches the module's link to itself at 3.
        // The answer 0 thus shows that both the attach and the search worked under the lock.
        return FindLib("RynLib") == this ? 0 : 5;
    }
};

} // namespace

TEST(RynLib, TheModuleLockIsReentrant)
{
    LockingModule m;
    TestSink sink;
    m.AttachLib(&sink, 0);
    RynData d;
    EXPECT_EQ(m.Set(&d), 0);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_NE(sink.texts[0].find("] set 1\n"), std::string::npos);
}
