// Path and text conversions shared by the bin, batch capture and the viewer.
#include "ingestdesk/capture/PathConversions.h"

#include "media/core/RynPath.h"

#include <QDir>

#include <cstring>
#include <vector>

// These are stateless conversions between Qt text, the framework's path value and bounded C
// strings. The allocating form makes an empty path and lets the assigning form fill it, so both
// convert alike.
RynPath* rynPathFromQString(const QString& text)
{
    RynPath* path = new RynPath;
    assignRynPathFromQString(text, path);
    return path;
}

void assignRynPathFromQString(const QString& text, RynPath* path)
{
    if (!path)
        return;
    // No length is passed; the end is marked by the terminating zero that utf16() supplies.
    path->SetUtf16(reinterpret_cast<const char16_t*>(text.utf16()));
}

QString qStringFromRynPath(const RynPath& path)
{
    // UTF-8 takes at most four bytes for a character, plus one for the terminator: length 10 gives
    // 41 bytes.
    const int size = static_cast<int>(path.GetLength()) * 4 + 1;
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    if (!path.GetNarrow(buffer.data(), size))
        return QString();
    return QString::fromUtf8(buffer.data());
}

QString toNativeSeparators(const QString& path, bool addTrailing)
{
    QString out = QDir::toNativeSeparators(path);
    const QChar sep = QDir::separator();
    // An empty path stays empty, since a lone separator would name the root folder.
    if (addTrailing && !out.isEmpty() && !out.endsWith(sep))
        out += sep;
    return out;
}

QString toForwardSlashes(const QString& path, bool addTrailing)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (addTrailing && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

QString currentFolderUrl()
{
    // The working folder is absolute and starts with "/", which completes the
    // "file:///" of the URL.
    return QStringLiteral("file://") + toForwardSlashes(QDir::currentPath(), true);
}

char* copyStringBounded(char* destination, size_t size, const char* source)
{
    if (!destination || size == 0)
        return destination;
    if (!source) {
        destination[0] = '\0';
        return destination;
    }
    // At most size - 1 bytes of the source are looked at, so "abcdef" into 4 bytes becomes "abc".
    const size_t n = strnlen(source, size - 1);
    memcpy(destination, source, n);
    destination[n] = '\0';
    return destination;
}
