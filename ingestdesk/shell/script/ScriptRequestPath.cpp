// Splitting of a scripting request path into target, command and argument.
#include "ingestdesk/shell/script/ScriptRequestPath.h"

#include <QRegularExpression>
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

bool isDots(const QString &piece)
{
    return piece == QLatin1String(".") || piece == QLatin1String("..");
}

ScriptRequestPath refused(const QString &why)
{
    ScriptRequestPath result;
    result.error = why;
    return result;
}

} // namespace

ScriptRequestPath scriptSplitRequestPath(const QByteArray &rawPath)
{
    const int query = rawPath.indexOf('?');
    const QByteArray plain = percentDecode(query >= 0 ? rawPath.left(query) : rawPath);
    if (plain.contains('\0'))
        return refused(QStringLiteral("the request path holds a NUL character"));
    QStringList segments = QString::fromUtf8(plain).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    // The reader only passes paths that begin with "/": the first piece is empty.
    segments.removeFirst();
    if (segments.size() > 3)
        return refused(QStringLiteral("the request path has more than three segments (target, command, argument); "
                                      "write \"/\" inside an argument as %3F"));
    for (int i = 0; i + 1 < segments.size(); ++i)
        if (segments[i].isEmpty())
            return refused(QStringLiteral("the request path has an empty segment"));
    for (const QString &segment : segments)
        if (isDots(segment))
            return refused(QStringLiteral("the request path has a \".\" or \"..\" segment"));
    ScriptRequestPath result;
    result.target = segments.value(0);
    result.command = segments.value(1);
    result.argument = segments.value(2);
    // "?" and "\" separate folders in an argument as "/" does, "<=>" the
    // paths of a list.
    static const QRegularExpression separators(QStringLiteral("[?\\\\]|<=>"));
    for (const QString &component : result.argument.split(separators, Qt::KeepEmptyParts))
        if (isDots(component))
            return refused(QStringLiteral("the argument has a \".\" or \"..\" path component"));
    result.ok = true;
    return result;
}
