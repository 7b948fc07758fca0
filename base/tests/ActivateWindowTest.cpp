// Window activation against a private Xvfb server.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest uses as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/system/ZAVProcess.h"
#include "base/tests/support/OutsideTools.h"

namespace {

// Starts a bare Xvfb for the test and points DISPLAY at it. No window manager runs there, so these
// tests take the path through the root's children, and focus comes from the direct Xlib calls.
class XServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ZAV_NEED_TOOLS("Xvfb");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      close(fds[0]);
      // Xvfb picks a free display number itself and writes it, with a newline, to this descriptor.
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // With the parent's write end closed, a server that dies early ends the read loop below
    // instead of hanging it.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) oldDisplay_ = old;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }

  // Also runs after a failed SetUp, so the display and the process are checked before they are
  // released.
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (oldDisplay_.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
    }
  }

  // XSync makes sure the server knows the window and its title before another connection searches
  // for it.
  Window MakeWindow(const char* title, bool map) {
    const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 50, 50, 0, 0, 0);
    XStoreName(display_, w, title);
    if (map) XMapWindow(display_, w);
    XSync(display_, False);
    return w;
  }

  Window Focus() {
    Window w = None;
    int revert = 0;
    XGetInputFocus(display_, &w, &revert);
    return w;
  }

  pid_t pid_ = -1;
  Display* display_ = nullptr;
  std::string oldDisplay_;
};

}  // namespace

// "Panel of Devices" is created first and contains the word, but not at its end, so "*panel" must
// pass over it and pick the second window.
TEST_F(XServer, SuffixAndExactTitles) {
  const Window begins = MakeWindow("Panel of Devices", true);
  const Window panel = MakeWindow("Zav Device PANEL", true);
  const Window other = MakeWindow("Other", true);
  EXPECT_TRUE(ZAVProcess::ActivateWindow("*panel"));
  EXPECT_EQ(Focus(), panel);
  EXPECT_TRUE(ZAVProcess::ActivateWindow("Other"));
  EXPECT_EQ(Focus(), other);
  EXPECT_TRUE(ZAVProcess::ActivateWindow("Panel of Devices"));
  EXPECT_EQ(Focus(), begins);
  EXPECT_FALSE(ZAVProcess::ActivateWindow("other"));  // exact titles keep their case
  EXPECT_FALSE(ZAVProcess::ActivateWindow("*nothing like it"));
  EXPECT_FALSE(ZAVProcess::ActivateWindow(nullptr));
}

// With no window manager to iconify the window, the test leaves it unmapped and writes WM_STATE
// itself.
TEST_F(XServer, MinimisedWindowIsRestored) {
  const Window w = MakeWindow("Iconic Panel", false);
  const Atom wmState = XInternAtom(display_, "WM_STATE", False);
  // Format 32 data is passed to Xlib as longs, even where a long has 64 bits.
  long state[2] = {IconicState, None};
  XChangeProperty(display_, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
  XSync(display_, False);
  EXPECT_TRUE(ZAVProcess::ActivateWindow("*iconic panel"));
  XWindowAttributes a{};
  XGetWindowAttributes(display_, w, &a);
  EXPECT_EQ(a.map_state, IsViewable);
}

// Needs no server. DISPLAY is put back afterwards for the tests that follow.
TEST(ZAVProcessNoDisplay, AnswersFalse) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old != nullptr ? old : "";
  unsetenv("DISPLAY");
  EXPECT_FALSE(ZAVProcess::ActivateWindow("*panel"));
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}
