// Start-up of the three programs beside an empty Qt window, under an Xvfb
// server of the benchmark's own: the time from starting the process to the
// first paint of its main window (the first window of the process, its
// splash screen aside, that X shows with anything drawn in it); for
// ingestdesk also to the first paint of its splash screen. Every row
// starts its program once untimed first (the files it reads are then in the
// page cache, as on a desktop); all starts share one home folder, so each
// finds the settings the one before left, as a user's does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// An Xvfb server with a black root (so that a window shows when its program
// draws into it), started on the first use and stopped at exit.
class Xvfb {
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                   "-br", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n > 0) {
            m_name = ":" + std::string(buf, strcspn(buf, "\n"));
            m_display = XOpenDisplay(m_name.c_str());
            // A window may go away between listing it and reading it.
            XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        }
    }
    ~Xvfb()
    {
        if (m_display)
            XCloseDisplay(m_display);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Display* display() const { return m_display; }
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
    Display* m_display = nullptr;
};

Xvfb& server()
{
    static Xvfb x;
    return x;
}

// The home folder every start shares.
const std::string& home()
{
    static const std::string h = [] {
        char tmpl[] = "/tmp/zav-bench-startup-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return h;
}

long cardinalProperty(Display* d, Window w, Atom property)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && format == 32)
        value = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return value;
}

// A shown, drawn window of process pid (not a splash screen unless
// splashCounts).
bool painted(Display* d, pid_t pid, bool splashCounts)
{
    static const Atom wmPid = XInternAtom(d, "_NET_WM_PID", False);
    static const Atom wmType = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    static const Atom splash = XInternAtom(d, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        const Window w = children[i];
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || cardinalProperty(d, w, wmPid) != pid ||
            (!splashCounts && static_cast<Atom>(cardinalProperty(d, w, wmType)) == splash))
            continue;
        XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image)
            continue;
        for (int y = 0; y < a.height && !found; y += 2)
            for (int x = 0; x < a.width && !found; x += 2)
                found = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
        XDestroyImage(image);
    }
    if (children)
        XFree(children);
    return found;
}

// Seconds from starting `program` to the first paint of its main window
// (or of any window, its splash screen included, with splashCounts), or -1
// when it shows none within a minute.
double firstPaint(const std::vector<std::string>& program, bool splashCounts)
{
    Display* d = server().display();
    if (!d)
        return -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", server().name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("HOME", home().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home() + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home() + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home() + "/.cache").c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : program)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    double seconds = -1;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (painted(d, pid, splashCounts)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return seconds;
}

void FirstPaint(benchmark::State& st, std::vector<std::string> program, bool splashCounts)
{
    if (firstPaint(program, splashCounts) < 0) {
        st.SkipWithError("no window shown (is Xvfb installed and the program built?)");
        return;
    }
    for (auto _ : st) {
        const double s = firstPaint(program, splashCounts);
        if (s < 0) {
            st.SkipWithError("no window shown");
            break;
        }
        st.SetIterationTime(s);
    }
}

#define STARTS ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6)

BENCHMARK_CAPTURE(FirstPaint, EmptyQtWindow, std::vector<std::string>{ZAV_EMPTY_WINDOW}, false) STARTS;
// ingestdesk shows its splash screen first, then its main window.
BENCHMARK_CAPTURE(FirstPaint, ingestdesk_splash, std::vector<std::string>{ZAV_INGESTDESK}, true) STARTS;
BENCHMARK_CAPTURE(FirstPaint, ingestdesk_main_window, std::vector<std::string>{ZAV_INGESTDESK}, false) STARTS;
BENCHMARK_CAPTURE(FirstPaint, devicepanel, std::vector<std::string>{ZAV_DEVICEPANEL}, false) STARTS;
BENCHMARK_CAPTURE(FirstPaint, benchtool, std::vector<std::string>{ZAV_BENCHTOOL}, false) STARTS;

} // namespace
