// Stream buffer that discards everything written to it; behind the null
// stream BitBucket that disabled diagnostics are written into.
#pragma once

#include <ostream>
#include <streambuf>

class NulStreambuf : public std::streambuf
{
public:
    NulStreambuf();

protected:
    int_type overflow(int_type c) override;

private:
    char mScratch[32];
};

// The library's null output stream: writing to it always succeeds.
extern std::ostream BitBucket;
