// Which items the signal-flow diagram shows for each device model and where:
// one row of item specs per model (the frame buffer first), so adding a
// model is a table row, not code.
#pragma once

#include <vector>

struct DiagramItemSpec
{
    const char* name;
    int type;       // DiagramItemType
    int row;        // grid row
    int placement;  // 0 row grid, 1 row grid in the reference column, 2 centred on the frame buffer
    int index;      // itemIndex
};

// The item specs of a device ID in creation order; unknown IDs get the
// default row (frame buffer, centred SDI in and out, reference).
const std::vector<DiagramItemSpec>& DiagramItemsForDevice(int deviceId);
