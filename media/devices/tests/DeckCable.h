// The deck tests' wiring: a thread that carries bytes between the simulated
// board's UART and the simulated 9-pin deck (the RS-422 cable), and a test
// fixture with a board, a deck on its port and the card's serial module open.
#pragma once

#include "media/devices/tests/DeviceTestSupport.h"

#include "base/system/ZAVRealtime.h"
#include "deckcontrol/tests/SimDeck.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataSerial.h"
#include "media/devices/RynControl.h"
#include "media/devices/RynIoVrdSerial.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace devtest {

class Cable {
public:
    Cable(ZAVSimBoard& board, simdeck::SimDeck& deck) : m_board(board), m_deck(deck), m_thread([this] { Run(); }) {}
    ~Cable() {
        m_stop = true;
        m_thread.join();
    }

private:
    void Run() {
        // The cable and the deck are hardware: a 9-pin deck answers within
        // a few milliseconds whatever the host is doing, and the protocol
        // library waits only so long. This thread asks for real-time
        // scheduling (silently; where it is not allowed it stays as it is)
        // so that a loaded machine does not delay the deck's answers past
        // that wait (a shuttle failed once in a hundred runs beside busy
        // processes on two cores).
        ZAVRealtime::RequestForCurrentThread(90);
        uint8_t buf[256];
        while (!m_stop) {
            const size_t n = m_board.UartPeekTransmit(buf, sizeof buf);
            if (n) {
                m_board.UartConsumeTransmit(n);
                m_deck.Receive(buf, n);
            }
            const size_t m = m_deck.Send(buf, sizeof buf);
            if (m) m_board.UartReceive(buf, m);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    ZAVSimBoard& m_board;
    simdeck::SimDeck& m_deck;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class DeckOnUart : public Boards {
protected:
    void SetUp() override {
        Boards::SetUp();
        board_ = Board(0);
        ASSERT_NE(board_, nullptr);
        cable_.reset(new Cable(*board_, deck_));
        RynDataSerial settings;
        settings.SetType64(RynDataSerial::kBoardIndex, 0);
        settings.SetType64(RynDataSerial::kBaudRate, 115200);
        serial_.Set(&settings);
        ASSERT_EQ(serial_.Open(uint8_t(1)), 0);
    }
    void TearDown() override {
        cable_.reset();
        serial_.Close();
        board_.reset();
        Boards::TearDown();
    }
    // Opens the deck-protocol holder over the card's serial module (at the
    // rate, when given) and waits for the deck to answer a status read;
    // false when it never does.
    bool OpenHolder(RynControl& holder, const ZAVTimeBase* rate = nullptr) {
        if (holder.AttachLib(&serial_, 1) != 0)
            return false;
        if (rate) {
            RynDataProtocolSetting setting;
            setting.SetTimeBase(RynDataProtocolSetting::kDeckRate, *rate);
            holder.Set(&setting);
        }
        if (holder.Open() != 0)
            return false;
        RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
        for (int i = 0; i < 300; ++i) {
            if (holder.Read(&probe) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::unique_ptr<ZAVSimBoard> board_;
    simdeck::SimDeck deck_;
    std::unique_ptr<Cable> cable_;
    RynIoVrdSerial serial_;
};

} // namespace devtest
