// Basic types shared by the deck-control library's OS layer and its callers.
// Handles are opaque integers: a file descriptor for files, an object address
// for serial ports and threads. "No handle" has all bits set, except for
// serial ports where a failed open answers null.
#pragma once

#include <cstdint>

typedef intptr_t kqHandle;

#define KQ_INVALID_HANDLE ((kqHandle)-1)
#define KQ_MAX_PATH 260

// Broken-down local time of a log entry: 16-bit fields in this order.
struct kqSystemTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

// Fills t with the local time now.
void kqOSGetLocalTime(kqSystemTime* t);
