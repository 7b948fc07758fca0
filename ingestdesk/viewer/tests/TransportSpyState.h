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

// A flat copy of one command record's values, taken at the moment of the write, so a test can
// check them after the caller's record is gone.
struct WrittenCommand {
    int64_t command = 0, key2 = 0, key3 = 0, key4 = 0, key11 = 0, key12 = 0, key13 = 0;
    ZAVTimeBase key5;
};

class TransportSpyState : public UvoViewerState
{
public:
    TransportSpyState() : UvoViewerState(nullptr) {}

    // Notes the record before passing it on, so a command is kept in written even when the real
    // state then fails it. The result returned is the real state's own. Null data skips the note
    // and is still passed on.
    int Write(RynData *data) override
    {
        if (data && data->IsName("RynDataControl")) {
            WrittenCommand c;
            c.command = data->Get64(RynDataControl::kCommand);
            c.key2 = data->Get64(RynDataControl::kArgument);
            c.key3 = data->Get64(RynDataControl::kArgument2);
            c.key4 = data->Get64(RynDataControl::kSpeed);
            data->QueryTypeTimeBase(RynDataControl::kTimeBase, &c.key5);
            c.key11 = data->Get64(RynDataControl::kArgumentU32);
            c.key12 = data->Get64(RynDataControl::kArgument12);
            c.key13 = data->Get64(RynDataControl::kArgument13);
            written.push_back(c);
        }
        return UvoViewerState::Write(data);
    }
    // A record answered here returns 0 and gets only the keys set below; its other keys stay as
    // the caller left them. The real state is not asked in that case.
    int Query(RynData *data) override
    {
        if (data && data->IsName("RynDataFrameworkStatus")) {
            data->SetType64(RynDataFrameworkStatus::kEngineState, enginePlayState);
            return 0;
        }
        if (data && data->IsName("RynDataProtocolStatus")) {
            static_cast<RynDataProtocolStatus *>(data)->SetTimeBase(RynDataProtocolStatus::kDeckRate, deckRate);
            data->SetType64(RynDataProtocolStatus::kState4, deckTransportState);
            return 0;
        }
        // With answerDeckSetting off, the request falls through to the real state. Set() tests the
        // same flag, so reading and writing the setting switch together.
        if (data && data->IsName("RynDataProtocolSetting") && answerDeckSetting) {
            static_cast<RynDataProtocolSetting *>(data)->SetTimeBase(RynDataProtocolSetting::kDeckRate, deckRate);
            data->SetType64(RynDataProtocolSetting::kDeckFlag, deckDropFlag);
            return 0;
        }
        // The loop value is the one last stored by Set(), so a caller that reads, changes and
        // writes back sees its own change. The marks are different: Set() does not store them, and
        // they stay as the test chose.
        if (data && data->IsName("RynDataFramework")) {
            data->SetType64(RynDataFramework::kLoop, loopKey);
            data->SetType64(RynDataFramework::kMarkIn, frameworkIn);
            data->SetType64(RynDataFramework::kMarkOut, frameworkOut);
            return 0;
        }
        return UvoViewerState::Query(data);
    }
    // Framework, EDL and edit records are noted and still reach the real state. Only a deck
    // setting, while answerDeckSetting is on, ends here with 0.
    int Set(RynData *data) override
    {
        if (data && data->IsName("RynDataFramework")) {
            loopKey = data->Get64(RynDataFramework::kLoop);
            // Counts every framework record, including one that leaves the loop value unchanged.
            ++frameworkSets;
        }
        if (data && data->IsName("RynDataEdl")) {
            edlTexts.clear();
            for (int key : {RynDataEdl::kClipName, RynDataEdl::kRecordIn, RynDataEdl::kRecordOut, RynDataEdl::kDuration,
                            RynDataEdl::kSourceIn, RynDataEdl::kSourceOut}) {
                // Declared inside the loop so that text read for one key cannot carry over to the
                // next.
                RynPath text;
                data->QueryTypePathN(key, &text, 0);
                edlTexts[key] = text.GetUtf8();
            }
            int64_t value = 0;
            data->QueryType64N(RynDataEdl::kTracks, &value, 0);
            edlTracks = value;
            data->QueryType64N(RynDataEdl::kRateCode, &value, 0);
            edlRate = value;
        }
        if (data && data->IsName("RynDataEdit")) {
            editKeys.clear();
            for (int key : {RynDataEdit::kPreroll, RynDataEdit::kEditType, RynDataEdit::kFlag4, RynDataEdit::kRateId,
                            RynDataEdit::kFlag6, RynDataEdit::kFlag11, RynDataEdit::kFlag19})
                editKeys[key] = data->Get64(key);
            RynPath path;
            data->QueryTypePath(RynDataEdit::kName1, &path);
            editClip = path.GetUtf8();
            data->QueryTypePath(RynDataEdit::kName2, &path);
            editExtension = path.GetUtf8();
        }
        if (data && data->IsName("RynDataProtocolSetting") && answerDeckSetting)
            return 0;
        return UvoViewerState::Set(data);
    }

    // In call order and not cleared by this class: a test that checks a single step must clear it
    // first or look at the last entry.
    std::vector<WrittenCommand> written;
    // The viewer's playback tick resets the shuttle speed for states 1 and 5, so this default
    // counts as one of those.
    int64_t enginePlayState = 1;
    int64_t deckTransportState = 0;
    // 30000/1001 is about 29.97 frames per second. Both the protocol status and the deck setting
    // answer with it.
    ZAVTimeBase deckRate{30000, 1001};
    int64_t frameworkIn = 0, frameworkOut = 0;
    int64_t loopKey = 0;
    int frameworkSets = 0;
    // Deck protocol settings answered here (no deck protocol is built).
    bool answerDeckSetting = false;
    int64_t deckDropFlag = 0;
    // Keyed by the RynDataEdl key and refilled on each EDL set, so it holds the latest record
    // only.
    std::map<int, std::string> edlTexts;
    int64_t edlTracks = 0, edlRate = 0;
    std::map<int, int64_t> editKeys;
    std::string editClip, editExtension;
};
