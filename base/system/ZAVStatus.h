// Status values answered by the base library. Success is 2 and every failure
// is negative, so callers test "greater than zero".
#pragma once

#include <cstdint>

typedef int ZAVStatus;

constexpr ZAVStatus ZAV_STATUS_SUCCESS = 2;
constexpr ZAVStatus ZAV_STATUS_FAIL = -2;
constexpr ZAVStatus ZAV_STATUS_TIMEOUT = -3;
constexpr ZAVStatus ZAV_STATUS_OUT_OF_RANGE = -4;
constexpr ZAVStatus ZAV_STATUS_NOT_INITIALIZED = -5;
constexpr ZAVStatus ZAV_STATUS_NULL_ARGUMENT = -6;
constexpr ZAVStatus ZAV_STATUS_INVALID_HANDLE = -7;
constexpr ZAVStatus ZAV_STATUS_BAD_PARAMETER = -11;

// Waits given this many milliseconds never time out.
constexpr uint32_t ZAV_WAIT_INFINITE = 0xFFFFFFFFu;

inline bool ZAVSucceeded(ZAVStatus status) { return status > 0; }
