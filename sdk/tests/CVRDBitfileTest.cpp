// Bitfiles written by make_bitfile.py for every design name, refused when
// truncated, over-long or mismatched, and a header fuzz run.
#include "base/tests/support/ShellCommand.h"
#include "sdk/src/CDesignNameToDeviceIDMapMaker.h"
#include "sdk/src/CVRDBitfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// What the generator reports about a file it wrote. eOffset is the position of the 'e' key;
// syncEnd is the offset just past the sync word, so cutting the file to syncEnd - 1 bytes loses
// the word's last byte.
struct Written {
    std::string path;
    size_t eOffset = 0;
    size_t syncEnd = 0;
    size_t size = 0;
};

std::string OutDir()
{
    // Built on the first call and shared by later ones. The process id in the name keeps test
    // processes that run at the same time from overwriting each other's files.
    static const std::string dir = [] {
        const std::string d = std::string(ZAV_TEST_OUT) + "/bitfile-" + std::to_string(getpid());
        ::mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir;
}

// Runs the generator; arguments are passed to it as they are (tests only).
Written MakeBitfile(const std::string& name, const std::string& args)
{
    Written w;
    w.path = OutDir() + "/" + name + ".bit";
    const std::string cmd = std::string(ZAV_PYTHON) + " " + ZAV_TEST_DIR + "/make_bitfile.py '" + w.path + "' " + args;
    int exitCode = -1;
    const std::string out = zavtest::RunShell(cmd, &exitCode);
    // The text must match the generator's output exactly; fields that do not parse keep their 0.
    std::sscanf(out.c_str(), "e_offset=%zu sync_end=%zu size=%zu", &w.eOffset, &w.syncEnd, &w.size);
    // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and this
    // function returns one. The command is printed so that it can be run by hand.
    EXPECT_EQ(exitCode, 0) << cmd;
    return w;
}

// Stream buffer iterators copy raw bytes, whitespace included. A file that cannot be opened gives
// an empty vector.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the programming stream starts: at the 'e' key, 12 bytes after it for
// the '6' parts, 44 after it for the '5' and '6v' parts.
size_t StreamStart(const Written& w, const std::string& part)
{
    // The '6v' test has to come before the plain '6' test below, or a part such as 6vlx240tff1156
    // would get an offset of 12 instead of 44. A '7' part falls through to the last line.
    if (part[0] == '5' || (part[0] == '6' && part[1] == 'v'))
        return w.eOffset + 44;
    if (part[0] == '6')
        return w.eOffset + 12;
    return w.eOffset;
}

}  // namespace

TEST(Bitfile, DesignNameMap)
{
    // Pins the number of entries, so a design added to the map fails here until the count is
    // updated. The at() lookups throw, and so fail the test, when a name is gone.
    EXPECT_EQ(DesignNameToDeviceIDMap.size(), 19u);
    EXPECT_EQ(DesignNameToDeviceIDMap.at("T3G_quad_p2p"), DEVICE_ID_TOLVAN3GQUAD);
    EXPECT_EQ(DesignNameToDeviceIDMap.at("T3G_p2p"), DEVICE_ID_TOLVAN3G);
    EXPECT_EQ(DesignNameToDeviceIDMap.at("velmar_44"), DEVICE_ID_VELMAR44);
    EXPECT_EQ(GetDesignNameForDeviceID(DEVICE_ID_RVI), "top_lomar");
    // An id without a design gives an empty string, not an error.
    EXPECT_EQ(GetDesignNameForDeviceID(BOARD_ID_RVI_DVI), "");
}

