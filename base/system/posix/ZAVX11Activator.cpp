/*
 * Finds a top-level X11 window by its title and brings it to the front. Activate opens a display
 * connection of its own for the call, ActivateOn takes the first window in the list whose title
 * fits, and the answer is true only if no X error was counted after that window was chosen. Xlib
 * is reached through a table of function pointers filled once per process, so loaded must be
 * checked before a pointer is used. During the search a process-wide error handler adds to
 * g_errors, and the earlier handler returns before the connection closes.
 */
#include "base/system/posix/ZAVX11Activator.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The few Xlib entry points used, resolved from libX11.so.6 once.
struct Xlib {
  // Set only when all the symbols below were found; otherwise some pointers may still be null.
  bool loaded = false;
  Display* (*OpenDisplay)(const char*);
  int (*CloseDisplay)(Display*);
  Window (*DefaultRoot)(Display*);
  Atom (*InternAtom)(Display*, const char*, Bool);
  int (*GetWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                           unsigned long*, unsigned char**);
  int (*Free)(void*);
  Status (*QueryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*);
  Status (*FetchName)(Display*, Window, char**);
  Status (*GetWindowAttributes)(Display*, Window, XWindowAttributes*);
  int (*MapRaised)(Display*, Window);
  int (*RaiseWindow)(Display*, Window);
  int (*SetInputFocus)(Display*, Window, int, Time);
  Status (*SendEvent)(Display*, Window, Bool, long, XEvent*);
  int (*ClearArea)(Display*, Window, int, int, unsigned int, unsigned int, Bool);
  int (*Sync)(Display*, Bool);
  XErrorHandler (*SetErrorHandler)(XErrorHandler);
};

