// The file types and codecs a capture can write, built from what the media
// framework reports: the parser registry's features and the codec
// collection's features. The capture setup panel shows these lists as its
// two menus; the viewer state and data singleton use the same rules.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>

class RynDataCodecFeatures;
class RynDataMediaFeatures;

// Parser modules whose file types a capture may write.
extern const char* const kOfferedCaptureModules[5];

// File-type entries in ascending order of type name, each the map
// {"toolkit", "toolkit_name", "is_seq", "ext", "type"}. The DNG type needs
// a card that takes camera-raw pixels (dngSupported).
QList<QVariantMap> buildFileTypeItems(RynDataMediaFeatures& registry, bool dngSupported);

// The file-type entry to select for a stored "capture/type_index".
int chooseFileTypeIndex(const QList<QVariantMap>& items, int storedTypeIndex);

// One codec menu entry: a disabled group header or a codec with its map.
struct CodecMenuEntry {
    QString text;
    QVariantMap data;
    bool header = false;
};

// The raster the codec rows must fit (the card's current video format).
struct CodecRaster {
    int32_t width = 0;
    int32_t height = 0;
    int fieldMode = 0;
};

// Codec entries for the file type of registry toolkit row toolkitRow,
// grouped by toolkit under "- Name -" headers, then the parser's own
// formats, then the allowed built-in formats.
QList<CodecMenuEntry> buildCodecMenuEntries(RynDataMediaFeatures& registry, int toolkitRow,
                                            RynDataCodecFeatures& codecs, const CodecRaster& raster);

// The entry to select: the last text, else the text saved for the file type,
// else the card pixel format's default, else "8 bit YCbCr", else the first
// codec; -1 when the list has no codec.
int chooseCodecEntry(const QList<CodecMenuEntry>& entries, const QString& lastSelectedText,
                     const QString& savedText, int devicePixelFormat);
