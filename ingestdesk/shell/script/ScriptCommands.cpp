// Dispatch of one scripting command (see the header).
#include "ingestdesk/shell/script/ScriptCommands.h"

#include "ingestdesk/shell/script/ScriptCommandTable.h"
#include "ingestdesk/shell/script/ScriptModalGuard.h"

#include "ingestdesk/json/Json.h"

namespace {

// The message of an {"error": ...} body.
QString errorMessage(const ScriptReply &reply)
{
    return Json::parse(reply.body.toUtf8()).toMap().value(QStringLiteral("error")).toString();
}

} // namespace

ScriptReply scriptCommand(ScriptHost &host, const QString &target, const QString &command,
                          const QString &argument)
{
    bool targetKnown = false;
    const ScriptCommand *row = findScriptCommand(target, command, &targetKnown);
    if (!row) {
        if (!targetKnown)
            return ScriptReply::error(404, QStringLiteral("unknown target \"%1\"").arg(target));
        return ScriptReply::error(404, QStringLiteral("unknown command \"%1\" of \"%2\"").arg(command, target));
    }
    ScriptArguments args;
    QString why;
    if (!readScriptArguments(row->argument, argument, &args, &why))
        return ScriptReply::error(400, why);
    // Queries open no boxes: only commands that change something are
    // guarded (the guard runs a timer for the command's length).
    if (!row->changesState)
        return row->run(host, args);
    ScriptModalGuard guard;
    ScriptReply reply = row->run(host, args);
    // A command that answers later guards what it does then itself.
    if (reply.answerLater)
        return reply;
    return scriptReplyAfterBoxes(reply, guard);
}

ScriptReply scriptReplyAfterBoxes(const ScriptReply &reply, const ScriptModalGuard &guard)
{
    if (!guard.dismissedAny())
        return reply;
    // A command that read its change back answers what happened: a notice
    // closed on the way (the "no device" note) does not undo the change.
    // Otherwise a closed box means the command may not have done its work.
    if (reply.status == 200 && reply.effectChecked)
        return reply;
    if (reply.status == 200)
        return ScriptReply::error(409, QStringLiteral("the command needs a person to answer %1, which was closed")
                                           .arg(guard.dismissed()));
    // The box said why the command failed: its words go with the error.
    return ScriptReply::error(reply.status, QStringLiteral("%1 (closed unanswered: %2)")
                                                .arg(errorMessage(reply), guard.dismissed()));
}

ScriptReply appCommand(ScriptHost &host, const QString &command, const QString &argument)
{
    return scriptCommand(host, QStringLiteral("app"), command, argument);
}

ScriptReply binCommand(ScriptHost &host, const QString &command, const QString &argument)
{
    return scriptCommand(host, QStringLiteral("bin"), command, argument);
}

ScriptReply captureCommand(ScriptHost &host, const QString &command, const QString &argument)
{
    return scriptCommand(host, QStringLiteral("capture"), command, argument);
}

ScriptReply logCommand(ScriptHost &host, const QString &command, const QString &argument)
{
    return scriptCommand(host, QStringLiteral("log"), command, argument);
}

ScriptReply prefsCommand(ScriptHost &host, const QString &command, const QString &argument)
{
    return scriptCommand(host, QStringLiteral("prefs"), command, argument);
}

ScriptReply viewerCommand(ScriptHost &host, const QString &command, const QString &argument)
{
    return scriptCommand(host, QStringLiteral("viewer"), command, argument);
}
