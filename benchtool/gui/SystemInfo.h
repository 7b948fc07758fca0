// The host description of the report, read by our own code from uname,
// /etc/os-release, /proc/cpuinfo and /proc/meminfo (no helper programs).
#pragma once

#include <QString>

struct SystemInfo {
    QString nodeName;      // uname nodename
    QString hostName;      // nodename up to the first dot
    QString domainName;    // the rest after the first dot, may be empty
    QString osName;        // PRETTY_NAME of os-release, else uname sysname
    QString kernel;        // uname release
    QString machine;       // uname machine
    QString processor;     // "model name" of /proc/cpuinfo, trimmed
    unsigned processors = 0;
    unsigned pageSize = 0;
    quint64 memTotal = 0, memAvailable = 0, swapTotal = 0, swapFree = 0, commitLimit = 0, committed = 0;

    // root: a prefix for the /proc and /etc files (tests point it at fixtures).
    static SystemInfo read(const QString &root = QString());
    // The fields as the report's lines, each ending with "<br>", escaped.
    QString reportLines() const;
};
