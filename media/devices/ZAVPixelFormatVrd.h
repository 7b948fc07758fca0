// The base library's pixel-format value built from a card frame-buffer
// format number, and the lookups between the two numberings.
#pragma once

#include "base/common/ZAVPixelFormat.h"

class ZAVPixelFormatVrd : public ZAVPixelFormat {
public:
    explicit ZAVPixelFormatVrd(int cardFormat);
    ~ZAVPixelFormatVrd() override;

    // Card frame-buffer format -> pixel-format id (0 when none).
    static int PixelFormatId(int cardFormat);
    // Pixel-format id -> card frame-buffer format (26, "none", when none).
    static int CardFormat(int pixelFormatId);
};
