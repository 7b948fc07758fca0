// Runs one scripting command on the GUI thread: finds its row, reads its
// argument, runs it with modal boxes kept away from it, and answers the
// reply. One entry per target as well, for callers that already split them.
#pragma once

#include "ingestdesk/shell/script/ScriptReplies.h"

#include <QString>

class ScriptHost;
class ScriptModalGuard;

ScriptReply scriptCommand(ScriptHost &host, const QString &target, const QString &command,
                          const QString &argument);
// The answer of a command that ran while the guard closed the boxes it
// opened: its own answer, or an error that names the boxes when they may
// have kept it from its work.
ScriptReply scriptReplyAfterBoxes(const ScriptReply &reply, const ScriptModalGuard &guard);

ScriptReply appCommand(ScriptHost &host, const QString &command, const QString &argument);
ScriptReply binCommand(ScriptHost &host, const QString &command, const QString &argument);
ScriptReply captureCommand(ScriptHost &host, const QString &command, const QString &argument);
ScriptReply logCommand(ScriptHost &host, const QString &command, const QString &argument);
ScriptReply prefsCommand(ScriptHost &host, const QString &command, const QString &argument);
ScriptReply viewerCommand(ScriptHost &host, const QString &command, const QString &argument);
