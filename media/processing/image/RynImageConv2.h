// The converter module: converts one video image into another pixel format
// with the exported row converters, from a built-in table of 62 entries
// that bind a source code, a target code and a matrix choice to one row
// converter. The lighter sibling of RynImageConv: no image primitives, and
// only the pairs of its table.
#pragma once

#include "media/processing/converters/PixelConverters.h"
#include "media/processing/image/RynImage.h"

#include <cstdint>
#include <vector>

// One row of the built-in table.
struct ConverterEntry {
    SSE_RowConverter convert;  // null entries are passed over
    uint32_t source;
    uint32_t target;
    // 0: BT.601, images of 576 lines or fewer; 1: BT.709, taller images;
    // anything else (the table uses 2): every height.
    uint32_t matrix;
};

class RynImageConv2 : public RynImage {
public:
    static constexpr int kTableSize = 62;
    static const ConverterEntry kTable[kTableSize];

    RynImageConv2();
    ~RynImageConv2() override;

    // RynImage::Open, then, once per module, the entry groups and the
    // converters' process-wide tables.
    int Open() override;
    int Close() override;
    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    // 0 done; 3 not two video images or no entry for the pair; 4 a source
    // shorter than its rows, rows the converter cannot fit, or a target
    // that refuses its new size (nothing written then).
    int Do(RynData* source, RynData* target) override;

    // The entry Do would use, or null (for tests and callers that only ask).
    const ConverterEntry* FindEntry(uint32_t source, uint32_t target, int64_t height) const;

    // Entries grouped by source code, in the order the codes first appear.
    std::vector<std::vector<ConverterEntry>>* converterGroups;
};
