// Json::serialize and Json::escapeString: the writer is a recursive walk over
// the variant's type. Its output is pure ASCII, one value per member name and
// no raw control character, so strict readers take it, and always readable by
// Json::parse: numbers that JSON cannot hold and types without a JSON form are
// written as null rather than as text the reader would refuse.
#include "ingestdesk/json/Json.h"

#include <QLocale>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <iterator>

namespace Json {

namespace {

void writeValue(QByteArray &out, const QVariant &value);

void writeString(QByteArray &out, const QString &text)
{
    out.append('"');
    out.append(escapeString(text));
    out.append('"');
}

// A map built with repeated keys holds them side by side, the latest first;
// only that one is written (the value a lookup gives), since a strict reader
// keeps one value per name and readers differ in which.
template <typename Map>
void writeMembers(QByteArray &out, const Map &map)
{
    out.append('{');
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!first) {
            if (it.key() == std::prev(it).key())
                continue;
            out.append(',');
        }
        first = false;
        writeString(out, it.key());
        out.append(':');
        writeValue(out, it.value());
    }
    out.append('}');
}

void writeList(QByteArray &out, const QVariantList &list)
{
    out.append('[');
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0)
            out.append(',');
        writeValue(out, list.at(i));
    }
    out.append(']');
}

// The shortest text that reads back as the same double; JSON has no form for
// infinities and NaN.
void writeDouble(QByteArray &out, double d)
{
    if (!std::isfinite(d))
        out.append("null");
    else
        out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
}

// Other types: as a number when they convert to one, else as text when they
// convert to text.
bool writeConverted(QByteArray &out, const QVariant &value)
{
    bool ok = false;
    if (value.canConvert(QMetaType::LongLong)) {
        const qlonglong n = value.toLongLong(&ok);
        if (ok) {
            out.append(QByteArray::number(n));
            return true;
        }
    }
    if (value.canConvert(QMetaType::QString)) {
        QVariant text(value);
        if (text.convert(QMetaType::QString)) {
            writeString(out, text.toString());
            return true;
        }
    }
    return false;
}

void writeValue(QByteArray &out, const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::QVariantList) {
        writeList(out, value.toList());
    } else if (type == QMetaType::QStringList) {
        out.append('[');
        const QStringList list = value.toStringList();
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0)
                out.append(',');
            writeString(out, list.at(i));
        }
        out.append(']');
    } else if (type == QMetaType::QVariantMap) {
        writeMembers(out, value.toMap());
    } else if (type == QMetaType::QVariantHash) {
        writeMembers(out, value.toHash());
    } else if (type == QMetaType::QString) {
        writeString(out, value.toString());
    } else if (type == QMetaType::QByteArray) {
        writeString(out, QString::fromUtf8(value.toByteArray()));
    } else if (type == QMetaType::Double) {
        writeDouble(out, value.toDouble());
    } else if (type == QMetaType::Float) {
        writeDouble(out, double(value.toFloat()));
    } else if (type == QMetaType::Bool) {
        out.append(value.toBool() ? "true" : "false");
    } else if (!value.isValid()) {
        out.append("null");
    } else if (type == QMetaType::ULongLong || type == QMetaType::UInt) {
        out.append(QByteArray::number(value.toULongLong()));
    } else if (type == QMetaType::LongLong || type == QMetaType::Int) {
        out.append(QByteArray::number(value.toLongLong()));
    } else if (type == QMetaType::QChar) {
        // A character is a one-character string.
        writeString(out, QString(value.toChar()));
    } else if (!writeConverted(out, value)) {
        out.append("null"); // no JSON form; an empty value would make the text unreadable
    }
}

} // namespace

QByteArray escapeString(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        switch (u) {
        case 0x08: out.append("\\b"); break;
        case 0x0C: out.append("\\f"); break;
        case 0x0A: out.append("\\n"); break;
        case 0x0D: out.append("\\r"); break;
        case 0x09: out.append("\\t"); break;
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        default:
            // Control characters without a short form are escaped too: strict
            // readers refuse them raw.
            if (u >= 0x20 && u <= 127) {
                out.append(char(u));
            } else {
                const char esc[6] = {'\\', 'u', hex[(u >> 12) & 0xF], hex[(u >> 8) & 0xF], hex[(u >> 4) & 0xF], hex[u & 0xF]};
                out.append(esc, 6);
            }
            break;
        }
    }
    return out;
}

QByteArray serialize(const QVariant &value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

} // namespace Json
