// The four-quadrant form of a 4K channel group: on devices with independent
// channel formats register 267 bits 20-21 (channels 1-4) or 22-23 (channels
// 5-8) select it; the 4K sources and outputs clear them.
#pragma once

#include <cstdint>

class CVRDCard;

// True when it wrote (only devices with independent channel formats).
bool ClearQuadGroupBits(CVRDCard& card, uint32_t deviceId, uint32_t channel);
