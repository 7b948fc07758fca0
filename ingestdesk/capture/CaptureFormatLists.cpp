// Builds the file-type and codec lists from the framework's feature records.
// Ordered maps give the menus their fixed order (character-code order of
// type names, group names and codec texts).
#include "ingestdesk/capture/CaptureFormatLists.h"

#include "ingestdesk/capture/CodecTables.h"
#include "ingestdesk/capture/PathConversions.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataMediaFeatures.h"

#include <QMap>

// The extern declaration in the included header gives this const array external linkage; without
// it the definition would be local to this source. The size of 5 stands in both places, so a new
// module means changing both.
const char* const kOfferedCaptureModules[5] = {"RynFileMov", "RynFileBmp", "RynFileDpx", "RynFileTga", "RynFileDng"};

namespace {

// A video row with this code stands for no single format: it sends buildCodecMenuEntries through
// the codec collection's rows and adds the built-in formats.
constexpr uint32_t kAnyCodecMarker = 0x434F4E54;   // 'CONT'

// A query result other than 0 gives an empty text, so callers see a failed query and an empty path
// alike.
QString pathText(RynData& data, int key, unsigned row)
{
    RynPath p;
    if (data.QueryTypePathN(key, &p, row) != 0)
        return QString();
    return qStringFromRynPath(p);
}

int64_t number(RynData& data, int key, unsigned row)
{
    int64_t v = 0;
    if (data.QueryType64N(key, &v, row) != 0)
        return 0;
    return v;
}

// A failed query or a negative count reads as 0, so loops over the rows simply do not run. Without
// the sign check, -1 cast to unsigned would become a huge row count.
unsigned rowCount(RynData& data, int key)
{
    int64_t v = 0;
    if (data.QueryType64(key, &v) != 0 || v < 0)
        return 0;
    return static_cast<unsigned>(v);
}

bool isOffered(const QString& module)
{
    for (const char* m : kOfferedCaptureModules) {
        if (module == QLatin1String(m))
            return true;
    }
    return false;
}

// Extension of the first extension row of a module.
QString extensionOf(RynDataMediaFeatures& registry, const QString& module)
{
    // Rows are scanned in registry order and the first match wins; a module without an extension
    // row gives an empty text.
    const unsigned n = rowCount(registry, RynDataMediaFeatures::kExtCount);
    for (unsigned r = 0; r < n; ++r) {
        if (pathText(registry, RynDataMediaFeatures::kExtParser, r) == module)
            return pathText(registry, RynDataMediaFeatures::kExtension, r);
    }
    return QString();
}

QString fourccDescription(uint32_t code)
{
    char text[256] = {};
    RynFourcc(code).GetDescription(text);
    // Ends the text inside the buffer even when a description fills all 256 bytes, since fromUtf8
    // reads up to the first zero.
    text[255] = '\0';
    return QString::fromUtf8(text);
}

// Map for a format with no codec row behind it: codec number -1, no dialogs, empty flag. Two such
// maps differ only in their format, so addUnlessPresent treats the same fourcc under two names as
// a duplicate.
QVariantMap uncompressedData(uint32_t fourcc)
{
    return makeCodecItemData(fourcc, -1, 0, 0, false, false, QString());
}

using Group = QMap<QString, QVariantMap>;

// Duplicates are found by data, not by text: the first text entered for a given map stays and
// later ones are dropped. The text is the map key, so it also decides the entry's place in the
// group.
void addUnlessPresent(Group& group, const QString& text, const QVariantMap& data)
{
    for (const QVariantMap& existing : group) {
        if (existing == data)
            return;
    }
    group.insert(text, data);
}

// Turns a group key into its menu heading. The keys also set the order: "z" and "zBuilt In" sort
// behind toolkit names such as "avi" or "cineform", which puts the parser's own and the built-in
// formats last. "z" gets no heading at all; an ordinary name only has its first letter raised, so
// "cineform" becomes "Cineform".
QString headerFor(const QString& group)
{
    if (group == QLatin1String("z"))
        return QString();
    if (group == QLatin1String("zBuilt In"))
        return QStringLiteral("Built In");
    if (group == QLatin1String("avi"))
        return QStringLiteral("VFW");
    if (group.isEmpty())
        return group;
    return group.left(1).toUpper() + group.mid(1);
}

}  // namespace

