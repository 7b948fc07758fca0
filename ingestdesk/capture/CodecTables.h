// The fixed tables of the codec choice: which codec families and formats may
// be offered, how a codec's fourcc sets up the card (format index, pixel
// format, rate multiplier), short labels for the menus, and the map that a
// codec menu entry carries.
#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>

// Some row of the allow table has this fourcc (or "any") and this toolkit (or "*").
bool isCodecAllowed(uint32_t fourcc, const QString& toolkitName);

// The type name without "Pelor " and " File" (for the file-type label).
QString shortFileTypeLabel(const QString& typeName);
// The codec entry text without raster and vendor words, " bit" as "b".
QString shortCodecLabel(const QString& entryText);

// 2 for the doubled-rate camera codes, else 1.
int codecRateMultiplier(uint32_t fourcc);
// Card video-format index for the camera codes; 0 otherwise.
int rateCodecFormatIndex(uint32_t fourcc);
// Card pixel format for a codec's fourcc, given the card's preferred pixel format.
int hwPixelFormatForCodec(uint32_t fourcc, int preferredPixelFormat);

// The codec entry chosen by default for the card's pixel format.
QString defaultCodecTextForPixelFormat(int pixelFormat);

// The map a codec menu entry carries ("format", "codec_num", ...).
QVariantMap makeCodecItemData(uint32_t format, int codecNumber, int aboutPassback, int configurePassback,
                              bool aboutAvailable, bool configureAvailable, const QString& flag);