TEST(Bitfile, OpensEveryDesignOfTheMap)
{
    // These parts cover the three stream offsets: 0 for the '7' part, 12 for '6s', 44 for '5v' and
    // '6v'. With 19 designs taken in turn, each part is used at least four times.
    const char* parts[] = {"7k325tffg900", "6slx45tfgg484", "5vlx110tff1136", "6vlx240tff1156"};
    int i = 0;
    for (const auto& [design, id] : DesignNameToDeviceIDMap) {
        const std::string part = parts[i % 4];
        // The single quotes keep the shell from ending the command at the ';'. The stream is 100
        // bytes longer than declared, which leaves 3000 bytes to read even when the start lies 44
        // bytes after the key.
        const Written w = MakeBitfile("design" + std::to_string(i),
                                      "--design '" + design + ";UserID=0XFFFFFFFF' --part " + part +
                                          " --stream 3100 --declared 3000 --seed " + std::to_string(i));
        ++i;
        CVRDBitfile bit;
        ASSERT_TRUE(bit.Open(w.path)) << design << ": " << bit.GetLastError();
        EXPECT_EQ(bit.GetLastError(), "");
        // The name ends at the ';', so the UserID text after it is not part of what the map is
        // searched for.
        EXPECT_EQ(bit.GetDesignName(), design);
        EXPECT_EQ(bit.GetPartName(), part);
        EXPECT_EQ(bit.GetDate(), "2015/09/09");
        EXPECT_EQ(bit.GetTime(), "14:42:44");
        EXPECT_EQ(bit.GetDeviceIDFromDesign(), id) << design;
        EXPECT_TRUE(bit.IsCompatibleWithDevice(id)) << design;
        // The program length is the declared 3000, not the 3100 bytes written; the file length
        // counts the whole file, header included.
        EXPECT_EQ(bit.GetProgramStreamLength(), 3000);
        EXPECT_EQ(bit.GetFileStreamLength(), int32_t(w.size));

        const std::vector<uint8_t> file = FileBytes(w.path);
        std::vector<uint8_t> all(file.size());
        EXPECT_EQ(bit.GetFileByteStream(all.data(), uint32_t(all.size())), int32_t(file.size()));
        EXPECT_EQ(all, file);

        // A second object keeps the program read independent of the whole-file read above, and it
        // opens through the const char* overload.
        CVRDBitfile again;
        ASSERT_TRUE(again.Open(w.path.c_str()));
        const size_t start = StreamStart(w, part);
        // Guards the comparison below, which reads 3000 bytes of file from start without a bounds
        // check.
        ASSERT_GE(file.size(), start + 3000);
        std::vector<uint8_t> stream(3000);
        EXPECT_EQ(again.GetProgramByteStream(stream.data(), 3000), 3000);
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), file.begin() + long(start))) << design;
        again.Close();
        // After Close the lengths and both readers answer -1. That differs from 0, which a reader
        // returns when an open stream is used up.
        EXPECT_EQ(again.GetProgramStreamLength(), -1);
        EXPECT_EQ(again.GetFileStreamLength(), -1);
        EXPECT_EQ(again.GetProgramByteStream(stream.data(), 1), -1);
        EXPECT_EQ(again.GetFileByteStream(stream.data(), 1), -1);
    }
}

TEST(Bitfile, ProgramStreamInChunksAndLimits)
{
    // Only 600 of the 1000 bytes are declared, so reads must stop at 600: 250 first, then 350
    // although 1000 were asked for, then 0.
    const Written w = MakeBitfile("chunks", "--stream 1000 --declared 600");
    CVRDBitfile bit;
    ASSERT_TRUE(bit.Open(w.path));
    const std::vector<uint8_t> file = FileBytes(w.path);
    std::vector<uint8_t> buf(1000, 0);
    EXPECT_EQ(bit.GetProgramByteStream(buf.data(), 250), 250);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 250, file.begin() + long(w.eOffset)));
    // The counter keeps growing: a second read continues to the declared length.
    EXPECT_EQ(bit.GetProgramByteStream(buf.data(), 1000), 350);
    EXPECT_EQ(bit.GetProgramByteStream(buf.data(), 1000), 0);
}