QList<QVariantMap> buildFileTypeItems(RynDataMediaFeatures& registry, bool dngSupported)
{
    const unsigned extensions = rowCount(registry, RynDataMediaFeatures::kExtCount);
    QMap<QString, int64_t> flagsOf;
    for (unsigned r = 0; r < extensions; ++r)
        flagsOf.insert(pathText(registry, RynDataMediaFeatures::kExtParser, r),
                       number(registry, RynDataMediaFeatures::kExtFlags, r));

    QMap<QString, QVariantMap> byType;
    const unsigned toolkits = rowCount(registry, RynDataMediaFeatures::kToolkitCount);
    for (unsigned i = 0; i < toolkits; ++i) {
        const QString module = pathText(registry, RynDataMediaFeatures::kToolkitParser, i);
        const int64_t flags = flagsOf.value(module, 0);
        QString type = i < extensions ? pathText(registry, RynDataMediaFeatures::kExtDescription, i) : QString();
        type.remove(QStringLiteral(" File Parser"));
        if (!isOffered(module))
            continue;
        if (module == QLatin1String("RynFileDng") && !dngSupported)
            continue;
        // Bit 0x1 is required, together with at least one of 0x4, 0x8, 0x40 and 0x80. Flags of
        // 0x81 pass and also set is_seq below; 0x80 alone or 0x1 alone is skipped. A module
        // without an extension row has flags 0 and drops out here.
        if (!(flags & 0x1) || !(flags & (0x4 | 0x8 | 0x40 | 0x80)))
            continue;
        QVariantMap item;
        // The registry row, not the position in the menu: buildCodecMenuEntries expects this
        // number as toolkitRow, and the two differ as soon as a row is skipped or the types are
        // sorted.
        item.insert(QStringLiteral("toolkit"), static_cast<int>(i));
        item.insert(QStringLiteral("toolkit_name"), module);
        item.insert(QStringLiteral("is_seq"), (flags & 0x80) != 0);
        item.insert(QStringLiteral("ext"), extensionOf(registry, module));
        item.insert(QStringLiteral("type"), type);
        // Keyed by type name, so values() returns the items sorted; a second module with the same
        // type name would replace the first.
        byType.insert(type, item);
    }
    return byType.values();
}

// A negative stored index means no choice yet and selects the RynFileMov entry. An index past the
// end falls back to the first entry: with 3 items, a stored 5 gives 0. The result is -1 for an
// empty list, or when nothing is stored and RynFileMov is not among the items.
int chooseFileTypeIndex(const QList<QVariantMap>& items, int storedTypeIndex)
{
    if (storedTypeIndex < 0) {
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].value(QStringLiteral("toolkit_name")).toString() == QLatin1String("RynFileMov"))
                return i;
        }
        return -1;
    }
    if (storedTypeIndex < items.size())
        return storedTypeIndex;
    return items.isEmpty() ? -1 : 0;
}

