// 'regR' record: reads a set of registers in one driver call.
#ifndef VRDREGISTERREADMSG_H
#define VRDREGISTERREADMSG_H

#include <map>
#include <set>

#include "sdk/include/VRDMessageRecords.h"

class VRDRegisterReadMsg : public VRDRegisterReadRecord {
public:
    explicit VRDRegisterReadMsg(const std::set<uint32_t>& registers);
    ~VRDRegisterReadMsg();
    VRDRegisterReadMsg(const VRDRegisterReadMsg&) = delete;
    VRDRegisterReadMsg& operator=(const VRDRegisterReadMsg&) = delete;

    // False when allocating the arrays failed.
    bool IsValid() const;
    // The driver's answer, when it is usable: good registers mapped to values.
    bool GetResults(std::map<uint32_t, uint32_t>& values) const;
};
static_assert(sizeof(VRDRegisterReadMsg) == 128, "'regR' size");

#endif
