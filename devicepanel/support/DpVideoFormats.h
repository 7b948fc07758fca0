// Video-format vocabulary of the configuration program: the label of every
// video-format number and the relations between formats (level A/B twins,
// interlaced/PsF twins, dual-link twins, high-rate 4K and their quad forms).
// Pure functions of their arguments; unknown formats come back unchanged.
#pragma once

#include <QString>

// 117 labels indexed by video-format number; numbers without a format have
// the empty label, and numbers outside the table answer the empty label too.
QString VideoFormatNames(int format);
int VideoFormatNameCount();

QString RemoveLevelSuffix(const QString& label);
// Marks an RGB format label as SMPTE range: "s" before its first "-".
QString AddSmpteRangeMark(const QString& text);
QString LevelBFormatName(int format, bool isLevelB, const QString& label);
int InterlacedPsfTwin(int format);
int DualLinkFormatTwin(int format);
int HighRate4kToQuadFormat(int format);
bool IsHighRate4kFormat(int format);
bool IsPulldownFormat(int format);
bool IsSdiOutTransportWide(int code);
// Equal, or the interlaced/PsF pairs 1/28, 2/29, 3/30.
bool IsSameFormatOrPsfTwin(int a, int b);
bool IsSameFormatOrLevelTwin(int a, int b);
// Format predicates of the device SDK's tables that the panes need.
bool IsPsfVideoFormat(int format);
bool IsProgressivePicture(int format);
bool IsDualLinkVideoFormat(int format);
bool IsHighRateProgressiveFormat(int format);
bool IsRawFrameBufferFormat(int frameBufferFormat);
bool IsRGBFrameBufferFormat(int frameBufferFormat);
bool FrameBufferFormatHasAlpha(int frameBufferFormat);
// The UHD and 4K formats 80-109.
bool IsQuadFormat(int format);
bool Is2KFormat(int format);
// The format of one quadrant of a quad format; other formats unchanged.
int QuadrantVideoFormat(int format);
