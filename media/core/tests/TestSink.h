// A message sink for module tests: a module that keeps every text written to
// it, as a program's log window would.
#pragma once

#include "media/core/RynDataBuffer.h"
#include "media/core/RynLib.h"

#include <string>
#include <vector>

class TestSink : public RynLib {
public:
    int Write(RynData* data) override
    {
        if (!data || !data->IsName("RynDataBuffer"))
            return RynLib::Write(data);
        int64_t p = 0;
        int64_t n = 0;
        data->QueryType64(RynDataBuffer::kData, &p);
        data->QueryType64(RynDataBuffer::kSize, &n);
        texts.emplace_back(reinterpret_cast<const char*>(static_cast<intptr_t>(p)), static_cast<size_t>(n));
        return 0;
    }

    std::string All() const
    {
        std::string s;
        for (const std::string& t : texts)
            s += t;
        return s;
    }

    std::vector<std::string> texts;
};