// Works in two passes. The first walks the module's video rows and sorts what it finds into named
// groups: a concrete format goes to "z", the any-codec marker brings in every codec row that
// passes the filters. The second flattens the groups into one list, with a heading before each
// group that has one. A toolkit row outside the registry gives an empty list.
QList<CodecMenuEntry> buildCodecMenuEntries(RynDataMediaFeatures& registry, int toolkitRow,
                                            RynDataCodecFeatures& codecs, const CodecRaster& raster)
{
    QList<CodecMenuEntry> entries;
    if (toolkitRow < 0 || static_cast<unsigned>(toolkitRow) >= rowCount(registry, RynDataMediaFeatures::kToolkitCount))
        return entries;
    const QString module = pathText(registry, RynDataMediaFeatures::kToolkitParser, static_cast<unsigned>(toolkitRow));
    const QString extension = extensionOf(registry, module);

    QMap<QString, Group> groups;
    bool anyCodec = false;
    const unsigned videoRows = rowCount(registry, RynDataMediaFeatures::kVideoCount);
    const unsigned codecRows = rowCount(codecs, RynDataCodecFeatures::kRows);
    for (unsigned v = 0; v < videoRows; ++v) {
        if (pathText(registry, RynDataMediaFeatures::kVideoParser, v) != module)
            continue;
        const uint32_t code = static_cast<uint32_t>(number(registry, RynDataMediaFeatures::kVideoCode, v));
        if (code != kAnyCodecMarker) {
            addUnlessPresent(groups["z"], pathText(registry, RynDataMediaFeatures::kVideoCodeName, v),
                             uncompressedData(code));
            continue;
        }
        anyCodec = true;
        for (unsigned r = 0; r < codecRows; ++r) {
            if (number(codecs, RynDataCodecFeatures::kDirection, r) != 1)
                continue;
            const int64_t x = number(codecs, RynDataCodecFeatures::kMaxWidth, r),
                          y = number(codecs, RynDataCodecFeatures::kMaxHeight, r);
            const int64_t xp = number(codecs, RynDataCodecFeatures::kDisplayWidth, r),
                          yp = number(codecs, RynDataCodecFeatures::kDisplayHeight, r);
            // The display size wins over the maximum size when it is set, and a size that is still
            // 0 fits every raster. A row with x=1440 and xprime=1920 fits a raster 1920 wide; with
            // xprime=0 it would be compared as 1440 and skipped.
            const int64_t w = xp != 0 ? xp : x;
            const int64_t h = yp != 0 ? yp : y;
            if (w != 0 && w != raster.width)
                continue;
            if (h != 0 && h != raster.height)
                continue;
            const int64_t interlace = number(codecs, RynDataCodecFeatures::kFieldOrder, r);
            // Field order 3 fits every field mode; other values must equal the raster's.
            if (interlace != 3 && interlace != raster.fieldMode)
                continue;
            const uint32_t output = static_cast<uint32_t>(number(codecs, RynDataCodecFeatures::kOutputCode, r));
            const QString toolkit = pathText(codecs, RynDataCodecFeatures::kFamily, r);
            if (!isCodecAllowed(output, toolkit))
                continue;
            if (module == QLatin1String("RynFileAvi") && toolkit == QLatin1String("quicktime"))
                continue;
            if ((module == QLatin1String("RynFileMov") || module == QLatin1String("RynFileQt")) &&
                toolkit == QLatin1String("avi"))
                continue;
            QString text = pathText(codecs, RynDataCodecFeatures::kDisplayName, r);
            if (text.isEmpty())
                text = fourccDescription(output);
            // This text is in the form parseCaptureCodecFlag splits again, so its names and
            // semicolons must change in both places together. An example is
            // "x=1440;y=1080;xprime=1920;yprime=1080".
            const QString flag =
                QStringLiteral("x=%1;y=%2;xprime=%3;yprime=%4").arg(x).arg(y).arg(xp).arg(yp);
            const QVariantMap data =
                makeCodecItemData(output, static_cast<int>(number(codecs, RynDataCodecFeatures::kPosition, r)),
                                  static_cast<int>(number(codecs, RynDataCodecFeatures::kValue13, r)),
                                  static_cast<int>(number(codecs, RynDataCodecFeatures::kValue12, r)),
                                  number(codecs, RynDataCodecFeatures::kAboutBox, r) > 0,
                                  number(codecs, RynDataCodecFeatures::kConfigDialog, r) > 0, flag);
            addUnlessPresent(groups[toolkit], text, data);
        }
    }
    if (anyCodec) {
        // Kept in a local so that the pointer from constData stays valid for the calls in the
        // loop.
        const QByteArray ext = extension.toUtf8();
        const int n = RynFourcc::CountForContainer(1, ext.constData());
        for (int i = 0; i < n; ++i) {
            const uint32_t code = RynFourcc::GetForContainer(1, ext.constData(), i);
            // With "*" as the toolkit name only the starred rows of the allow table can match, so
            // a built-in format needs its own code listed there.
            if (isCodecAllowed(code, QStringLiteral("*")))
                addUnlessPresent(groups["zBuilt In"], fourccDescription(code), uncompressedData(code));
        }
    }
    // The map is walked in ascending key order, which fixes the order of the groups. Heading
    // entries carry the header mark and no data.
    for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
        const QString header = headerFor(g.key());
        if (!header.isEmpty()) {
            CodecMenuEntry h;
            h.text = QStringLiteral("- %1 -").arg(header);
            h.header = true;
            entries.append(h);
        }
        for (auto item = g.value().constBegin(); item != g.value().constEnd(); ++item) {
            CodecMenuEntry e;
            e.text = item.key();
            e.data = item.value();
            entries.append(e);
        }
    }
    return entries;
}

// Tries the candidate texts in order and takes the first that equals an entry's text exactly;
// headings are never returned. With pixel format 1 and no earlier match it looks for "10 bit
// YCbCr", then "8 bit YCbCr", then takes the first entry that is not a heading, which is index 1
// when a heading stands at 0.
int chooseCodecEntry(const QList<CodecMenuEntry>& entries, const QString& lastSelectedText,
                     const QString& savedText, int devicePixelFormat)
{
    auto find = [&](const QString& text) {
        for (int i = 0; i < entries.size(); ++i) {
            if (!entries[i].header && entries[i].text == text)
                return i;
        }
        return -1;
    };
    const QString candidates[] = {lastSelectedText, savedText, defaultCodecTextForPixelFormat(devicePixelFormat),
                                  QStringLiteral("8 bit YCbCr")};
    for (const QString& c : candidates) {
        if (c.isEmpty())
            continue;
        const int i = find(c);
        if (i >= 0)
            return i;
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries[i].header)
            return i;
    }
    return -1;
}
