// Shared rig of the viewer tests over a simulated board: the application,
// a board under this test's own shared-memory prefix, on request the
// simulated 9-pin deck on the board's RS-422 port, and a viewer state over
// device 0. A test's own objects over the state go in releaseClients(),
// which runs before the state, the cable and the board are taken down.
#pragma once

#include "ViewerTestApp.h"

#include "deckcontrol/tests/SimDeck.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "media/devices/tests/DeckCable.h"
#include "media/devices/tests/DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

class ViewerBoardRig : public devtest::Boards
{
protected:
    void SetUp() override
    {
        ViewerTest::ensureApp();
        devtest::Boards::SetUp();
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        board = Board(0);
        ASSERT_NE(board, nullptr);
        if (wantsDeck())
            cable.reset(new devtest::Cable(*board, deck));
        state.reset(new UvoViewerState(nullptr));
        prepareState();
        state->setDeviceIndex(0);
        ASSERT_NE(state->device(), nullptr);
    }

    void TearDown() override
    {
        releaseClients();
        state.reset();
        cable.reset();
        board.reset();
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        devtest::Boards::TearDown();
    }

    virtual bool wantsDeck() const { return false; }
    // Runs before the device is opened (prompt handlers, the board's clock).
    virtual void prepareState() {}
    virtual void releaseClients() {}

    std::unique_ptr<ZAVSimBoard> board;
    simdeck::SimDeck deck;
    std::unique_ptr<devtest::Cable> cable;
    std::unique_ptr<UvoViewerState> state;
};
