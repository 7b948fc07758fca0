// The framework's video-format value built from a card video-format number,
// and the lookups between the two numberings that the device modules use.
#pragma once

#include "media/core/ZAVVideoFormat.h"

class ZAVVideoFormatVrd : public ZAVVideoFormat {
public:
    explicit ZAVVideoFormatVrd(int cardFormat);
    ~ZAVVideoFormatVrd() override;

    void SetFromCardFormat(int cardFormat);

    // Card format -> framework index: first matching row; none, or a result
    // outside 0..77, gives 0.
    static int FrameworkIndex(int cardFormat);
    // Framework index -> card format: first matching row; none gives 0.
    static int CardFormat(int frameworkIndex);
};

// Framework frame-rate code (the base library's rate table) -> the card's
// frame-rate number; unknown codes give 0.
int RynRateToVRDFrameRate(int rateCode);
