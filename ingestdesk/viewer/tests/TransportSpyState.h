// A viewer state for the transport's tests that notes every command record
// written to it and every framework record set on it, and answers the play
// state, deck state and marks the test chooses; everything else goes to the
// real viewer state.
#pragma once

#include "ingestdesk/engines/state/UvoViewerState.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataEdl.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataProtocolStatus.h"

#include <map>
#include <string>
#include <vector>

struct WrittenCommand {
    int64_t command = 0, key2 = 0, key3 = 0, key4 = 0, key11 = 0, key12 = 0, key13 = 0;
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
            c.key11 = data->Get64(11);
            c.key12 = data->Get64(12);
            c.key13 = data->Get64(13);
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
        if (data && data->IsName("RynDataProtocolSetting") && answerDeckSetting) {
            static_cast<RynDataProtocolSetting *>(data)->SetTimeBase(1, deckRate);
            data->SetType64(2, deckDropFlag);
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
        if (data && data->IsName("RynDataEdl")) {
            edlTexts.clear();
            for (int key : {4, 10, 11, 12, 14, 15}) {
                RynPath text;
                data->QueryTypePathN(key, &text, 0);
                edlTexts[key] = text.GetUtf8();
            }
            int64_t value = 0;
            data->QueryType64N(13, &value, 0);
            edlTracks = value;
            data->QueryType64N(16, &value, 0);
            edlRate = value;
        }
        if (data && data->IsName("RynDataEdit")) {
            editKeys.clear();
            for (int key : {1, 3, 4, 5, 6, 11, 19})
                editKeys[key] = data->Get64(key);
            RynPath path;
            data->QueryTypePath(8, &path);
            editClip = path.GetUtf8();
            data->QueryTypePath(9, &path);
            editExtension = path.GetUtf8();
        }
        if (data && data->IsName("RynDataProtocolSetting") && answerDeckSetting)
            return 0;
        return UvoViewerState::Set(data);
    }

    std::vector<WrittenCommand> written;
    int64_t enginePlayState = 1;
    int64_t deckTransportState = 0;
    ZAVTimeBase deckRate{30000, 1001};
    int64_t frameworkIn = 0, frameworkOut = 0;
    int64_t loopKey = 0;
    int frameworkSets = 0;
    // Deck protocol settings answered here (no deck protocol is built).
    bool answerDeckSetting = false;
    int64_t deckDropFlag = 0;
    std::map<int, std::string> edlTexts;
    int64_t edlTracks = 0, edlRate = 0;
    std::map<int, int64_t> editKeys;
    std::string editClip, editExtension;
};
