// Field order of a coded format: 0 and 3 as the codec tables use them,
// 1 lower field first, 2 upper field first.
#pragma once

#include <cstdint>

class RynInterlace {
public:
    RynInterlace() : mode(0) {}
    virtual ~RynInterlace();
    virtual void Set(int32_t value);
    virtual int32_t Get() const;
    virtual bool IsSwapped(const RynInterlace& other) const;
    virtual bool IsSwapped(int32_t other) const;

    int32_t mode;
};
