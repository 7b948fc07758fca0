// One line of an edit status: a value and a message.
#pragma once

#include "media/core/RynPath.h"

#include <cstdint>

class editStatusEntry {
public:
    editStatusEntry() = default;
    editStatusEntry(const editStatusEntry&) = default;
    editStatusEntry& operator=(const editStatusEntry&) = default;
    virtual ~editStatusEntry() = default;

    bool operator==(const editStatusEntry& o) const { return value == o.value && message == o.message; }

    int64_t value = 0;   // key 1
    RynPath message;     // key 2
};
