// Reader of tab-separated batch-capture lists: a header line names the
// columns, every later line is one clip to capture.
#pragma once
#include "media/formats/edl/RynEdl.h"

class RynEdlFcp : public RynEdl {
public:
    RynEdlFcp();
    int ParseText(const char* text, size_t length) override;

protected:
    bool ResetBeforeParse() const override { return true; }
};
