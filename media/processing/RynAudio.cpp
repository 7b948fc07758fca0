// The audio-module base: the audio modules keep no open-time resources.
#include "media/processing/RynAudio.h"

RynAudio::RynAudio()
{
    SetName("RynAudio");
}

int RynAudio::Open()
{
    return 0;
}

int RynAudio::Close()
{
    return 0;
}
