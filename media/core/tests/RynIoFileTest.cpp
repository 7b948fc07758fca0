// The file I/O modules against real files: the buffered module's commands,
// folder creation and delete-on-close; the unbuffered module's aligned and
// block paths, its three transfer scenarios with exact file sizes, and
// random transfer sequences checked against a model, each on the build
// disk (direct I/O) and on tmpfs (where the module may fall back to
// buffered I/O with the same block logic).
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/file/RynIoFile.h"
#include "media/core/file/RynIoFileUnbuffered.h"
#include "TestSink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string MakeTempFolder(const std::string& parent)
{
    std::string pattern = parent + "/zav_iofile_" + std::to_string(getpid()) + "_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

struct TempFolder {
    explicit TempFolder(const std::string& parent) : path(MakeTempFolder(parent)) {}
    ~TempFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

int64_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    std::mt19937 rng(seed);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

RynDataFile FileData(const std::string& path, bool write, bool read)
{
    RynDataFile f;
    RynPath p(path.c_str());
    f.SetTypePath(RynDataFile::kPath, &p);
    f.SetType64(RynDataFile::kWrite, write);
    f.SetType64(RynDataFile::kRead, read);
    return f;
}

int Open(RynIoFile& io, const std::string& path, bool write, bool read)
{
    RynDataFile f = FileData(path, write, read);
    int s = io.Set(&f);
    return s ? s : io.Open();
}

int Transfer(RynLib& io, bool write, const void* data, int64_t size, int64_t* done = nullptr)
{
    RynDataBuffer b;
    b.SetType64(RynDataBuffer::kData, static_cast<int64_t>(reinterpret_cast<intptr_t>(data)));
    b.SetType64(RynDataBuffer::kSize, size);
    int s = write ? io.Write(&b) : io.Read(&b);
    if (done)
        *done = b.GetTransferred();
    return s;
}

int Command(RynLib& io, int64_t command, int64_t value, int64_t* out = nullptr)
{
    RynDataControl c(RynDataControl::kCommand, command, RynDataControl::kArgument, value);
    int s = io.Set(&c);
    if (out)
        c.QueryType64(RynDataControl::kArgument, out);
    return s;
}

// 4,096-byte aligned memory, the alignment frame buffers have.
struct Aligned {
    explicit Aligned(size_t n) : p(static_cast<uint8_t*>(aligned_alloc(4096, (n + 4095) / 4096 * 4096))) {}
    ~Aligned() { free(p); }
    uint8_t* p;
};

} // namespace

TEST(RynIoFile, WritesIntoANewFolderAndReadsBack)
{
    TempFolder tmp(ZAV_TEST_OUT);
    const std::string path = tmp.path + "/new/clip.bin";
    const auto bytes = Pattern(10000, 1);
    {
        TestSink sink;
        RynIoFile io;
        io.AttachLib(&sink, 0);
        ASSERT_EQ(Open(io, path, true, false), 0);
        int64_t done = 0;
        EXPECT_EQ(Transfer(io, true, bytes.data(), 10000, &done), 0);
        EXPECT_EQ(done, 10000);
        EXPECT_EQ(io.Close(), 0);
        EXPECT_EQ(sink.All(), "Open: RynIoFile\nClose: RynIoFile\n");
        io.DetachLib(0);
    }
    EXPECT_EQ(ReadAll(path), bytes);

    RynIoFile io;
    ASSERT_EQ(Open(io, path, false, true), 0);
    RynDataFile info;
    ASSERT_EQ(io.Query(&info), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(info.Get64(RynDataFile::kSize), 10000);
    EXPECT_EQ(info.Get64(RynDataFile::kModificationTime), static_cast<int64_t>(st.st_mtime));
    EXPECT_GT(info.Get64(RynDataFile::kCreationTime), 0);

    int64_t v = -1;
    EXPECT_EQ(Command(io, 5, 0, &v), 0);
    EXPECT_EQ(v, 10000);
    EXPECT_EQ(Command(io, 1, 9000), 0);
    EXPECT_EQ(Command(io, 2, 500), 0);
    EXPECT_EQ(Command(io, 4, 0, &v), 0);
    EXPECT_EQ(v, 9500);
    std::vector<uint8_t> got(1000);
    int64_t done = 0;
    EXPECT_EQ(Transfer(io, false, got.data(), 1000, &done), 0);
    EXPECT_EQ(done, 500);   // a short read is a success with its count
    EXPECT_EQ(0, memcmp(got.data(), bytes.data() + 9500, 500));
    EXPECT_EQ(Transfer(io, false, got.data(), 1000, &done), 5);   // at the end
    EXPECT_EQ(Command(io, 3, -100), 0);
    EXPECT_EQ(Command(io, 4, 0, &v), 0);
    EXPECT_EQ(v, 9900);
    EXPECT_EQ(Command(io, 1, -1), 5);
    EXPECT_EQ(Command(io, 38, 10), 5);
}

// The buffered module cuts its file at once when asked (a writer drops the
// bytes of a frame that did not fit); a file open for reading is not cut.
TEST(RynIoFile, SetLengthCutsAFileOpenForWriting)
{
    TempFolder tmp(ZAV_TEST_OUT);
    const std::string path = tmp.path + "/cut.bin";
    const auto bytes = Pattern(5000, 12);
    RynIoFile io;
    ASSERT_EQ(Open(io, path, true, false), 0);
    EXPECT_EQ(Transfer(io, true, bytes.data(), 5000), 0);
    EXPECT_EQ(Command(io, RynDataControl::kSetLength, 1234), 0);
    EXPECT_EQ(FileSize(path), 1234);
    io.Close();
    EXPECT_EQ(FileSize(path), 1234);
    RynIoFile reader;
    ASSERT_EQ(Open(reader, path, false, true), 0);
    EXPECT_EQ(Command(reader, RynDataControl::kSetLength, 10), 5);
    reader.Close();
    EXPECT_EQ(FileSize(path), 1234);
}

TEST(RynIoFile, RefusalsAndDeleteOnClose)
{
    TempFolder tmp(ZAV_TEST_OUT);
    RynIoFile io;
    EXPECT_EQ(Command(io, 4, 0), 5);   // closed
    int64_t byte = 0;
    EXPECT_EQ(Transfer(io, false, &byte, 1), 5);
    EXPECT_EQ(Transfer(io, true, &byte, 1), 5);
    RynDataControl other;
    EXPECT_EQ(io.Read(&other), 3);
    EXPECT_EQ(io.Query(&other), 3);
    RynDataBuffer notForSet;
    EXPECT_EQ(io.Set(&notForSet), 5);

    EXPECT_EQ(Open(io, tmp.path + "/missing.bin", false, true), 5);
    EXPECT_EQ(Open(io, tmp.path + "/neither.bin", false, false), 5);
    EXPECT_EQ(Open(io, tmp.path + "/" + std::string(4100, 'a'), true, false), 5);
    RynDataFile empty;
    EXPECT_EQ(io.Set(&empty), 0);
    EXPECT_EQ(io.Open(), 5);

    const std::string path = tmp.path + "/temp.bin";
    RynDataFile f = FileData(path, true, false);
    f.SetType64(RynDataFile::kDeleteOnClose, 1);
    ASSERT_EQ(io.Set(&f), 0);
    ASSERT_EQ(io.Open(), 0);
    EXPECT_EQ(Transfer(io, true, "abc", 3), 0);
    EXPECT_EQ(FileSize(path), 3);
    io.Close();
    EXPECT_EQ(FileSize(path), -1);
}

TEST(RynIoFile, StoredBackslashPathsOpen)
{
    TempFolder tmp(ZAV_TEST_OUT);
    WriteAll(tmp.path + "/a.bin", Pattern(16, 2));
    std::string stored = tmp.path + "\\a.bin";
    RynIoFile io;
    ASSERT_EQ(Open(io, stored, false, true), 0);
    RynDataFile info;
    io.Query(&info);
    EXPECT_EQ(info.Get64(RynDataFile::kSize), 16);
}

// Stands for a file system that refuses direct I/O.
class RefusingDirect : public RynIoFileUnbuffered {
protected:
    ZAVStatus OpenFileObject(const wchar_t* path, uint32_t flags, uint32_t properties) override
    {
        if (properties & ZAVFileIO::kNoBuffering)
            return ZAV_STATUS_FAIL;
        return RynIoFileUnbuffered::OpenFileObject(path, flags, properties);
    }
};

// Direct reads beside the buffered descriptor: on the build disk they read
// exactly the file's bytes (the end of the file short), refuse unaligned
// requests and leave the buffered position alone; on tmpfs they are not
// opened (a copy either way) and the file still reads through the cache.
TEST(RynIoFile, DirectReadsBesideTheCache)
{
    TempFolder tmp(ZAV_TEST_OUT);
    const std::string path = tmp.path + "/frames.bin";
    const std::vector<uint8_t> bytes = Pattern(3 * 65536 + 1000, 9);
    WriteAll(path, bytes);
    RynIoFile io;
    ASSERT_EQ(Open(io, path, false, true), 0);
    EXPECT_EQ(io.DirectReadAlignment(), 0u);   // not asked for yet
    if (!io.OpenDirectReads())
        GTEST_SKIP() << "the build disk has no direct reads";
    const uint32_t a = io.DirectReadAlignment();
    ASSERT_GT(a, 0u);
    ASSERT_LE(a, 4096u);
    uint8_t head[10];
    ASSERT_EQ(Transfer(io, false, head, sizeof head), 0);
    Aligned buffer(4 * 65536);
    EXPECT_EQ(io.ReadDirect(65536, buffer.p, 65536), 65536u);
    EXPECT_EQ(memcmp(buffer.p, bytes.data() + 65536, 65536), 0);
    // The end of the file: fewer bytes, all of them the file's.
    EXPECT_EQ(io.ReadDirect(3 * 65536, buffer.p, 65536), 1000u);
    EXPECT_EQ(memcmp(buffer.p, bytes.data() + 3 * 65536, 1000), 0);
    // Unaligned position, length or memory: refused, nothing read.
    EXPECT_EQ(io.ReadDirect(a / 2, buffer.p, 65536), 0u);
    EXPECT_EQ(io.ReadDirect(0, buffer.p, 1000), 0u);
    EXPECT_EQ(io.ReadDirect(0, buffer.p + 1, 65536), 0u);
    // The buffered reads go on where they were.
    uint8_t next[10];
    ASSERT_EQ(Transfer(io, false, next, sizeof next), 0);
    EXPECT_EQ(memcmp(next, bytes.data() + 10, 10), 0);
    io.Close();
    EXPECT_EQ(io.DirectReadAlignment(), 0u);

    struct stat shm;
    if (stat("/dev/shm", &shm) != 0)
        return;
    TempFolder memory("/dev/shm");
    const std::string inMemory = memory.path + "/frames.bin";
    WriteAll(inMemory, bytes);
    RynIoFile cached;
    ASSERT_EQ(Open(cached, inMemory, false, true), 0);
    EXPECT_FALSE(cached.OpenDirectReads());
    EXPECT_EQ(cached.DirectReadAlignment(), 0u);
    EXPECT_EQ(cached.ReadDirect(0, buffer.p, 65536), 0u);
    uint8_t first[10];
    ASSERT_EQ(Transfer(cached, false, first, sizeof first), 0);
    EXPECT_EQ(memcmp(first, bytes.data(), 10), 0);
    // A file opened for writing has no direct reads.
    RynIoFile writer;
    ASSERT_EQ(Open(writer, tmp.path + "/out.bin", true, false), 0);
    EXPECT_FALSE(writer.OpenDirectReads());
}

struct Disk {
    const char* name;
    const char* folder;
    bool refuseDirect;
};

void PrintTo(const Disk& d, std::ostream* os)
{
    *os << d.name;
}

// Each unbuffered test runs on the build disk, on tmpfs, and on the build
// disk as a file system that refuses direct I/O (the buffered fallback).
class Unbuffered : public ::testing::TestWithParam<Disk> {
protected:
    void SetUp() override
    {
        folder.reset(new TempFolder(GetParam().folder));
        ASSERT_FALSE(folder->path.empty());
    }
    std::string Path(const char* name) const { return folder->path + "/" + name; }
    std::unique_ptr<RynIoFileUnbuffered> Make() const
    {
        return std::unique_ptr<RynIoFileUnbuffered>(GetParam().refuseDirect ? new RefusingDirect
                                                                            : new RynIoFileUnbuffered);
    }
    std::unique_ptr<TempFolder> folder;
};

INSTANTIATE_TEST_SUITE_P(Disks, Unbuffered,
                         ::testing::Values(Disk{"BuildDisk", ZAV_TEST_OUT, false}, Disk{"Tmpfs", "/dev/shm", false},
                                           Disk{"Fallback", ZAV_TEST_OUT, true}),
                         [](const ::testing::TestParamInfo<Disk>& i) { return std::string(i.param.name); });

TEST_P(Unbuffered, ReadsASmallFileDirectly)
{
    const auto bytes = Pattern(1000, 3);
    WriteAll(Path("small.bin"), bytes);
    auto owned = Make();
    RynIoFileUnbuffered& io = *owned;
    ASSERT_EQ(Open(io, Path("small.bin"), false, true), 0);
    RynDataFile info;
    io.Query(&info);
    EXPECT_EQ(info.Get64(RynDataFile::kUnbuffered), 1);
    Aligned buf(4096);
    int64_t done = 0;
    EXPECT_EQ(Transfer(io, false, buf.p, 4096, &done), 0);
    EXPECT_EQ(done, 1000);
    EXPECT_EQ(0, memcmp(buf.p, bytes.data(), 1000));
    EXPECT_EQ(Transfer(io, false, buf.p, 4096, &done), 5);   // at the end
    io.Close();
    EXPECT_EQ(FileSize(Path("small.bin")), 1000);
}

TEST_P(Unbuffered, HeaderThenFrameGivesTheExactFile)
{
    const auto header = Pattern(2048, 4);
    const auto frame = Pattern(1048576, 5);
    std::vector<uint8_t> unalignedHeader(2049);
    memcpy(unalignedHeader.data() + 1, header.data(), 2048);
    Aligned aligned(frame.size());
    memcpy(aligned.p, frame.data(), frame.size());
    {
        TestSink sink;
        auto owned = Make();
        RynIoFileUnbuffered& io = *owned;
        io.AttachLib(&sink, 0);
        ASSERT_EQ(Open(io, Path("frame.bin"), true, false), 0);
        int64_t done = 0;
        EXPECT_EQ(Transfer(io, true, unalignedHeader.data() + 1, 2048, &done), 0);
        EXPECT_EQ(done, 2048);
        EXPECT_EQ(Transfer(io, true, aligned.p, 1048576, &done), 0);
        EXPECT_EQ(done, 1048576);
        const bool direct = io.IsDirect();
        io.Close();
        const bool fellBack = sink.All().find("using buffered I/O") != std::string::npos;
        EXPECT_EQ(fellBack, !direct);
        if (GetParam().refuseDirect) {
            EXPECT_TRUE(fellBack);
        }
        std::printf("unbuffered on %s: %s, sector %u\n", GetParam().name, fellBack ? "buffered fallback" : "direct",
                    io.SectorSize());
        io.DetachLib(0);
    }
    EXPECT_EQ(FileSize(Path("frame.bin")), 1050624);
    std::vector<uint8_t> expected(header);
    expected.insert(expected.end(), frame.begin(), frame.end());
    WriteAll(Path("expected.bin"), expected);
    EXPECT_EQ(std::system(("cmp -s '" + Path("frame.bin") + "' '" + Path("expected.bin") + "'").c_str()), 0);
}

TEST_P(Unbuffered, SetLengthCutsTheFileAtClose)
{
    const auto bytes = Pattern(3000, 6);
    auto owned = Make();
    RynIoFileUnbuffered& io = *owned;
    ASSERT_EQ(Open(io, Path("cut.bin"), true, false), 0);
    EXPECT_EQ(Transfer(io, true, bytes.data() + 1, 2999), 0);
    EXPECT_EQ(Command(io, 38, 1000), 0);   // stored and answered as success
    EXPECT_EQ(io.LogicalLength(), 1000);
    io.Close();
    EXPECT_EQ(FileSize(Path("cut.bin")), 1000);
    auto got = ReadAll(Path("cut.bin"));
    EXPECT_EQ(0, memcmp(got.data(), bytes.data() + 1, 1000));
}

// Bytes the file refuses (here: past a file-size limit, as on a full disk)
// stay owed: every write-back says so, not only the first. Cutting the file
// before them forgives them, and the bytes before the cut reach the file.
TEST_P(Unbuffered, RefusedBytesStayOwedUntilTheFileIsCut)
{
    const std::string path = Path("owed.bin");
    const auto bytes = Pattern(9000, 11);
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{16384, 16384};
        auto owned = Make();
        RynIoFileUnbuffered& io = *owned;
        if (setrlimit(RLIMIT_FSIZE, &r) != 0 || Open(io, path, true, false) != 0)
            _exit(90);
        // 9,000 bytes from 10,000: their last sectors lie past the limit.
        if (Command(io, RynDataControl::kSeekFromStart, 10000) != 0 || Transfer(io, true, bytes.data(), 9000) != 0)
            _exit(91);
        int code = 0;
        code |= io.WriteBack() ? 1 : 0;
        code |= io.WriteBack() ? 2 : 0;   // still owed
        code |= Command(io, RynDataControl::kSetLength, 16000) == 0 ? 0 : 4;
        code |= io.WriteBack() ? 0 : 8;   // up to the cut it fits
        code |= io.Close() == 0 ? 0 : 16;
        _exit(code);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused write-back said true, 2: the second one did, 4: cut refused, "
                                         "8: write-back after the cut failed, 16: close failed";
    EXPECT_EQ(FileSize(path), 16000);
    const auto got = ReadAll(path);
    ASSERT_EQ(got.size(), 16000u);
    EXPECT_EQ(0, memcmp(got.data() + 10000, bytes.data(), 6000));
}

TEST_P(Unbuffered, SmallReadsAreServedFromTheBlock)
{
    auto bytes = Pattern(300000, 7);
    WriteAll(Path("blocks.bin"), bytes);
    auto owned = Make();
    RynIoFileUnbuffered& io = *owned;
    ASSERT_EQ(Open(io, Path("blocks.bin"), false, true), 0);
    ASSERT_EQ(Command(io, 1, 10), 0);
    std::vector<uint8_t> got(100);
    int64_t done = 0;
    ASSERT_EQ(Transfer(io, false, got.data(), 100, &done), 0);
    EXPECT_EQ(done, 100);
    EXPECT_EQ(0, memcmp(got.data(), bytes.data() + 10, 100));

    // Change the file behind the module's back: the next read comes from
    // the block, so it still sees the old bytes.
    {
        int fd = ::open(Path("blocks.bin").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> zeros(200, 0);
        ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), 110), 200);
        ::close(fd);
    }
    ASSERT_EQ(Transfer(io, false, got.data(), 100, &done), 0);
    EXPECT_EQ(0, memcmp(got.data(), bytes.data() + 110, 100));

    int64_t v = 0;
    EXPECT_EQ(Command(io, 4, 0, &v), 0);
    EXPECT_EQ(v, 210);
    EXPECT_EQ(Command(io, 3, 0), 0);
    EXPECT_EQ(io.Position(), 300000);
    EXPECT_EQ(Transfer(io, false, got.data(), 100, &done), 5);
    EXPECT_EQ(Command(io, 5, 0, &v), 0);
    EXPECT_EQ(v, 300000);
}

