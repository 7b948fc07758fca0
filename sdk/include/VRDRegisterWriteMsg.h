// 'regW' record: writes a sequence of register fields in one driver call.
#ifndef VRDREGISTERWRITEMSG_H
#define VRDREGISTERWRITEMSG_H

#include <string>
#include <vector>

#include "sdk/include/VRDMessageRecords.h"

class VRDRegisterWriteMsg : public VRDRegisterWriteRecord {
public:
    explicit VRDRegisterWriteMsg(const std::vector<VRDRegisterInfo>& infos);
    ~VRDRegisterWriteMsg();
    VRDRegisterWriteMsg(const VRDRegisterWriteMsg&) = delete;
    VRDRegisterWriteMsg& operator=(const VRDRegisterWriteMsg&) = delete;

    bool IsValid() const;
    // The debug line: header, counts, descriptors and trailer.
    std::string Text() const;
};
static_assert(sizeof(VRDRegisterWriteMsg) == 104, "'regW' size");

#endif
