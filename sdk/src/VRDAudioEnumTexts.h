// Display texts of the audio enumerations ("1MB", "Off", "1-2" ...); empty
// for values without one.
#ifndef VRDAUDIOENUMTEXTS_H
#define VRDAUDIOENUMTEXTS_H

#include <string>

#include "sdk/include/VRDAudioEnums.h"

std::string AudioBufferSizeToString(VRDAudioBufferSize size);
std::string AudioLoopBackToString(VRDAudioLoopBack loopBack);
std::string EmbeddedAudioClockToString(VRDEmbeddedAudioClock clock);
std::string AudioMonitorSelectToString(VRDAudioMonitorSelect pair);

#endif
