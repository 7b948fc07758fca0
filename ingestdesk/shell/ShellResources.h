// Makes the program's own images (splash, about-box icon) reachable: they
// travel inside the static shell library, which the linker would otherwise
// leave out since no code names them.
#pragma once

void initShellResources();
