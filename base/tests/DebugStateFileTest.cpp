// The debug-state file: saved group words read by Python, restored exactly;
// version mismatches, a closed ring and damaged files answer as they should
// and never write outside the group table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "ShmTestPrefix.h"
#include "base/system/ZAVDebug.h"
#include "base/tests/support/ShellCommand.h"

namespace {

// The process id in the name keeps test processes running at the same time from overwriting each
// other's files.
std::string Path(const char* name) {
  return std::string(ZAV_TEST_OUT) + "/debugstate-" + std::to_string(getpid()) + "-" + name;
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before a caller hands the path to RestoreState. Opening it also truncates what an
// earlier case wrote.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives each test an open ring and puts the group words back afterwards, so values written by one
// test do not reach the next. words_ points into the live table and may be used only between Open
// and Close.
class DebugStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZAVDebug::Open(), 2);
    words_ = ZAVDebug::GroupWords();
    ASSERT_NE(words_, nullptr);
    saved_.assign(words_, words_ + ZAVDebug::kGroupCount);
  }
  // GoogleTest calls this even when an assertion in SetUp failed. In that case saved_ is still
  // empty, so the copy writes nothing through a null words_. The copy has to come before Close,
  // while the table is still open.
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), words_);
    ZAVDebug::Close();
  }
  uint32_t* words_ = nullptr;
  std::vector<uint32_t> saved_;
};

}  // namespace

// A plain TEST in a suite of its own, so the fixture's SetUp does not open the ring first. All
// three calls must see it closed.
TEST(DebugStateFileClosed, AnswersNotInitialised) {
  EXPECT_EQ(ZAVDebug::GroupWords(), nullptr);
  EXPECT_EQ(ZAVDebug::SaveState(Path("closed").c_str()), -5);
  EXPECT_EQ(ZAVDebug::RestoreState(Path("closed").c_str()), -5);
}

TEST_F(DebugStateFile, SavedWordsReadByPythonAndRestored) {
  // With the table cleared, the three words set below are the only non-zero ones, and the exact
  // list expected from Python also proves that zero words are not written as group lines.
  std::fill(words_, words_ + ZAVDebug::kGroupCount, 0u);
  words_[1] = 2;
  // The top bit is set, so a signed conversion on the way out or back would show: Python must
  // print 3735928559.
  words_[77] = 0xDEADBEEF;
  words_[65535] = 1;
  const std::string path = Path("save");
  ASSERT_EQ(ZAVDebug::SaveState(path.c_str()), 2);
  // The first pattern takes only lines that end after a decimal number, which leaves out the group
  // lines with their second colon. The second insists on exactly eight lower-case hexadecimal
  // digits.
  const std::string py = std::string(ZAV_PYTHON) +
                         " -c \"import re,sys; t=open(sys.argv[1]).read(); "
                         "v=re.findall(r'^(\\w+): *(\\d+)$', t, re.M); "
                         "g=re.findall(r'^GroupDestination: +(\\d+) : ([0-9a-f]{8})$', t, re.M); "
                         "print(v, [(int(i), int(w, 16)) for i, w in g])\" '" +
                         path + "'";
  int exitCode = -1;
  const std::string out = zavtest::RunShell(py, &exitCode);
  ASSERT_EQ(exitCode, 0) << out;
  EXPECT_EQ(out,
            "[('ZAVDebugVersion', '100'), ('ZAVDebugStateFileVersion', '500')] "
            "[(1, 2), (77, 3735928559), (65535, 1)]\n");

  std::fill(words_, words_ + ZAVDebug::kGroupCount, 0u);
  words_[5] = 9;  // not in the file: left as it is
  ASSERT_EQ(ZAVDebug::RestoreState(path.c_str()), 2);
  EXPECT_EQ(words_[1], 2u);
  EXPECT_EQ(words_[77], 0xDEADBEEFu);
  EXPECT_EQ(words_[65535], 1u);
  EXPECT_EQ(words_[5], 9u);
  unlink(path.c_str());
}