// F is deduced from the table field passed in, so the dlsym result is cast to exactly that field's
// signature.
template <typename F>
bool Resolve(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

// The local static is built once, even with concurrent first callers. A failed load is kept too,
// so later calls do not try again.
const Xlib& X() {
  static const Xlib x = [] {
    Xlib l{};
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return l;
    // The chain stops at the first missing symbol, leaving the later pointers null from the value
    // initialisation above.
    l.loaded = Resolve(lib, "XOpenDisplay", l.OpenDisplay) && Resolve(lib, "XCloseDisplay", l.CloseDisplay) &&
               Resolve(lib, "XDefaultRootWindow", l.DefaultRoot) &&
               Resolve(lib, "XInternAtom", l.InternAtom) &&
               Resolve(lib, "XGetWindowProperty", l.GetWindowProperty) && Resolve(lib, "XFree", l.Free) &&
               Resolve(lib, "XQueryTree", l.QueryTree) && Resolve(lib, "XFetchName", l.FetchName) &&
               Resolve(lib, "XGetWindowAttributes", l.GetWindowAttributes) &&
               Resolve(lib, "XMapRaised", l.MapRaised) && Resolve(lib, "XRaiseWindow", l.RaiseWindow) &&
               Resolve(lib, "XSetInputFocus", l.SetInputFocus) && Resolve(lib, "XSendEvent", l.SendEvent) &&
               Resolve(lib, "XClearArea", l.ClearArea) && Resolve(lib, "XSync", l.Sync) &&
               Resolve(lib, "XSetErrorHandler", l.SetErrorHandler);
    return l;  // the library stays loaded for the life of the process
  }();
  return x;
}

// X errors (a window that vanished mid-call) are noted, never fatal.
int g_errors = 0;
// Xlib ignores the return value. Its default handler would end the process, for instance on a
// BadWindow error.
int CountError(Display*, XErrorEvent*) {
  ++g_errors;
  return 0;
}

// Counted in bytes. Longer titles are cut before the comparison, so a suffix is matched against
// the end of the cut text.
constexpr size_t kMaxTitle = 499;

// Reads up to 1024 32-bit units, that is 4096 bytes of text or 1024 windows or atoms. A missing
// property, a wrong type or a failed call gives an empty vector.
std::vector<unsigned char> Property(const Xlib& x, Display* d, Window w, Atom property, Atom type) {
  std::vector<unsigned char> out;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (x.GetWindowProperty(d, w, property, 0, 1024, False, type, &actualType, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    // Xlib hands format 32 items over as C longs, whatever their size. With 8-byte longs, three
    // window ids give count 3 and 24 bytes, which is why callers step by sizeof(long).
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    out.assign(data, data + count * unit);
  }
  if (data != nullptr) x.Free(data);
  return out;
}

std::string Title(const Xlib& x, Display* d, Window w) {
  std::vector<unsigned char> utf8 =
      Property(x, d, w, x.InternAtom(d, "_NET_WM_NAME", False), x.InternAtom(d, "UTF8_STRING", False));
  std::string title(utf8.begin(), utf8.end());
  // Windows without the UTF-8 name fall back to the older WM_NAME text.
  if (title.empty()) {
    char* name = nullptr;
    if (x.FetchName(d, w, &name) && name != nullptr) title = name;
    if (name != nullptr) x.Free(name);
  }
  if (title.size() > kMaxTitle) title.resize(kMaxTitle);
  return title;
}

// Top-level windows: the window manager's client list where there is one,
// else the children of the root (and, for reparenting managers, theirs).
std::vector<Window> TopLevelWindows(const Xlib& x, Display* d) {
  std::vector<Window> windows;
  const Window root = x.DefaultRoot(d);
  const std::vector<unsigned char> list = Property(x, d, root, x.InternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW);
  if (!list.empty()) {
    const size_t n = list.size() / sizeof(long);
    for (size_t i = 0; i < n; ++i) {
      long w;
      // Copied out because a byte vector gives no promise of alignment for a long.
      std::memcpy(&w, list.data() + i * sizeof(long), sizeof w);
      windows.push_back(static_cast<Window>(w));
    }
    return windows;
  }
  Window rootOut, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (x.QueryTree(d, root, &rootOut, &parent, &children, &count) && children != nullptr) {
    for (unsigned int i = 0; i < count; ++i) {
      windows.push_back(children[i]);
      Window r2, p2;
      Window* grand = nullptr;
      unsigned int n2 = 0;
      // A reparenting manager wraps the client in a frame, so the titled window is a grandchild of
      // the root.
      if (x.QueryTree(d, children[i], &r2, &p2, &grand, &n2) && grand != nullptr) {
        for (unsigned int j = 0; j < n2; ++j) windows.push_back(grand[j]);
        x.Free(grand);
      }
    }
    x.Free(children);
  }
  return windows;
}

// Compares the last n bytes, folding case: for "Zav Device PANEL" (16 bytes) and "panel" it starts
// at byte 11. An empty suffix fits any title.
bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    // tolower needs a non-negative value, hence the casts for bytes above 127.
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

// Looks at both conventions, the WM_STATE value and the _NET_WM_STATE atom list, since a window
// may carry just one of them.
bool IsMinimised(const Xlib& x, Display* d, Window w) {
  const Atom wmState = x.InternAtom(d, "WM_STATE", False);
  const std::vector<unsigned char> state = Property(x, d, w, wmState, wmState);
  if (state.size() >= sizeof(long)) {
    long value;
    std::memcpy(&value, state.data(), sizeof value);
    if (value == IconicState) return true;
  }
  const Atom hidden = x.InternAtom(d, "_NET_WM_STATE_HIDDEN", False);
  const std::vector<unsigned char> net = Property(x, d, w, x.InternAtom(d, "_NET_WM_STATE", False), XA_ATOM);
  for (size_t i = 0; i + sizeof(long) <= net.size(); i += sizeof(long)) {
    long a;
    std::memcpy(&a, net.data() + i, sizeof a);
    if (static_cast<Atom>(a) == hidden) return true;
  }
  return false;
}

// Asks the window manager (if any) to activate the window.
void RequestActivation(const Xlib& x, Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = x.InternAtom(d, "_NET_ACTIVE_WINDOW", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 1;  // from an application
  ev.xclient.data.l[1] = CurrentTime;
  // Window managers select these masks on the root window, so the request reaches them; without a
  // manager nobody picks it up.
  x.SendEvent(d, x.DefaultRoot(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

bool ActivateOn(const Xlib& x, Display* d, const char* title) {
  Window found = None;
  const bool suffix = title[0] == '*';
  for (Window w : TopLevelWindows(x, d)) {
    const std::string t = Title(x, d, w);
    if (suffix ? EndsWithNoCase(t, title + 1) : t == title) {
      found = w;
      break;
    }
  }
  if (found == None) return false;
  XWindowAttributes attributes{};
  if (!x.GetWindowAttributes(d, found, &attributes)) return false;
  // Taken after the search, so errors from windows that vanished while being listed do not spoil
  // the result.
  const int errorsBefore = g_errors;
  if (IsMinimised(x, d, found) || attributes.map_state == IsUnmapped) {
    // Focus is not set here, because the window may not be viewable yet.
    x.MapRaised(d, found);
    RequestActivation(x, d, found);
  } else {
    RequestActivation(x, d, found);
    x.RaiseWindow(d, found);
    // The X server answers BadMatch when focus goes to a window that is not viewable, and that
    // would count as a failure.
    if (attributes.map_state == IsViewable) x.SetInputFocus(d, found, RevertToParent, CurrentTime);
  }
  // Zero width and height mean the whole window; True asks for Expose events, so the program
  // repaints it.
  x.ClearArea(d, found, 0, 0, 0, 0, True);
  // Requests are buffered and errors arrive later. The round trip brings them in before the
  // counter is compared.
  x.Sync(d, False);
  return g_errors == errorsBefore;
}

}  // namespace

bool ZAVX11Activator::Activate(const char* title) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  const Xlib& x = X();
  if (!x.loaded) return false;
  Display* d = x.OpenDisplay(display);
  if (d == nullptr) return false;
  // The handler belongs to the process, not to this connection, so it is held just for the search.
  const XErrorHandler previous = x.SetErrorHandler(&CountError);
  const bool ok = ActivateOn(x, d, title);
  x.SetErrorHandler(previous);
  x.CloseDisplay(d);
  return ok;
}
