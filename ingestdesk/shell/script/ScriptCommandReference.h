// The scripting section of the documentation (docs/scripting.md), written
// from the command table and the server's rules, so the reference and what
// the server does cannot drift apart; a test compares the file with it.
#pragma once

#include <QString>

// The whole Markdown text.
QString scriptCommandReference();
