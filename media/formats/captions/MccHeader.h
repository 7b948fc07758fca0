// The descriptive block that the published MCC format requires verbatim at
// the top of every file; the reader compares it byte for byte.
#pragma once
#include <cstddef>

extern const char kMccHeader[];
extern const size_t kMccHeaderLength;
