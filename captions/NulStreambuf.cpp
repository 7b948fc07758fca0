#include "captions/NulStreambuf.h"

NulStreambuf::NulStreambuf()
{
    setp(mScratch, mScratch + sizeof(mScratch));
}

NulStreambuf::int_type NulStreambuf::overflow(int_type c)
{
    // Rewind the put area; the text written so far is simply forgotten.
    setp(mScratch, mScratch + sizeof(mScratch));
    return traits_type::eq_int_type(c, traits_type::eof()) ? 0 : c;
}
