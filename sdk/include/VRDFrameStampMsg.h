// 'stmp' record: the frame stamp of one transferred frame. It owns its
// 228-byte time-code array.
#ifndef VRDFRAMESTAMPMSG_H
#define VRDFRAMESTAMPMSG_H

#include "sdk/include/VRDMessageRecords.h"

class VRDFrameStampMsg : public VRDFrameStampRecord {
public:
    VRDFrameStampMsg();
    ~VRDFrameStampMsg();
    VRDFrameStampMsg(const VRDFrameStampMsg&) = delete;
    VRDFrameStampMsg& operator=(const VRDFrameStampMsg&) = delete;

    // Builds a stamp in place (also inside a transfer status).
    static void Build(VRDFrameStampRecord& record);
    static void Release(VRDFrameStampRecord& record);
};
static_assert(sizeof(VRDFrameStampMsg) == 200, "'stmp' size");

#endif
