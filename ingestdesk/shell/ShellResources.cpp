// Makes the program's images reachable; see ShellResources.h.
#include "ingestdesk/shell/ShellResources.h"

#include "widgets/ZavStyle.h"

void initShellResources()
{
    ZavStyle::initResources();
}
