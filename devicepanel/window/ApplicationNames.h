// Names of the applications that can own a device, by the four-character
// signature they claim it with (most significant character first).
#pragma once

#include <cstdint>

// The display name of a signature; unknown ones read "App (abcd)", or
// "App (  nn)" for a code below 64. The text lives in one process-wide
// buffer, valid until the next call (GUI thread only).
const char* ApplicationNameForSignature(uint32_t signature);
