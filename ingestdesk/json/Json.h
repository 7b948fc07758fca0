// The application's one JSON reader and writer: JSON text <-> QVariant trees.
// Bin files and the workspace are stored with it, so what it accepts and how it
// writes are part of the file formats and change only with care.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Json {

// Reads JSON text into a QVariant tree. On failure the result is null unless a
// complete top-level value had already been read (text after it); the error
// text "<message> at line <l> pos <p>" goes to *errorText when given and is
// left untouched on success. A leading UTF-8 byte-order mark is skipped. A
// member name that occurs more than once keeps its last value.
QVariant parse(const QByteArray &json, QString *errorText = nullptr);

// Writes a QVariant tree as compact, pure-ASCII JSON text that strict readers
// take: control characters escaped, one value per member name.
QByteArray serialize(const QVariant &value);

// The escaped form of a string, without the surrounding quotes.
QByteArray escapeString(const QString &text);

// Containers nested deeper than this are refused by the reader.
constexpr int MaxNestingDepth = 512;

} // namespace Json
