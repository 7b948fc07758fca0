// Splitting of a scripting request path into target, command and argument.
#include "ingestdesk/shell/script/ScriptRequestPath.h"

#include <QStringList>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A "%" not followed by two hex digits is kept as it is.
QByteArray percentDecode(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out.append(char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

QByteArray dropDotsAndRepeatedSeparators(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    int i = 0;
    while (i < in.size()) {
        const char c = in[i++];
        out.append(c);
        if (!isSeparator(c))
            continue;
        while (i < in.size()) {
            if (isSeparator(in[i]))
                ++i;
            else if (in[i] == '.' && i + 1 < in.size() && in[i + 1] == '.')
                i += 2;
            else
                break;
        }
    }
    return out;
}

} // namespace

bool scriptDecodeRequestPath(const QByteArray &rawPath, QByteArray *decoded)
{
    const int query = rawPath.indexOf('?');
    const QByteArray path = query >= 0 ? rawPath.left(query) : rawPath;
    const QByteArray plain = percentDecode(path);
    if (plain.contains('\0'))
        return false;
    *decoded = dropDotsAndRepeatedSeparators(plain);
    return true;
}

ScriptRequestPath scriptSplitRequestPath(const QByteArray &rawPath)
{
    ScriptRequestPath result;
    QByteArray decoded;
    if (!scriptDecodeRequestPath(rawPath, &decoded)) {
        result.error = QStringLiteral("the request path holds a NUL character");
        return result;
    }
    const QStringList pieces = QString::fromUtf8(decoded).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    result.target = pieces.value(1);
    result.command = pieces.value(2);
    result.argument = pieces.value(3);
    result.ok = true;
    return result;
}