TEST(Bitfile, RefusesTruncatedFiles)
{
    // Built only to learn where the sync word ends; the next file is cut one byte short of that.
    const Written whole = MakeBitfile("whole", "");
    // Cut before the sync word ends.
    const Written cut = MakeBitfile("cut", "--truncate " + std::to_string(whole.syncEnd - 1));
    CVRDBitfile bit;
    EXPECT_FALSE(bit.Open(cut.path));
    EXPECT_EQ(bit.GetLastError(), "Couldn't find bit file sync word");
    // A failed Open leaves the object as if closed, and the same object can be opened again, as
    // the steps below do.
    EXPECT_EQ(bit.GetProgramStreamLength(), -1);
    // Three bytes are not even a full preamble, yet the error names the sync word: that search
    // reports before the header is parsed.
    const Written tiny = MakeBitfile("tiny", "--truncate 3");
    EXPECT_FALSE(bit.Open(tiny.path));
    EXPECT_EQ(bit.GetLastError(), "Couldn't find bit file sync word");

    // Cut inside the stream: the header opens, the readers report the end.
    const Written shortStream = MakeBitfile("shortstream", "--stream 4096 --truncate 2000");
    ASSERT_TRUE(bit.Open(shortStream.path));
    std::vector<uint8_t> buf(8192);
    // A stream shorter than declared gives -1, not the number of bytes that could be read.
    EXPECT_EQ(bit.GetProgramByteStream(buf.data(), 4096), -1);
    // Opened again so that the whole-file read starts at the beginning, not where the failed read
    // stopped.
    ASSERT_TRUE(bit.Open(shortStream.path));
    EXPECT_EQ(bit.GetFileByteStream(buf.data(), 4000), -1);
    EXPECT_EQ(bit.GetLastError(), "Unexpected EOF at 2000bytes");

    EXPECT_FALSE(bit.Open(OutDir() + "/missing.bit"));
    EXPECT_EQ(bit.GetLastError(), "Unable to open bitfile");
    // The pointer overload has to catch null itself, because building a std::string from a null
    // pointer is undefined.
    EXPECT_FALSE(bit.Open(static_cast<const char*>(nullptr)));
}

TEST(Bitfile, SyncWordMustEndByByte182)
{
    const Written probe = MakeBitfile("probe", "--pad 0");
    const size_t base = probe.syncEnd;  // sync end with no padding
    // Both paddings are computed as unsigned differences from base, which would wrap to huge
    // values if base were larger.
    ASSERT_LT(base, 182u);
    const Written at182 = MakeBitfile("at182", "--pad " + std::to_string(182 - base));
    // Confirms that padding moves the sync word byte for byte; without this the limit could be
    // tested at the wrong place. The limit is inclusive: 182 opens, 183 does not.
    ASSERT_EQ(at182.syncEnd, 182u);
    const Written at183 = MakeBitfile("at183", "--pad " + std::to_string(183 - base));
    ASSERT_EQ(at183.syncEnd, 183u);
    CVRDBitfile bit;
    EXPECT_TRUE(bit.Open(at182.path)) << bit.GetLastError();
    EXPECT_FALSE(bit.Open(at183.path));
    EXPECT_EQ(bit.GetLastError(), "Couldn't find bit file sync word");
}

