// The export module's dispatcher and the pieces Start is made of: the
// globals kept in the host's data handle, the colour conversion of the
// host's rows to 8-bit B,G,R,A, and the texts and resources it declares.
#pragma once

#include "plugins/adobe/host/PIExportHost.h"

#include <cstdint>
#include <string>

struct StillExportGlobals {
    int16_t* result;
    PIExportRecord* exportRecord;
    uint8_t queryForParameters;
    PIHandle alias;
};
static_assert(sizeof(StillExportGlobals) <= 32, "the globals live in a 32-byte host handle");

// The largest side the host's 16-bit request rectangle can carry.
constexpr int32_t kStillMaxSide = 32767;

// The dispatcher behind the exported entry points (PluginMain, PluginMain2
// and PluginMainDo itself).
void StillExportDispatch(int16_t selector, void* parameterBlock, intptr_t* data, int16_t* result, bool showDialog);

// Whether an image of this kind can be sent; *reason says why not, in the
// words the host shows the user.
bool StillImageKindSupported(int16_t mode, int16_t planes, int16_t depth, std::string* reason);

// Converts `rows` host rows of `columns` pixels to 4-byte B,G,R,A rows of
// `columns` x 4 bytes each. False when the image cannot be sent; *reason
// says why.
bool StillConvertRows(SPBasicSuite* basic, const uint8_t* source, int64_t sourceRowBytes, uint8_t* destination,
                      int32_t rows, int32_t columns, int16_t mode, int16_t planes, int16_t depth,
                      std::string* reason);

// The resources a host reads before it loads the module (PiPL, AETE, strings).
const PIResourceBlob* StillExportResourceTable(int* count);
const char* StillExportString(int id);
