/*
 * Routes Qt's messages through one handler, which writes each to the debug ring and repeats some
 * on standard error. install() stores the group and opens the ring before it hooks the handler, so
 * a message cannot reach the ring unopened by that path. The handler loads the group anew for each
 * message, so a later install() takes effect at once. A fatal message ends the process after both
 * outputs.
 */
#include "widgets/ZavMessageLog.h"

#include "base/system/ZAVDebug.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(zavRecord, "zav.record")

namespace {

std::atomic<int32_t> gGroup{ZavMessageLog::kIngestdeskGroup};
std::atomic<bool> gInstalled{false};

// The ring's severities: 2 fatal, 3 error, 4 warning, 6 information, 7 debug.
int32_t severityOf(QtMsgType type)
{
    switch (type) {
    case QtFatalMsg: return 2;
    case QtCriticalMsg: return 3;
    case QtWarningMsg: return 4;
    case QtInfoMsg: return 6;
    default: return 7;
    }
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    // The text goes in as an argument of "%s", so percent signs in a message are not read as
    // conversions.
    ZAVDebug::Report(gGroup.load(), severityOf(type), context.file ? context.file : "", context.line, "%s",
                     text.constData());
    if (ZavMessageLog::goesToStandardError(type, context.category)) {
        std::fprintf(stderr, "%s\n", text.constData());
        std::fflush(stderr);
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

namespace ZavMessageLog {

bool goesToStandardError(int type, const char *category)
{
    if (category && std::strcmp(category, zavRecord().categoryName()) == 0)
        return true;
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

void install(int32_t group)
{
    gGroup.store(group);
    // exchange() returns the earlier value, so one caller alone gets past this line, even when two
    // threads race.
    if (gInstalled.exchange(true))
        return;
    ZAVDebug::Open();
    qInstallMessageHandler(handle);
}

} // namespace ZavMessageLog
