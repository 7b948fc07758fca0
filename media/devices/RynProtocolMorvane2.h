// The deck protocol over the deck-control library with its refresh thread:
// every 30 ms tick the thread asks the library to refresh the deck's time
// code, status and device, at rates that follow the board's frame rate.
// Close stops the thread before the library channel goes.
#pragma once

#include "media/processing/RynProtocolMorvane.h"

#include <atomic>
#include <cstdint>
#include <thread>

class RynProtocolMorvane2 : public RynProtocolMorvane {
public:
    RynProtocolMorvane2();
    ~RynProtocolMorvane2() override;

    int Open() override;
    int Close() override;
    int Write(RynData* data) override;

    // Thread state as the tests see it.
    bool IsRunning() const { return m_running.load(); }
    bool IsPolling() const { return m_polling.load(); }
    uint64_t Ticks() const { return m_ticks.load(); }

protected:
    int32_t PositionRequestValue() const override { return 0; }

private:
    void Refresh();
    void RefreshRates(int* f, uint64_t* a, uint64_t* b);
    void Request(int32_t command);

    std::thread m_thread;
    std::atomic<int> m_requested{0};  // 0 run, 1 pause, 2 stop
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_polling{false};
    std::atomic<uint64_t> m_ticks{0};
};
