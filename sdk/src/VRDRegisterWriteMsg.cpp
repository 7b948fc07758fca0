/*
 * Packs register writes into a driver message: the constructor copies the caller's entries into
 * its own buffer and reserves a second one for the indexes of failed writes. The destructor frees
 * both, and Text renders the record for logging.
 */
#include "sdk/include/VRDRegisterWriteMsg.h"

#include <cstring>

VRDRegisterWriteMsg::VRDRegisterWriteMsg(const std::vector<VRDRegisterInfo>& infos) {
    std::memset(static_cast<VRDRegisterWriteRecord*>(this), 0, sizeof(VRDRegisterWriteRecord));
    header.Init(kVRDMsgTypeRegisterWrite, sizeof(VRDRegisterWriteRecord));
    inRegInfos.InitEmpty();
    outBadRegIndexes.InitEmpty();
    trailer.Init();
    numRegs = static_cast<uint32_t>(infos.size());
    // Each entry takes 16 bytes and each failure index 2, so 3 writes need 48 and 6 bytes.
    if (!inRegInfos.Allocate(numRegs * 16) || !outBadRegIndexes.Allocate(numRegs * 2)) {
        numRegs = 0;
        return;
    }
    // An empty vector may return a null data pointer, so the copy is skipped.
    if (numRegs) std::memcpy(inRegInfos.Pointer(), infos.data(), numRegs * 16u);
}

VRDRegisterWriteMsg::~VRDRegisterWriteMsg() {
    inRegInfos.Free();
    outBadRegIndexes.Free();
}

bool VRDRegisterWriteMsg::IsValid() const { return numRegs == 0 || inRegInfos.Pointer() != nullptr; }

std::string VRDRegisterWriteMsg::Text() const {
    return header.Text() + ", numRegs=" + std::to_string(numRegs) + ", inRegInfos=" + inRegInfos.Text() +
           ", outNumFailures=" + std::to_string(outNumFailures) + ", outBadRegIndexes=" + outBadRegIndexes.Text() +
           ", " + trailer.Text();
}
