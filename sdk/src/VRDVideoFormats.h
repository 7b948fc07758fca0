// Stateless helpers that turn video formats, standards, frame geometries and
// frame-buffer formats into names, geometry and frame sizes.  They never
// touch a card; unknown inputs give neutral answers (0, empty text, standard
// 6, the all-zero descriptor).
#ifndef VRDVIDEOFORMATS_H
#define VRDVIDEOFORMATS_H

#include "sdk/include/VRDEnums.h"

#include <cstdint>
#include <string>

// The SDK's long display name ("1080i 59.94").
std::string GetVideoFormatString(VRDVideoFormat format);
// The name the programs show a format by ("1080i29.97"), one spelling for
// every program and tool ("No Video" for 0, empty for numbers without one).
constexpr int kVideoFormatShortNameCount = 117;
std::string GetVideoFormatShortName(VRDVideoFormat format);
std::string FrameBufferFormatToString(VRDFrameBufferFormat format, bool longForm);

uint32_t GetVideoFormatHeight(VRDVideoFormat format);
uint32_t GetVideoFormatWidth(VRDVideoFormat format);
VRDStandard GetVideoFormatStandard(VRDVideoFormat format);
VRDFrameRate GetVideoFormatFrameRate(VRDVideoFormat format);
// Formats whose lines (or quadrant lines) are 2048 pixels taken from the
// 1080-line rows.
bool IsVideoFormat2KWide(VRDVideoFormat format);
// The four-quadrant formats 80-109.
bool IsQuadVideoFormat(VRDVideoFormat format);

uint32_t GetFrameGeometryHeight(VRDFrameGeometry geometry);
VRDFrameGeometry GetQuadFrameGeometry(VRDFrameGeometry geometry);
VRDFrameGeometry GetQuadrantFrameGeometry(VRDFrameGeometry geometry);

VRDFormatDescriptor MakeFormatDescriptor(VRDStandard standard, VRDFrameBufferFormat format,
                                         bool vanc, bool wide2K, bool tallerVanc);
uint32_t CalcRowBytesForFormat(VRDFrameBufferFormat format, uint32_t width);
uint32_t GetVideoFormatFrameBytes(VRDVideoFormat format, VRDFrameBufferFormat fbFormat,
                                  bool vanc, bool tallerVanc);
uint32_t GetAlignedFrameBytes(VRDVideoFormat format, VRDFrameBufferFormat fbFormat,
                              bool vanc, bool tallerVanc);

VRDSmpteLineNumbers GetSmpteLineNumbers(VRDStandard standard);
VRDStandard InputScanCodeToStandard(uint32_t scanCode, bool progressive);

VRDVideoFormat ConversionModeToPrimaryFormat(VRDConversionMode mode);
VRDVideoFormat ConversionModeToSecondaryFormat(VRDConversionMode mode);

// Composes the format a channel runs from the separately reported rate,
// geometry, standard and mode bits.  False (output untouched) for a null
// pointer; false with 0 stored when the combination has no format.
bool VideoFormatFromState(VRDVideoFormat* outFormat, VRDFrameRate rate,
                          VRDFrameGeometry geometry, VRDStandard standard,
                          bool levelB, bool psf);

#endif
