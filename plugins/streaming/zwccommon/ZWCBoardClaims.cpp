// Per-board user counts of the streaming-host plug-ins (see ZWCBoardClaims.h).
#include "plugins/streaming/zwccommon/ZWCBoardClaims.h"

#include <map>
#include <mutex>

namespace {
// Counts the users of each board in one map behind one mutex, so that concurrent callers agree on
// who came first and who left last. Both objects are function-local statics, built on first use.
std::mutex& ClaimMutex() {
    static std::mutex m;
    return m;
}
std::map<int32_t, uint32_t>& claimedBoards() {
    static std::map<int32_t, uint32_t> counts;
    return counts;
}
}  // namespace

bool ZWCBoardClaims::AddUser(int32_t boardIndex) {
    std::lock_guard<std::mutex> lock(ClaimMutex());
    // operator[] creates a missing count as 0, so the first user gets 1 and true, the second 2 and
    // false.
    return ++claimedBoards()[boardIndex] == 1;
}

bool ZWCBoardClaims::RemoveUser(int32_t boardIndex) {
    std::lock_guard<std::mutex> lock(ClaimMutex());
    auto it = claimedBoards().find(boardIndex);
    if (it == claimedBoards().end() || it->second == 0) return false;
    if (--it->second > 0) return false;
    // Erased at zero, so the next AddUser starts from 0 and reports a first user again.
    claimedBoards().erase(it);
    return true;
}

uint32_t ZWCBoardClaims::Users(int32_t boardIndex) {
    std::lock_guard<std::mutex> lock(ClaimMutex());
    auto it = claimedBoards().find(boardIndex);
    return it == claimedBoards().end() ? 0 : it->second;
}
