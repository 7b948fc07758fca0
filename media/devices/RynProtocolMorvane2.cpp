// The refresh thread of the library-based deck protocol. Its state flags are
// atomics, and Close joins the thread before it closes the library channel,
// so the channel never goes while the thread is inside a request. Its waits
// go through the deck library's sleep, so its cadence runs in the library's
// (possibly virtual) time.
#include "media/devices/RynProtocolMorvane2.h"

#include "deckcontrol/Mivok.h"
#include "deckcontrol/hbwExt.h"
#include "deckcontrol/kqSleep.h"
#include "media/core/RynDataControl.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"

#include <cmath>

// Keeps a deck's time, status and device data fresh by sending library requests from a thread of
// its own. Open starts that thread once the channel is open, Refresh loops until it sees the stop
// value, and Close sets that value before it joins. Write steers the loop from the caller's side:
// it stores run or pause in m_requested, and m_polling is the loop's answer. Control commands it
// does not handle go on to the base class.
RynProtocolMorvane2::RynProtocolMorvane2()
{
    SetName("RynProtocolMorvane2");
}

RynProtocolMorvane2::~RynProtocolMorvane2()
{
    // Destroying a std::thread that is still joinable ends the program, so the join in Close must
    // come first.
    RynProtocolMorvane2::Close();
}

int RynProtocolMorvane2::Open()
{
    const int r = OpenChannel();
    if (r != 0)
        return r;
    if (!m_thread.joinable()) {
        // Close leaves this at 2, and a new loop that still saw 2 would end at once.
        m_requested = 0;
        m_thread = std::thread([this] { Refresh(); });
    }
    return kRynOk;
}

int RynProtocolMorvane2::Close()
{
    m_requested = 2;
    if (m_thread.joinable())
        m_thread.join();
    return RynProtocolMorvane::Close();
}

void RynProtocolMorvane2::Request(int32_t command)
{
    Mivok m;
    ClearRecord(&m);
    m.command = command;
    Command(&m);
}

void RynProtocolMorvane2::RefreshRates(int* f, uint64_t* a, uint64_t* b)
{
    int rate = 30;
    if (RynLib* serial = GetSerialLink()) {
        RynDataDevice device;
        if (serial->Query(&device) == 0) {
            int64_t index = device.Get64(RynDataDevice::kVideoFormat);
            if (index < 0 || index > 77)
                index = 0;
            if (index != 0)
                rate = int(std::lround(ZAVVideoFormat(int(index)).GetFrameRate()));
        }
    }
    if (rate < 1)
        rate = 30;
    *f = rate;
    // Rate 30 gives a = 30/15 = 2 and b = 30/6+1 = 6; rate 25 gives 25/12 = 2 and 5. Rate 1 makes
    // half 0, hence the guard against the division.
    const int half = rate / 2;
    *a = uint64_t(half > 0 ? rate / half : 1);
    *b = uint64_t(rate / 6 + 1);
}

void RynProtocolMorvane2::Refresh()
{
    m_running = true;
    int f = 30;
    uint64_t a = 2, b = 6;
    RefreshRates(&f, &a, &b);
    uint64_t counter = 0;
    while (m_requested.load() != 2) {
        const int state = m_requested.load();
        if (state == 1) {
            m_polling = false;
            kqSleepMs(1);
            continue;
        }
        if (!m_polling.load()) {
            Request(23);  // DoRefreshStatus
            Request(24);  // DoRefreshDevice
            m_polling = true;
            counter = 0;
            continue;
        }
        kqSleepMs(30);
        // A pause or stop may have come during the sleep; without this second look one more round
        // of requests would go out.
        if (m_requested.load() != 0)
            continue;
        if (GetSerialLink())
            ++counter;
        m_ticks = counter;
        if (counter % a == 0)
            Request(22);  // DoRefreshTime
        if (counter % b == 0) {
            Request(23);
            RefreshRates(&f, &a, &b);
        }
        // RefreshRates may just have changed b: if it went from 6 to 5 at tick 6, request 24 waits
        // until tick 10.
        if (counter % b == 0)
            Request(24);
    }
    m_running = false;
}

int RynProtocolMorvane2::Write(RynData* data)
{
    if (data && data->IsName("RynDataControl")) {
        const int64_t command = data->Get64(RynDataControl::kCommand);
        RynLib* serial = GetSerialLink();
        if ((command == RynDataControl::kWaitVertical || command == RynDataControl::kResumePolling ||
             command == RynDataControl::kPausePolling) &&
            !serial)
            return kRynNotSupported;
        if (command == RynDataControl::kWaitVertical) {
            // With the card's serial module: wait for the card's next output
            // vertical interval.
            RynDataControl wait(RynDataControl::kCommand, RynDataControl::kWaitVertical);
            serial->Write(&wait);
            return kRynOk;
        }
        if (command == RynDataControl::kResumePolling) {
            m_requested = 0;
            return kRynOk;
        }
        if (command == RynDataControl::kPausePolling) {
            m_requested = 1;
            // The loop clears m_polling when it sees the pause, which can take a whole 30 ms sleep
            // plus a running request. The wait is bounded at 250 sleeps, and kRynOk is returned
            // even if it runs out.
            for (int i = 0; i < 250 && m_polling.load(); ++i)
                kqSleepMs(1);
            return kRynOk;
        }
    }
    return RynProtocolMorvane::Write(data);
}
