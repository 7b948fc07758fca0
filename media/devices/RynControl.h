// The deck-control holder: creates the protocol modules and passes every
// module operation to the first of them, so that engines and the viewer deal
// with one object whatever protocol drives the deck.
#pragma once

#include "media/core/RynLib.h"

#include <vector>

class RynControl : public RynLib {
public:
    // Flag 1 puts the deck-library protocol with its refresh thread first.
    explicit RynControl(uint8_t flag);
    ~RynControl() override;

    // Index 0: the deck-library protocol (flag 1: with refresh thread);
    // index 1: the 9-pin protocol; other indexes: null.
    static RynLib* CreateProtocol(int index, uint8_t flag);

    int Open() override;
    int Close() override;
    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;
    int AttachLib(RynLib* module, unsigned index) override;
    int DetachLib(unsigned index) override;
    RynLib* GetLib(unsigned index) override;

private:
    RynLib* First() const { return m_protocols.empty() ? nullptr : m_protocols.front(); }
    std::vector<RynLib*> m_protocols;
};
