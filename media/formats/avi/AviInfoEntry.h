// One text of an AVI file's INFO list ("IART", "ICOP", "ISFT" ...) or a
// stream name ("strn"), kept with its tag.
#pragma once
#include <cstdint>
#include <string>

struct AviInfoEntry {
    uint32_t tag = 0;
    std::string text;
};