TEST(Bitfile, RefusesMismatchedHeadersAndDesigns)
{
    CVRDBitfile bit;
    EXPECT_FALSE(bit.Open(MakeBitfile("preamble", "--bad-preamble").path));
    EXPECT_EQ(bit.GetLastError(), "ParseHeader failed, byte mismatch in first 13 bytes");

    // 'b' replaced by 'x'; La = len("T3G_top;UserID=0XFFFFFFFF") + 1 = 26.
    EXPECT_FALSE(bit.Open(MakeBitfile("key", "--swap-key x").path));
    EXPECT_EQ(bit.GetLastError(), "ParseHeader failed at or near byte offset 41, expected 'b', instead got 'x'");

    // A design length beyond what was read is refused, not followed.
    EXPECT_FALSE(bit.Open(MakeBitfile("overlong", "--design-length 65535").path));
    // Offset 13 is the 'a' field right behind the 13-byte preamble. rfind with position 0 is a
    // prefix test, so the rest of the message may change.
    EXPECT_EQ(bit.GetLastError().rfind("ParseHeader failed at or near byte offset 13", 0), 0u) << bit.GetLastError();
    EXPECT_FALSE(bit.Open(MakeBitfile("overlong2", "--design-length 300").path));

    ASSERT_TRUE(bit.Open(MakeBitfile("ondra4k", "--design ONDRA_XT_4K;x=1").path));
    EXPECT_EQ(bit.GetDesignName(), "ONDRA_XT_4K");
    EXPECT_FALSE(bit.IsCompatibleWithDevice(DEVICE_ID_TOLVAN4));
    // One design can suit several ids, so IsCompatibleWithDevice is wider than comparing with
    // GetDeviceIDFromDesign.
    EXPECT_TRUE(bit.IsCompatibleWithDevice(DEVICE_ID_ONDRA4KUFC));
    EXPECT_TRUE(bit.IsCompatibleWithDevice(DEVICE_ID_ONDRA4K));

    ASSERT_TRUE(bit.Open(MakeBitfile("quad", "--design T3G_quad").path));
    // The T3G designs are not interchangeable: T3G_quad is accepted for DEVICE_ID_TOLVAN3G, but
    // T3G_p2p below is refused for DEVICE_ID_TOLVAN3GQUAD.
    EXPECT_TRUE(bit.IsCompatibleWithDevice(DEVICE_ID_TOLVAN3G));
    EXPECT_FALSE(bit.IsCompatibleWithDevice(DEVICE_ID_VELMAR24));
    ASSERT_TRUE(bit.Open(MakeBitfile("p2p", "--design T3G_p2p").path));
    EXPECT_TRUE(bit.IsCompatibleWithDevice(DEVICE_ID_TOLVAN3G));
    EXPECT_FALSE(bit.IsCompatibleWithDevice(DEVICE_ID_TOLVAN3GQUAD));
    EXPECT_EQ(bit.GetDeviceIDFromDesign(), DEVICE_ID_TOLVAN3G);

    // An unknown design is no reason to refuse the file; only the lookup and the compatibility
    // check fail.
    ASSERT_TRUE(bit.Open(MakeBitfile("unknown", "--design other_design").path));
    EXPECT_EQ(bit.GetDeviceIDFromDesign(), DEVICE_ID_NOTFOUND);
    EXPECT_FALSE(bit.IsCompatibleWithDevice(DEVICE_ID_VELMAR1));
    // A design that names nothing is no model's design.
    ASSERT_TRUE(bit.Open(MakeBitfile("empty", "--design ';UserID=1'").path));
    EXPECT_EQ(bit.GetDesignName(), "");
    // GetDesignNameForDeviceID returns an empty string for an id without a design, so merely
    // comparing names would match this empty design to such an id.
    EXPECT_FALSE(bit.IsCompatibleWithDevice(BOARD_ID_TOLVAN3));
}

namespace {

// Feeds header buffers straight to the parser.
class HeaderProbe : public CVRDBitfile {
public:
    // Goes around Open, and so around the sync word search, so damaged headers that Open would
    // refuse earlier still reach ParseHeader. An empty result means that the header parsed.
    std::string Parse(const std::vector<uint8_t>& header, int32_t& adjustment)
    {
        Close();
        mHeader = header;
        std::string error;
        ParseHeader(error, adjustment);
        return error;
    }
};

// Builds the 13-byte preamble, four fields of key, two-byte big-endian length and up to 23 random
// bytes, then 'e', a length and the sync bytes. That is 36 to 128 bytes. The contents are random,
// so key letters can turn up inside a field.
std::vector<uint8_t> ValidHeader(std::mt19937& rng)
{
    std::vector<uint8_t> h = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    const char keys[4] = {'a', 'b', 'c', 'd'};
    for (char k : keys) {
        const size_t len = rng() % 24;
        h.push_back(uint8_t(k));
        h.push_back(uint8_t(len >> 8));
        h.push_back(uint8_t(len));
        for (size_t i = 0; i < len; ++i)
            h.push_back(uint8_t(rng()));
    }
    h.push_back('e');
    // The declared stream length is random too, so the parser meets arbitrary 32-bit values.
    for (int i = 0; i < 4; ++i)
        h.push_back(uint8_t(rng()));
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99})
        h.push_back(b);
    return h;
}

}  // namespace