// Bytes this process has read from files so far (/proc/self/io "rchar").
int64_t BytesReadByProcess()
{
    std::ifstream in("/proc/self/io");
    std::string key;
    int64_t value = -1;
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// A movie's trailing samples and padding written after an aligned frame at
// the end of the file start a block at their own sector: nothing is read
// back from the file for them (a block starting at a whole block's offset
// read up to 128 KiB of the frame before them first, on every such write).
TEST_P(Unbuffered, WritesAfterAFrameAtTheEndReadNothingBack)
{
    const auto frame1 = Pattern(1048576, 21), frame2 = Pattern(1048576, 22);
    const auto tail1 = Pattern(1000, 23), tail2 = Pattern(700, 24);
    Aligned aligned(1048576);
    std::vector<uint8_t> expected;
    const int64_t before = BytesReadByProcess();
    ASSERT_GE(before, 0);
    {
        auto owned = Make();
        RynIoFileUnbuffered& io = *owned;
        ASSERT_EQ(Open(io, Path("samples.bin"), true, false), 0);
        auto put = [&](const std::vector<uint8_t>& bytes, bool direct) {
            const uint8_t* from = bytes.data();
            if (direct) {
                memcpy(aligned.p, bytes.data(), bytes.size());
                from = aligned.p;
            }
            ASSERT_EQ(Transfer(io, true, from, static_cast<int64_t>(bytes.size())), 0);
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        };
        put(frame1, true);
        put(tail1, false);
        put(std::vector<uint8_t>(4096 - tail1.size(), 0), false);   // the pad to the next frame
        put(frame2, true);
        put(tail2, false);
        io.Close();
    }
    EXPECT_LT(BytesReadByProcess() - before, 1024) << "file bytes read back while writing";
    EXPECT_EQ(ReadAll(Path("samples.bin")), expected);
}

// Random sequences of seeks, aligned and unaligned transfers of every size,
// checked byte for byte against a model of the file.
TEST_P(Unbuffered, RandomTransfersMatchAModel)
{
    std::mt19937 rng(20261216);
    for (int round = 0; round < 4; ++round) {
        const std::string path = Path("random.bin");
        std::vector<uint8_t> model;
        int64_t furthest = 0;
        {
            auto owned = Make();
    RynIoFileUnbuffered& io = *owned;
            ASSERT_EQ(Open(io, path, true, false), 0);
            const uint32_t sector = io.SectorSize();
            Aligned buf(1 << 20);
            int64_t pos = 0;
            for (int step = 0; step < 40; ++step) {
                if (rng() % 4 == 0 && !model.empty()) {
                    pos = rng() % model.size();
                    if (rng() % 2)
                        pos -= pos % sector;
                    ASSERT_EQ(Command(io, 1, pos), 0);
                }
                uint32_t n = rng() % 3 == 0 ? (rng() % 4 + 1) * sector * 32 : rng() % 300000 + 1;
                const uint32_t skew = rng() % 2 ? 0 : rng() % 64 + 1;
                n = std::min<uint32_t>(n, (1 << 20) - skew);
                for (uint32_t i = 0; i < n; ++i)
                    buf.p[skew + i] = static_cast<uint8_t>(rng());
                int64_t done = 0;
                ASSERT_EQ(Transfer(io, true, buf.p + skew, n, &done), 0);
                ASSERT_EQ(done, n);
                if (model.size() < static_cast<size_t>(pos) + n)
                    model.resize(pos + n, 0);
                memcpy(model.data() + pos, buf.p + skew, n);
                pos += n;
                furthest = std::max(furthest, pos);
            }
        }
        ASSERT_EQ(FileSize(path), furthest) << "round " << round;
        ASSERT_EQ(ReadAll(path), model) << "round " << round;

        // Read it back in random pieces through the unbuffered module.
        auto owned = Make();
    RynIoFileUnbuffered& io = *owned;
        ASSERT_EQ(Open(io, path, false, true), 0);
        Aligned buf(1 << 20);
        for (int step = 0; step < 40; ++step) {
            int64_t pos = rng() % model.size();
            if (rng() % 2)
                pos -= pos % io.SectorSize();
            const uint32_t skew = rng() % 2 ? 0 : rng() % 64 + 1;
            const uint32_t n = std::min<uint32_t>(rng() % 400000 + 1, (1 << 20) - skew);
            ASSERT_EQ(Command(io, 1, pos), 0);
            int64_t done = 0;
            ASSERT_EQ(Transfer(io, false, buf.p + skew, n, &done), 0);
            ASSERT_EQ(done, std::min<int64_t>(n, static_cast<int64_t>(model.size()) - pos));
            ASSERT_EQ(0, memcmp(buf.p + skew, model.data() + pos, done)) << "read at " << pos;
        }
    }
}
