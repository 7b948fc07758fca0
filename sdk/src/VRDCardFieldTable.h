// Name table of the generated field accessors of CVRDCard: each accessor's
// name with a call that moves its value as a 32-bit number. Tests and tools
// drive the accessors by name through it (the rows themselves are in
// CVRDCardFields.def).
#ifndef VRDCARDFIELDTABLE_H
#define VRDCARDFIELDTABLE_H

#include <cstdint>
#include <string>
#include <vector>

class CVRDCard;

struct VRDCardFieldAccessor {
    const char* name;
    bool isSetter;
    bool (*set)(CVRDCard& card, uint32_t index, uint32_t value);
    bool (*get)(CVRDCard& card, uint32_t index, uint32_t& value);
};

// Every generated setter and getter (pointer forms and second entries not
// included), in row order.
const std::vector<VRDCardFieldAccessor>& VRDCardFieldAccessors();
// The accessor of that name, or null.
const VRDCardFieldAccessor* VRDFindCardFieldAccessor(const std::string& name);

#endif
