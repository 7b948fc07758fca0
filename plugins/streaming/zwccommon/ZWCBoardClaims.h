// Users of each board within one plug-in: the first source or output started
// on a board claims and prepares it, the last one stopped releases it, so
// stopping one never pulls the board from under the others still running.
#pragma once

#include <cstdint>

class ZWCBoardClaims {
public:
    // One more user of the board; true when it is the first (the caller claims).
    static bool AddUser(int32_t boardIndex);
    // One user less; true when it was the last (the caller releases). False
    // also when the board had no user.
    static bool RemoveUser(int32_t boardIndex);
    static uint32_t Users(int32_t boardIndex);
};

// The four-character application code the plug-ins claim boards with.
constexpr uint32_t kWirecastAppCode = 0x57697265;  // 'Wire'
