// Window activation by title over X11. libX11 is loaded at run time, so
// programs run (and answer "no window") on machines without a display.
#pragma once

class ZAVX11Activator {
 public:
  static bool Activate(const char* title);
};
