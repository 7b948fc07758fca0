// Clearing the quadrant-group bits of a 4K channel group (see ZWCQuadGroup.h).
#include "plugins/streaming/zwccommon/ZWCQuadGroup.h"

#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "sdk/src/CVRDCard.h"

bool ClearQuadGroupBits(CVRDCard& card, uint32_t deviceId, uint32_t channel) {
    if (!DeviceHasIndependentChannelFormats(deviceId)) return false;
    constexpr uint32_t kRegister = 267;
    if (channel < 4) return card.WriteRegister(kRegister, 0, 0x3u << 20, 20);
    return card.WriteRegister(kRegister, 0, 0x3u << 22, 22);
}
