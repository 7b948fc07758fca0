// A viewer state for the transport's tests that notes every command record
// written to it and every framework record set on it, and answers the play
// state, deck state and marks the test chooses; everything else goes to the
// real viewer state.
#pragma once

#include "ingestdesk/engines/state/UvoViewerState.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataProtocolStatus.h"

#include <vector>

struct WrittenCommand {
    int64_t command = 0, key2 = 0, key3 = 0, key4 = 0;
    ZAVTimeBase key5;
};

class TransportSpyState : public UvoViewerState
{
public:
    TransportSpyState() : UvoViewerState(nullptr) {}

    int Write(RynData *data) override
    {
        if (data && data->IsName("RynDataControl")) {
            WrittenCommand c;
            c.command = data->Get64(1);
            c.key2 = data->Get64(2);
            c.key3 = data->Get64(3);
            c.key4 = data->Get64(4);
            data->QueryTypeTimeBase(5, &c.key5);
            written.push_back(c);
        }
        return UvoViewerState::Write(data);
    }
    int Query(RynData *data) override
    {
        if (data && data->IsName("RynDataFrameworkStatus")) {
            data->SetType64(9, enginePlayState);
            return 0;
        }
        if (data && data->IsName("RynDataProtocolStatus")) {
            static_cast<RynDataProtocolStatus *>(data)->SetTimeBase(1, deckRate);
            data->SetType64(4, deckTransportState);
            return 0;
        }
        if (data && data->IsName("RynDataFramework")) {
            data->SetType64(17, loopKey);
            data->SetType64(18, frameworkIn);
            data->SetType64(19, frameworkOut);
            return 0;
        }
        return UvoViewerState::Query(data);
    }
    int Set(RynData *data) override
    {
        if (data && data->IsName("RynDataFramework")) {
            loopKey = data->Get64(17);
            ++frameworkSets;
        }
        return UvoViewerState::Set(data);
    }

    std::vector<WrittenCommand> written;
    int64_t enginePlayState = 1;
    int64_t deckTransportState = 0;
    ZAVTimeBase deckRate{30000, 1001};
    int64_t frameworkIn = 0, frameworkOut = 0;
    int64_t loopKey = 0;
    int frameworkSets = 0;
};
