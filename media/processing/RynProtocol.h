// Base of the deck-protocol modules: a framework module that keeps the
// current edit request and the protocol settings. It sits beside the serial
// callbacks of the deck protocols so that every protocol module, the
// library-based ones included, shares it.
#pragma once

#include "media/core/RynLib.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataProtocolSetting.h"

class RynProtocol : public RynLib {
public:
    RynProtocol();
    ~RynProtocol() override;

    // A RynDataEdit or RynDataProtocolSetting is copied in (Set) or out
    // (Query); anything else answers 3.
    int Set(RynData* data) override;
    int Query(RynData* data) override;

protected:
    RynDataEdit m_edit;
    RynDataProtocolSetting m_setting;
};
