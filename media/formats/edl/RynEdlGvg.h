// Reader of GVG and CMX3600 edit decision lists: one event per edit line
// (event number, reel, channels, source and record time codes), clip
// names from "FROM CLIP NAME:" comments and the list's title.
#pragma once
#include "media/formats/edl/RynEdl.h"

class RynEdlGvg : public RynEdl {
public:
    RynEdlGvg();
    int ParseText(const char* text, size_t length) override;
    virtual void EdlAudioRateFromText(const char* text, ZAVAudioBase* audio) { EdlAudioRateFromTextImpl(text, audio); }
    virtual void EdlTimeBaseFromText(const char* text, ZAVTimeBase* tb) { EdlTimeBaseFromTextImpl(text, tb); }

    // Track mask of a channel field: in A-count mode "AA" means channels
    // 1 and 2; in digit mode the digits after the first "A" name them.
    static int64_t TrackMask(const std::string& field, bool aCountMode);
};
