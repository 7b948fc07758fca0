// Reader of ALE logs: selected heading values become header fields and
// each data line one event, filled from the known columns.
#pragma once
#include "media/formats/edl/RynEdl.h"

class RynEdlAle : public RynEdl {
public:
    RynEdlAle();
    int ParseText(const char* text, size_t length) override;
    virtual void EdlAudioRateFromText(const char* text, ZAVAudioBase* audio) { EdlAudioRateFromTextImpl(text, audio); }
    virtual void EdlTimeBaseFromText(const char* text, ZAVTimeBase* tb) { EdlTimeBaseFromTextImpl(text, tb); }
};
