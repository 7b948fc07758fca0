// Base of the audio modules (level meter, sample converter, tone
// generator): a module whose Open and Close have nothing to prepare.
#pragma once

#include "media/core/RynLib.h"

class RynAudio : public RynLib {
public:
    RynAudio();
    int Open() override;
    int Close() override;
};
