// Host description from the kernel's own files. Every reader tolerates a
// missing or malformed file: the field then stays empty or zero.
#include "benchtool/gui/SystemInfo.h"

#include <QFile>
#include <QTextStream>

#include <sys/utsname.h>
#include <unistd.h>

namespace {
// Collects the host's description into a SystemInfo and formats it as report lines. read() takes
// names from uname, then parses the text files under the given root, with sysconf supplying the
// page size and a fallback processor count; uname and sysconf describe the running host whatever
// the root is. reportLines() works only on the stored fields. Memory amounts stay in KiB until
// they are printed.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reads at most 1 MiB; anything beyond that is ignored.
    return f.read(1 << 20);
}

QString unquote(QString v)
{
    v = v.trimmed();
    // Strips only a matching pair: "Linux 1" in double quotes loses them, while a single quote
    // character alone is kept. Escapes inside the quotes are not resolved.
    if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))) &&
        v.endsWith(v.at(0)))
        v = v.mid(1, v.size() - 2);
    return v;
}

QString line(const char *label, const QString &value)
{
    // Only the value is escaped, so the label has to be valid HTML already.
    return QString::fromLatin1(label) + value.toHtmlEscaped() + QStringLiteral("<br>");
}

QString mb(quint64 kib)
{
    // Whole megabytes, rounded down: 16384256 KiB prints as 16000 MB.
    return QString::number(kib >> 10) + QStringLiteral(" MB");
}
} // namespace

SystemInfo SystemInfo::read(const QString &root)
{
    SystemInfo s;
    struct utsname u {};
    if (uname(&u) == 0) {
        s.nodeName = QString::fromLocal8Bit(u.nodename);
        s.kernel = QString::fromLocal8Bit(u.release);
        s.machine = QString::fromLocal8Bit(u.machine);
        // A first value only; a PRETTY_NAME line found below replaces it.
        s.osName = QString::fromLocal8Bit(u.sysname);
    }
    // bench1.lab.test gives the host bench1 and the domain lab.test. Without a dot the whole name
    // is the host and the domain stays empty.
    const int dot = s.nodeName.indexOf(QLatin1Char('.'));
    s.hostName = dot < 0 ? s.nodeName : s.nodeName.left(dot);
    s.domainName = dot < 0 ? QString() : s.nodeName.mid(dot + 1);

    QByteArray osRelease = readFile(root + QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = readFile(root + QStringLiteral("/usr/lib/os-release"));
    // The prefix is 12 characters long, which is where the value starts. If the line occurs more
    // than once, the last one counts.
    for (const QByteArray &l : osRelease.split('\n'))
        if (l.startsWith("PRETTY_NAME="))
            s.osName = unquote(QString::fromUtf8(l.mid(12)));

    for (const QByteArray &l : readFile(root + QStringLiteral("/proc/cpuinfo")).split('\n')) {
        const int colon = l.indexOf(':');
        if (colon < 0)
            continue;
        // Trimmed because cpuinfo pads its keys with tabs before the colon. Each "processor" line
        // counts one logical processor, and the first model name stands for all.
        const QByteArray key = l.left(colon).trimmed();
        if (key == "processor")
            ++s.processors;
        else if (key == "model name" && s.processor.isEmpty())
            s.processor = QString::fromUtf8(l.mid(colon + 1)).trimmed();
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Used only when cpuinfo gave no count, for instance because it could not be read.
    if (s.processors == 0 && online > 0)
        s.processors = unsigned(online);
    const long page = sysconf(_SC_PAGESIZE);
    s.pageSize = page > 0 ? unsigned(page) : 0;

    for (const QByteArray &l : readFile(root + QStringLiteral("/proc/meminfo")).split('\n')) {
        const int colon = l.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = l.left(colon);
        bool ok = false;
        // For "MemTotal:   16384256 kB" the first word after the colon is 16384256. Trimming first
        // matters, as leading blanks would make that word empty. Lines without a number are
        // skipped.
        const quint64 v = l.mid(colon + 1).trimmed().split(' ').value(0).toULongLong(&ok);
        if (!ok)
            continue;
        if (key == "MemTotal")
            s.memTotal = v;
        else if (key == "MemAvailable")
            s.memAvailable = v;
        else if (key == "SwapTotal")
            s.swapTotal = v;
        else if (key == "SwapFree")
            s.swapFree = v;
        else if (key == "CommitLimit")
            s.commitLimit = v;
        else if (key == "Committed_AS")
            s.committed = v;
    }
    return s;
}

QString SystemInfo::reportLines() const
{
    QString t;
    t += line("Host name                : ", hostName);
    if (!domainName.isEmpty())
        t += line("DNS domain               : ", domainName);
    t += line("DNS fully-qualified      : ", nodeName);
    t += line("Host OS                  : ", osName + QLatin1Char(' ') + kernel);
    t += line("Host Processor           : ", processor);
    t += line("Number of Processors     : ", QString::number(processors));
    t += line("Type of Processor        : ", machine);
    t += line("Page size                : ", QString::number(pageSize));
    t += line("Physical Memory Total    : ", mb(memTotal));
    t += line("Physical Memory Free     : ", mb(memAvailable));
    // 16000000 KiB in total with 4000000 available gives 75. Capping the available amount keeps
    // the unsigned subtraction from wrapping, and a total of 0 gives 0 instead of a division by
    // zero.
    const unsigned load = memTotal ? unsigned((memTotal - qMin(memAvailable, memTotal)) * 100 / memTotal) : 0;
    t += line("Memory Used              : ", QString::number(load) + QLatin1Char('%'));
    t += line("Paging File Total        : ", mb(swapTotal));
    t += line("Paging File Free         : ", mb(swapFree));
    t += line("Virtual Memory Total     : ", mb(commitLimit));
    // Linux may commit more than the limit when overcommitting; 0 is shown then, not a wrapped
    // difference.
    t += line("Virtual Memory Free      : ", mb(commitLimit > committed ? commitLimit - committed : 0));
    return t;
}