TEST_F(DebugStateFile, VersionsIndexesAndMissingFiles) {
  struct Case {
    const char* text;
    int answer;
    // Expected value of words_[3] after the call; the file holds it in hexadecimal, so 0000000a
    // gives 10.
    uint32_t word3;
  };
  // The two index cases differ in one line. With 65536 and -1 alone, the later line for group 3 is
  // still read and gives 11. The twenty-digit index, too large for any 64-bit integer, ends the
  // reading, so word 3 stays 0 although the answer is still 2.
  const Case cases[] = {
      {"ZAVDebugVersion: 100\nZAVDebugStateFileVersion: 500\nGroupDestination: 3 : 0000000a\n", 2, 10},
      {"ZAVDebugVersion: 99\nZAVDebugStateFileVersion: 500\nGroupDestination: 3 : 0000000a\n", -2, 0},
      {"ZAVDebugVersion: 100\nZAVDebugStateFileVersion: 501\nGroupDestination: 3 : 0000000a\n", -2, 0},
      {"ZAVDebugVersion: 100\n", -2, 0},
      {"", -2, 0},
      // Indexes outside the table are skipped; reading goes on after them.
      {"ZAVDebugVersion: 100\nZAVDebugStateFileVersion: 500\nGroupDestination: 65536 : 1\n"
       "GroupDestination: -1 : 1\nGroupDestination: 99999999999999999999 : 1\nGroupDestination: 3 : b\n",
       2, 0},
      {"ZAVDebugVersion: 100\nZAVDebugStateFileVersion: 500\nGroupDestination: 65536 : 1\n"
       "GroupDestination: -1 : 1\nGroupDestination: 3 : b\n",
       2, 11},
      // A damaged line ends the reading; what came before stays.
      {"ZAVDebugVersion: 100\nZAVDebugStateFileVersion: 500\nGroupDestination: 3 : c\nGroupDest 4 : 1\n"
       "GroupDestination: 4 : 1\n",
       2, 12},
  };
  const std::string path = Path("cases");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    words_[3] = 0;
    words_[4] = 0;
    Write(path, c.text);
    EXPECT_EQ(ZAVDebug::RestoreState(path.c_str()), c.answer);
    EXPECT_EQ(words_[3], c.word3);
    // Only the last case names group 4, after its damaged line; a reader that carried on past the
    // damage would leave 1 here.
    EXPECT_EQ(words_[4], 0u);
  }
  unlink(path.c_str());
  EXPECT_EQ(ZAVDebug::RestoreState(path.c_str()), -2);
  EXPECT_EQ(ZAVDebug::SaveState("/nonexistent-folder/state.txt"), -2);
}

// Random damage to a saved file: never a crash or a write outside the table
// (AddressSanitizer watches the section's neighbours).
TEST_F(DebugStateFile, DamagedFilesAreReadSafely) {
  // Index 65535 is the last one in the table, so a single changed or inserted digit, such as
  // 65536, already points outside it.
  const std::string base =
      "ZAVDebugVersion: 100\nZAVDebugStateFileVersion: 500\nGroupDestination:      1 : 00000002\n"
      "GroupDestination:  65535 : ffffffff\nGroupDestination:    300 : 00000010\n";
  const std::string path = Path("fuzz");
  std::mt19937 rng(1234);
  // The array holds a zero byte in the middle, which the damage should include. sizeof counts past
  // it, where strlen would stop, and the - 1 at each use drops only the terminator.
  const char alphabet[] = "0123456789abcdefx-+: \n\t\0GroupDestination";
  for (int round = 0; round < 400; ++round) {
    std::string t = base;
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // The + 1 lets an insertion land at the very end and keeps the modulus above zero once
      // erasures have emptied the text. Erase and overwrite do nothing at that end position.
      const size_t at = rng() % (t.size() + 1);
      switch (rng() % 3) {
        case 0: t.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
        case 1: if (at < t.size()) t.erase(at, 1 + rng() % 8); break;
        default: if (at < t.size()) t[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
      }
    }
    Write(path, t);
    const int answer = ZAVDebug::RestoreState(path.c_str());
    EXPECT_TRUE(answer == 2 || answer == -2) << answer;
  }
  unlink(path.c_str());
}
