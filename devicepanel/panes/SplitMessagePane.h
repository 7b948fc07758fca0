// The base of the setup panes that take a broadcast as a type with its value
// split in two 32-bit words and whose update is a status read: the split and
// the forwarding live here once instead of in every such pane.
#pragma once

#include <cstdint>

#include "devicepanel/panes/BasePane.h"

class SplitMessagePane : public BasePane
{
    Q_OBJECT
public:
    using BasePane::BasePane;

    void update(int reason) override { UpdateStatus(reason); }
    void message(DpMessage type, uint64_t value) override;
    // reason as for update: 0 status tick, 1 device changed, 2 pane changed.
    virtual void UpdateStatus(int reason) = 0;
    // A broadcast: the value's low word and its high word.
    virtual void Message(int type, uint32_t low, uint32_t high) = 0;
};
