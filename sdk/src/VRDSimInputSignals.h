// Presents video signals at the inputs of a simulated board: a video format
// becomes the rate, scan and progressive codes, the 3G flags and the payload
// IDs that a card measuring that signal reports in its status registers. Used
// by the board's command-line tool and by tests. Format 0 removes the signal.
#ifndef VRDSIMINPUTSIGNALS_H
#define VRDSIMINPUTSIGNALS_H

#include <cstdint>
#include <string>

#include "sdk/include/VRDEnums.h"

// How a format shows on an SDI input. `psf` says the reader must be asked
// with its progressive flag set to tell the format from its interlaced twin.
struct VRDSimSDICodes {
    uint32_t rate;
    uint32_t scan;
    bool progressiveBit;
    bool psf;
    bool level3G;  // carried as 3G level B (both 3G flags set)
};

// False for a format no SDI signal can carry.
bool VRDSimSDICodesForFormat(VRDVideoFormat format, VRDSimSDICodes& codes);
// The payload ID (SMPTE 352 bytes, first byte in bits 24-31) of a format.
uint32_t VRDSimVPIDForFormat(VRDVideoFormat format);

// Board number `board`, SDI input 0-7. Payload IDs default to the format's.
bool VRDSimPresentSDIInput(uint32_t board, uint32_t input, VRDVideoFormat format, std::string* error = nullptr,
                           const uint32_t* vpidA = nullptr, const uint32_t* vpidB = nullptr);
// HDMI input, encoded for the model's HDMI generation.
bool VRDSimPresentHDMIInput(uint32_t board, VRDVideoFormat format, std::string* error = nullptr);
bool VRDSimPresentAnalogInput(uint32_t board, VRDVideoFormat format, std::string* error = nullptr);
bool VRDSimPresentReference(uint32_t board, VRDVideoFormat format, std::string* error = nullptr);

// A format from its number or its display name ("1080i 59.94", case and
// blanks ignored); false when neither matches.
bool VRDSimParseVideoFormat(const std::string& text, VRDVideoFormat& format);

#endif
