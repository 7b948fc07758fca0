/*
 * Prepares a status request; the constructor delegates to Reset, which wipes the whole record
 * before filling it, so one object can serve repeated requests.
 */
#include "sdk/include/VRDRingflowStatusMsg.h"

#include <cstring>

VRDRingflowStatusMsg::VRDRingflowStatusMsg(uint32_t circulationCode) { Reset(circulationCode); }

void VRDRingflowStatusMsg::Reset(uint32_t circulationCode) {
    std::memset(static_cast<VRDRingflowStatusRecord*>(this), 0, sizeof(VRDRingflowStatusRecord));
    header.Init(kVRDMsgTypeStatus, sizeof(VRDRingflowStatusRecord));
    this->circulationCode = circulationCode;
    audioSystem = 8;
    trailer.Init();
}
