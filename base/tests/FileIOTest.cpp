/*
 * Exercises ZAVFileIO on real files: opening by creation rule, sharing between handles, positions,
 * times, unbuffered transfers, reads at an offset and disk space. Calls that return a status give
 * 2 for success and a negative value for failure, while transfers return a byte count, with 0 for
 * a refusal as well as for the end of the file. Tests that need a file create it under the output
 * folder with the process id in its name and unlink it themselves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/system/ZAVFileIO.h"
#include "base/system/ZAVMemory.h"

namespace {

std::string OutPath(const std::string& leaf) {
  return std::string(ZAV_TEST_OUT) + "/fileio-" + std::to_string(getpid()) + "-" + leaf;
}

// Widens char by char without decoding, so it is right only for ASCII paths.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

TEST(ZAVFileIO, WriteReadSeekTell) {
  const std::string path = OutPath("basic.dat");
  ZAVFileIO f;
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Tell(), 0);
  ASSERT_EQ(f.Open(Wide(path).c_str(), 0x11, 0), 2);  // write, create always
  EXPECT_EQ(f.Open(Wide(path).c_str(), 0x08, 0), -2);  // already open: keeps the first
  EXPECT_TRUE(f.IsOpen());
  const char text[] = "0123456789";
  EXPECT_EQ(f.Write(text, 10), 10u);
  EXPECT_EQ(f.Tell(), 10);
  // Origins are 0 for the start, 1 for the current position and 2 for the end; any other value
  // such as 3 has its own answer, -11, apart from the -2 of a failed seek.
  EXPECT_EQ(f.Seek(0, 3), -11);
  EXPECT_EQ(f.Close(), 2);
  EXPECT_EQ(f.Close(), -2);

  ASSERT_EQ(f.Open(Wide(path).c_str(), 0x08, 0), 2);
  char buf[16] = {};
  EXPECT_EQ(f.Seek(4, 0), 2);
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_STREQ(buf, "456");
  // Two before the end of ten bytes is 8, and one back from there is 7, so the read of 16 below
  // gets only the three bytes 7, 8 and 9.
  EXPECT_EQ(f.Seek(-2, 2), 2);
  EXPECT_EQ(f.Tell(), 8);
  EXPECT_EQ(f.Seek(-1, 1), 2);
  EXPECT_EQ(f.Read(buf, 16), 3u);
  EXPECT_EQ(f.Seek(-100, 0), -2);
  EXPECT_EQ(f.Write(text, 1), 0u);  // opened for reading
  f.Close();
  EXPECT_EQ(f.Read(buf, 1), 0u);
  EXPECT_EQ(f.Seek(0, 0), -2);
  EXPECT_EQ(ZAVFileIO::Delete(path.c_str()), 2);
  EXPECT_EQ(ZAVFileIO::Delete(path.c_str()), -2);
  EXPECT_EQ(ZAVFileIO::Delete(""), -2);
}

// The low three bits of the mode pick the creation rule and the higher bits the access: 0x14 is
// 0x10 for writing with rule 4, truncate existing. Reading without a rule opens an existing file,
// while write access without one is refused.
TEST(ZAVFileIO, CreationRules) {
  const std::string path = OutPath("rules.dat");
  const std::wstring w = Wide(path);
  // The first opens depend on the file being absent, so a leftover from an earlier process with
  // the same id has to go.
  unlink(path.c_str());
  ZAVFileIO f;
  EXPECT_EQ(f.Open(w.c_str(), 0x08, 0), -2);   // read: open existing
  EXPECT_EQ(f.Open(w.c_str(), 0x10, 0), -2);   // write alone: no rule
  EXPECT_EQ(f.Open(w.c_str(), 0x20, 0), -2);   // read-write alone: no rule
  EXPECT_EQ(f.Open(L"", 0x11, 0), -2);
  ASSERT_EQ(f.Open(w.c_str(), 0x12, 0), 2);    // create new
  f.Write("abc", 3);
  f.Close();
  EXPECT_EQ(f.Open(w.c_str(), 0x12, 0), -2);   // exists
  ASSERT_EQ(f.Open(w.c_str(), 0x0B, 0), 2);    // 1|2|3 = open existing, read
  f.Close();
  ASSERT_EQ(f.Open(w.c_str(), 0x14, 0), 2);    // truncate existing
  f.Close();
  int64_t c, m, size = -1;
  ASSERT_EQ(f.Open(w.c_str(), 0x21, 0), 2);    // read-write, create always
  EXPECT_EQ(f.FileInfo(&c, &m, &size), 2);
  EXPECT_EQ(size, 0);
  f.Write("xy", 2);
  // The write left the position at 2, the end of the file; without going back the read would
  // return 0.
  f.Seek(0, 0);
  char buf[4] = {};
  EXPECT_EQ(f.Read(buf, 4), 2u);
  f.Close();
  unlink(path.c_str());
}

// An open writer shuts out readers, and open readers shut out a writer but not each other. The
// Close calls in between are what lift each refusal.
TEST(ZAVFileIO, ReadersShareWritersDoNot) {
  const std::string path = OutPath("share.dat");
  const std::wstring w = Wide(path);
  ZAVFileIO writer, reader1, reader2;
  ASSERT_EQ(writer.Open(w.c_str(), 0x11, 0), 2);
  EXPECT_EQ(reader1.Open(w.c_str(), 0x08, 0), -2);
  writer.Close();
  ASSERT_EQ(reader1.Open(w.c_str(), 0x08, 0), 2);
  EXPECT_EQ(reader2.Open(w.c_str(), 0x08, 0), 2);
  EXPECT_EQ(writer.Open(w.c_str(), 0x21, 0), -2);
  reader1.Close();
  reader2.Close();
  unlink(path.c_str());
}

TEST(ZAVFileIO, FileInfoTimes) {
  const std::string path = OutPath("times.dat");
  ZAVFileIO f;
  ASSERT_EQ(f.Open(Wide(path).c_str(), 0x11, 0), 2);
  f.Write("12345", 5);
  // Set after the write, which would otherwise move the modification time on again.
  timeval times[2] = {{10, 0}, {10, 0}};  // 1970-01-01 00:00:10 UTC
  ASSERT_EQ(utimes(path.c_str(), times), 0);
  int64_t created = -1, written = -1, size = -1;
  EXPECT_EQ(f.FileInfo(&created, &written, &size), 2);
  EXPECT_EQ(written, 10);
  EXPECT_EQ(size, 5);
  // utimes cannot set the creation time, so a present-day value shows it is not a copy of the
  // modification time.
  EXPECT_GT(created, 1000000000);
  f.Close();
  EXPECT_EQ(f.FileInfo(&created, &written, &size), -2);
  // On a closed file the outputs are set to 0 and do not keep their old values.
  EXPECT_EQ(created, 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(size, 0);
  unlink(path.c_str());
}

TEST(ZAVFileIO, UnbufferedNeedsAlignment) {
  const std::string path = OutPath("direct.dat");
  ZAVFileIO f;
  ASSERT_EQ(f.Open(Wide(path).c_str(), 0x21, 0x02), 2);
  const uint32_t a = f.GetDirectAlignment();
  ASSERT_GT(a, 0u);
  const uint32_t n = 4 * 65536;
  auto* block = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(n + 4096, 4096));
  ASSERT_NE(block, nullptr);
  for (uint32_t i = 0; i < n; ++i) block[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(f.Write(block, n), n);
  EXPECT_EQ(f.Write(block + 1, a), 0u);      // misaligned buffer
  EXPECT_EQ(f.Write(block, a + 1), 0u);      // misaligned length
  // The seek itself accepts any offset; the misalignment is refused only when the read starts from
  // it.
  EXPECT_EQ(f.Seek(1, 0), 2);
  EXPECT_EQ(f.Read(block, a), 0u);           // misaligned offset
  EXPECT_EQ(f.Seek(0, 0), 2);
  std::vector<uint8_t> expect(block, block + n);
  std::memset(block, 0, n);
  EXPECT_EQ(f.Read(block, n), n);
  EXPECT_EQ(std::memcmp(block, expect.data(), n), 0);
  EXPECT_EQ(f.Read(block, a), 0u);           // end of file
  ZAVMemory::FreeAligned(block);
  f.Close();
  unlink(path.c_str());

  // A file system that refuses unbuffered I/O fails the open.
  EXPECT_EQ(f.Open(L"/proc/self/status", 0x08, 0x02), -2);
  EXPECT_FALSE(f.IsOpen());
}

// Reads at an offset in parts all in flight at once: the same bytes as the
// file holds, short at its end, the file position untouched; unbuffered
// and buffered alike, and an unaligned unbuffered request refused.
TEST(ZAVFileIO, ReadAtInParts) {
  const std::string path = OutPath("parts.dat");
  const uint32_t n = 5 * 65536 + 4096;
  std::vector<uint8_t> bytes(n);
  // i * 13 alone repeats every 256 bytes, so parts stored in the wrong place would still compare
  // equal. Adding i / 251 makes blocks at different offsets differ.
  for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 251);
  {
    // The inner scope ends the writer before the file is opened for reading, which an open writer
    // would prevent.
    ZAVFileIO w;
    ASSERT_EQ(w.Open(Wide(path).c_str(), 0x11, 0), 2);
    ASSERT_EQ(w.Write(bytes.data(), n), n);
  }
  auto* block = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(2 * n, 4096));
  ASSERT_NE(block, nullptr);
  for (uint32_t properties : {0x02u, 0u}) {
    SCOPED_TRACE(properties);
    ZAVFileIO f;
    ASSERT_EQ(f.Open(Wide(path).c_str(), 0x08, properties), 2);
    // Parks the position at a value no ReadAt below uses, so the Tell after the loop shows whether
    // any of them moved it.
    ASSERT_EQ(f.Seek(4096, 0), 2);
    for (uint32_t part : {65536u, 4096u, 0u}) {
      // Clears the bytes of the previous part size, which would otherwise satisfy the comparison
      // even if nothing were read.
      std::memset(block, 0, 2 * n);
      EXPECT_EQ(f.ReadAt(65536, block, 4 * 65536, part), 4 * 65536u);
      EXPECT_EQ(std::memcmp(block, bytes.data() + 65536, 4 * 65536), 0);
      // Past the end: the parts the file holds, then nothing.
      EXPECT_EQ(f.ReadAt(4 * 65536, block, 4 * 65536, part), 65536u + 4096u);
      EXPECT_EQ(std::memcmp(block, bytes.data() + 4 * 65536, 65536 + 4096), 0);
    }
    EXPECT_EQ(f.Tell(), 4096);
    if (properties != 0) {
      EXPECT_EQ(f.ReadAt(1, block, 65536, 4096), 0u);
      EXPECT_EQ(f.ReadAt(0, block + 1, 65536, 4096), 0u);
    }
  }
  ZAVMemory::FreeAligned(block);
  unlink(path.c_str());
}

TEST(ZAVFileIO, DiskSpaceUnits) {
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(ZAV_TEST_OUT, &vfs), 0);
  const double totalBytes = static_cast<double>(vfs.f_blocks) * static_cast<double>(vfs.f_frsize);
  // Unit 7 is expected to give the same result as unit 3, hence the repeated last divisor.
  const double divisors[] = {1.0, 1024.0, 1048576.0, 1073741824.0, 1073741824.0};
  const int units[] = {0, 1, 2, 3, 7};
  for (int i = 0; i < 5; ++i) {
    double freeSpace = -1, total = -1;
    ASSERT_TRUE(ZAVFileIO::QueryDiskSpace(ZAV_TEST_OUT, &freeSpace, &total, units[i]));
    EXPECT_DOUBLE_EQ(total, totalBytes / divisors[i]) << units[i];
    EXPECT_GE(freeSpace, 0.0);
    EXPECT_LE(freeSpace, total);
  }
  // A failed query must leave the outputs alone, unlike FileInfo, so they start at values that
  // would show a write.
  double freeSpace = 5, total = 6;
  EXPECT_FALSE(ZAVFileIO::QueryDiskSpace("/no/such/folder", &freeSpace, &total, 0));
  EXPECT_EQ(freeSpace, 5);
  EXPECT_EQ(total, 6);
}
