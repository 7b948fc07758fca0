// Reader of FLEx telecine logs: fixed-column records; title and format
// records become header fields, each take record ("100") an event.
#pragma once
#include "media/formats/edl/RynEdl.h"

class RynEdlFlex : public RynEdl {
public:
    RynEdlFlex();
    int ParseText(const char* text, size_t length) override;
    virtual void EdlAudioRateFromText(const char* text, ZAVAudioBase* audio) { EdlAudioRateFromTextImpl(text, audio); }
    virtual void EdlTimeBaseFromText(const char* text, ZAVTimeBase* tb) { EdlTimeBaseFromTextImpl(text, tb); }
};
