// Makes the program's own images (splash, about-box icon) reachable: like
// every generated image they travel in the widget set's resources, inside a
// static library the linker would otherwise leave out since no code names them.
#pragma once

void initShellResources();
