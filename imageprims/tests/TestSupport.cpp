/*
 * Supports the image tests in two ways: it keeps pixels in buffers whose padding and margins carry
 * a known byte, and it gets reference results from a Python script. A test stores pixels with
 * input, puts the returned JSON text into a case for add, calls run once the cases are in, and
 * then fetches results by id with out. The bytes travel as files in one folder per Oracle, and
 * near compares them with what the test got.
 */
#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace imptest {

// The class declares step before mem_, so step is already set when the size is worked out. With w
// 4, h 2, bpp 3, pad 5 and guard 64, step is 17 and the allocation is 2 * 17 + 128 = 162 bytes.
Img::Img(int w_, int h_, int bpp_, int pad, int guard)
    : w(w_), h(h_), bpp(bpp_), step(w_ * bpp_ + pad), guard_(guard),
      mem_(static_cast<size_t>(step) * h_ + 2 * guard, kGuard) {}

void Img::fillRandom(std::mt19937& rng) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * bpp; ++x) row(y)[x] = static_cast<uint8_t>(rng());
}

std::vector<uint8_t> Img::compact() const {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(w) * h * bpp);
  for (int y = 0; y < h; ++y) {
    const uint8_t* r = data() + static_cast<size_t>(step) * y;
    out.insert(out.end(), r, r + static_cast<size_t>(w) * bpp);
  }
  return out;
}

void Img::setCompact(const std::vector<uint8_t>& px) {
  for (int y = 0; y < h; ++y)
    std::copy(px.begin() + static_cast<long>(w) * bpp * y, px.begin() + static_cast<long>(w) * bpp * (y + 1), row(y));
}

bool Img::guardsIntact() const {
  const size_t rowBytes = static_cast<size_t>(w) * bpp;
  for (size_t i = 0; i < mem_.size(); ++i) {
    // off counts from the first pixel and is negative in the leading guard, so off >= 0 is tested
    // before the remainder is taken. With step 17 and 12 pixel bytes per row, off 16 is padding
    // and off 17 starts row 1.
    const long off = static_cast<long>(i) - guard_;
    const bool inPixels = off >= 0 && off < static_cast<long>(step) * h &&
                          static_cast<size_t>(off % step) < rowBytes;
    if (!inPixels && mem_[i] != kGuard) return false;
  }
  return true;
}

void Json::key(const char* k) {
  if (!body_.empty()) body_ += ",";
  body_ += "\"";
  body_ += k;
  body_ += "\":";
}
Json& Json::s(const char* k, const std::string& v) {
  key(k);
  body_ += "\"" + v + "\"";
  return *this;
}
Json& Json::i(const char* k, long v) {
  key(k);
  body_ += std::to_string(v);
  return *this;
}
Json& Json::d(const char* k, double v) {
  key(k);
  char buf[64];
  // 17 significant digits let a double survive the trip through text unchanged.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  body_ += buf;
  return *this;
}
Json& Json::raw(const char* k, const std::string& json) {
  key(k);
  body_ += json;
  return *this;
}
Json& Json::ints(const char* k, const std::vector<int>& v) {
  std::string a = "[";
  for (size_t n = 0; n < v.size(); ++n) a += (n ? "," : "") + std::to_string(v[n]);
  return raw(k, a + "]");
}

Oracle::Oracle(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps parallel runs of one test apart; outside a running test info is null and
  // "x" is used.
  dir_ = std::string(ZAV_TEST_OUT) + "/" + name + "-" + (info ? info->name() : "x") + "-" +
         std::to_string(getpid());
  mkdir(dir_.c_str(), 0700);
}

std::string Oracle::input(const std::vector<uint8_t>& bytes, int w, int h, int c, bool u16) {
  const std::string file = "in" + std::to_string(files_++);
  std::ofstream(dir_ + "/" + file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return Json().s("file", file).i("w", w).i("h", h).i("c", c).s("dtype", u16 ? "u16" : "u8").str();
}

std::string Oracle::input(const Img& img, int channels) { return input(img.compact(), img.w, img.h, channels); }

int Oracle::add(Json j) {
  const int id = static_cast<int>(cases_.size());
  j.i("id", id);
  cases_.push_back(j.str());
  return id;
}

void Oracle::run() {
  {
    // The inner block closes the manifest, so it is flushed before the script starts.
    std::ofstream m(dir_ + "/manifest.jsonl");
    for (const auto& c : cases_) m << c << "\n";
  }
  const std::string cmd = std::string(ZAV_PYTHON) + " " + ZAV_TEST_DIR + "/oracle.py " + dir_ + " > " + dir_ +
                          "/oracle.log 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream log(dir_ + "/oracle.log");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // A failure here returns from run only; the calling test goes on.
  ASSERT_EQ(rc, 0) << text;
}

std::vector<uint8_t> Oracle::out(int id, const std::string& suffix) const {
  std::ifstream f(dir_ + "/out" + std::to_string(id) + suffix, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

::testing::AssertionResult near(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int tol,
                                const std::vector<uint8_t>* skip) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.size() << " vs reference " << want.size();
  int bad = 0;
  std::ostringstream msg;
  for (size_t i = 0; i < got.size(); ++i) {
    // skip is indexed like got, so it must be at least as long.
    if (skip && (*skip)[i]) continue;
    if (std::abs(int(got[i]) - int(want[i])) > tol) {
      if (bad < 5) msg << " [" << i << "] " << int(got[i]) << " vs " << int(want[i]) << ";";
      ++bad;
    }
  }
  if (bad) return ::testing::AssertionFailure() << bad << " values beyond +-" << tol << ":" << msg.str();
  return ::testing::AssertionSuccess();
}

}  // namespace imptest
