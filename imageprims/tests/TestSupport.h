// Test helpers: images inside guarded allocations (so that writes outside
// the ROI and reads past it are caught), and the batch link to the Python
// reference (oracle.py), which gets its inputs and gives its outputs as raw
// files in a scratch folder.
#ifndef IMAGEPRIMS_TESTS_TESTSUPPORT_H
#define IMAGEPRIMS_TESTS_TESTSUPPORT_H

#include "imageprims/ImagePrims.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace imptest {

constexpr uint8_t kGuard = 0xA5;

// An image of w x h pixels of bpp bytes, rows padStep bytes longer than
// needed, with guard bytes before and after. Bytes outside the pixels keep
// kGuard unless a test writes them.
class Img {
 public:
  Img() = default;
  Img(int w, int h, int bpp, int pad = 5, int guard = 64);
  int w = 0, h = 0, bpp = 0, step = 0;
  uint8_t* data() { return mem_.data() + guard_; }
  const uint8_t* data() const { return mem_.data() + guard_; }
  uint8_t* row(int y) { return data() + static_cast<size_t>(step) * y; }
  uint8_t* at(int x, int y) { return row(y) + static_cast<size_t>(x) * bpp; }
  void fillRandom(std::mt19937& rng);
  std::vector<uint8_t> compact() const;
  void setCompact(const std::vector<uint8_t>& px);
  // True when every byte outside the pixels still holds kGuard.
  bool guardsIntact() const;
  // Snapshot of the whole allocation (to prove that nothing changed).
  std::vector<uint8_t> raw() const { return mem_; }

 private:
  int guard_ = 0;
  std::vector<uint8_t> mem_;
};

// Small builder of one JSON object.
class Json {
 public:
  Json& s(const char* k, const std::string& v);
  Json& i(const char* k, long v);
  Json& d(const char* k, double v);
  Json& raw(const char* k, const std::string& json);
  Json& ints(const char* k, const std::vector<int>& v);
  std::string str() const { return "{" + body_ + "}"; }

 private:
  void key(const char* k);
  std::string body_;
};

class Oracle {
 public:
  explicit Oracle(const std::string& name);
  // Writes an input file; returns its JSON description.
  std::string input(const std::vector<uint8_t>& bytes, int w, int h, int c, bool u16 = false);
  std::string input(const Img& img, int channels);
  // Adds a case (its "id" is added here) and returns the id.
  int add(Json j);
  // Runs the reference over every case added so far.
  void run();
  // Output of a case (suffix "" for numpy, ".cv" for OpenCV, ...); empty
  // when the reference did not write it.
  std::vector<uint8_t> out(int id, const std::string& suffix = "") const;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::vector<std::string> cases_;
  int files_ = 0;
};

// Compares byte images; reports up to a few mismatches beyond tol.
::testing::AssertionResult near(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int tol,
                                const std::vector<uint8_t>* skip = nullptr);

inline ImpSize sz(int w, int h) { return ImpSize{w, h}; }
inline ImpRect rc(int x, int y, int w, int h) { return ImpRect{x, y, w, h}; }

}  // namespace imptest

#endif
