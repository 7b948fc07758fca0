// Registers the shell's resource file once; see ShellResources.h.
#include "ingestdesk/shell/ShellResources.h"

#include <QtGlobal>

#include <mutex>

void initShellResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(ingestdesk); });
}