TEST(Bitfile, FuzzedHeadersNeverReadOutOfBounds)
{
    // A fixed seed makes the run repeatable: mt19937 gives the same sequence on every platform.
    std::mt19937 rng(12345);
    HeaderProbe probe;
    int parsed = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        std::vector<uint8_t> h;
        switch (iter % 4) {
        case 0:  // random bytes behind a good preamble
            h = ValidHeader(rng);
            // 13 to 182 bytes, up to the last offset at which Open accepts the end of the sync
            // word.
            h.resize(13 + rng() % 170);
            for (size_t i = 13; i < h.size(); ++i)
                h[i] = uint8_t(rng());
            break;
        case 1:  // a good header with a few bytes changed
            h = ValidHeader(rng);
            // The bound is drawn again at each check, so one to four bytes change. The preamble is
            // left alone because damage there would end the parse before the fields.
            for (int m = 0; m < 1 + int(rng() % 4); ++m)
                h[13 + rng() % (h.size() - 13)] = uint8_t(rng());
            break;
        case 2:  // a good header cut short
            h = ValidHeader(rng);
            // Can cut anywhere, even inside the preamble or down to an empty buffer.
            h.resize(rng() % h.size());
            break;
        default:  // lengths set to their extremes
            h = ValidHeader(rng);
            // Bytes 14 and 15 are the length of the 'a' field, which becomes at least 0xFF00 =
            // 65280, far beyond a header of at most 128 bytes.
            h[14] = 0xFF;
            h[15] = uint8_t(rng());
            break;
        }
        // Keep the header in a buffer of exactly its size so that the
        // sanitizer sees any read beyond it.
        h.shrink_to_fit();
        int32_t adjustment = 0;
        const std::string error = probe.Parse(h, adjustment);
        if (error.empty()) {
            ++parsed;
            // An accepted header must not report an adjustment past its own end.
            EXPECT_LE(adjustment, int32_t(h.size()));
        } else {
            EXPECT_EQ(error.rfind("ParseHeader failed", 0), 0u) << error;
        }
    }
    // Guards the test itself: if nearly all headers were refused, the successful path would hardly
    // be exercised.
    EXPECT_GT(parsed, 1000);
}

TEST(Bitfile, FuzzedFilesOpenOrFailCleanly)
{
    std::mt19937 rng(777);
    const std::vector<uint8_t> good = FileBytes(MakeBitfile("fuzzbase", "--stream 256").path);
    const std::string path = OutDir() + "/fuzz.bit";
    CVRDBitfile bit;
    std::vector<uint8_t> buf(4096);
    for (int iter = 0; iter < 400; ++iter) {
        std::vector<uint8_t> data = good;
        if (iter % 3 == 0)
            data.resize(rng() % data.size());
        // The empty check prevents a modulo by zero after a cut to nothing. Changes stay within
        // the first 140 bytes, so they hit the front of the file rather than stream data.
        for (int m = 0; m < 1 + int(rng() % 6) && !data.empty(); ++m)
            data[rng() % std::min<size_t>(data.size(), 140)] = uint8_t(rng());
        {
            // The inner scope closes the stream, which flushes the data before Open reads the
            // file.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        }
        if (bit.Open(path)) {
            EXPECT_EQ(bit.GetLastError(), "");
            const int32_t n = bit.GetProgramByteStream(buf.data(), uint32_t(buf.size()));
            // A cut file can end before its declared length, so -1 is as acceptable here as a byte
            // count.
            EXPECT_GE(n, -1);
        } else {
            EXPECT_FALSE(bit.GetLastError().empty());
            EXPECT_EQ(bit.GetProgramStreamLength(), -1);
        }
    }
}
