// Serial ports over termios with time-outs emulated by poll. A line is set
// up once per distinct setting: pseudo-terminals keep no parity, and the C
// library refuses a repeated set-up that changes nothing the device keeps,
// so a pty would fail a second identical set-up. Every failure is logged
// with its reason.
#include "deckcontrol/kqOSSerial.h"

#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

struct SerialPort {
    int fd = -1;
    int32_t number = 0;
    bool pty = false;          // a pseudo-terminal: no parity on the line
    bool haveLine = false;     // `line` holds the set-up last applied
    kqSerialLine line = {0, 0, 0, 0};
    uint32_t readInterval = 0;
    uint32_t readTotalConstant = 0;
    uint32_t readTotalMultiplier = 0;
    uint32_t writeTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0;
};

const uint32_t kMax = 0xFFFFFFFFu;

SerialPort* port(kqHandle h)
{
    return h == 0 || h == KQ_INVALID_HANDLE ? nullptr : reinterpret_cast<SerialPort*>(h);
}

int64_t nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct BaudEntry {
    int32_t rate;
    speed_t code;
};

const BaudEntry kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000},
};

bool speedOf(int32_t rate, speed_t* code)
{
    for (const BaudEntry& b : kBauds)
        if (b.rate == rate) {
            *code = b.code;
            return true;
        }
    return false;
}

int32_t rateOf(speed_t code)
{
    for (const BaudEntry& b : kBauds)
        if (b.code == code)
            return b.rate;
    return 0;
}

} // namespace

// Raw line with the given parity and stop bits; no flow control of any
// kind, no character translation, no echo.
bool kqOSSerialLineToTermios(termios* t, int32_t baudRate, int32_t dataBits, int32_t parity, int32_t stopBits)
{
    speed_t code;
    if (!t || !speedOf(baudRate, &code))
        return false;
    cfmakeraw(t);
    t->c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR | PARMRK | ICRNL | INLCR | IGNCR);
    t->c_oflag &= ~OPOST;
    t->c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t->c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t->c_cflag |= CLOCAL | CREAD;
    switch (dataBits) {
    case 5: t->c_cflag |= CS5; break;
    case 6: t->c_cflag |= CS6; break;
    case 7: t->c_cflag |= CS7; break;
    default: t->c_cflag |= CS8; break;
    }
    if (parity == 2)
        t->c_cflag |= PARENB;
    else if (parity != 0)
        t->c_cflag |= PARENB | PARODD;
    if (stopBits == 2)
        t->c_cflag |= CSTOPB;
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
    cfsetispeed(t, code);
    cfsetospeed(t, code);
    return true;
}

namespace {

// Applies a line setting; on failure errno holds the reason (EINVAL for a
// rate the system lacks).
bool applyLine(int fd, int32_t baudRate, int32_t dataBits, int32_t parity, int32_t stopBits)
{
    termios t;
    if (tcgetattr(fd, &t) != 0)
        return false;
    if (!kqOSSerialLineToTermios(&t, baudRate, dataBits, parity, stopBits)) {
        errno = EINVAL;
        return false;
    }
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Unix98 pseudo-terminal devices have majors 136 to 143.
bool isPty(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

// The setting as the device is asked for it: parity 0 none, 2 even, else
// odd; stop bits 2 or 1; data bits 5 to 8 (else 8).
kqSerialLine normalLine(int32_t baudRate, int32_t dataBits, int32_t parity, int32_t stopBits)
{
    kqSerialLine l;
    l.baudRate = baudRate;
    l.dataBits = dataBits >= 5 && dataBits <= 7 ? dataBits : 8;
    l.parity = parity == 0 ? 0 : parity == 2 ? 2 : 1;
    l.stopBits = stopBits == 2 ? 2 : 1;
    return l;
}

bool sameLine(const kqSerialLine& a, const kqSerialLine& b)
{
    return a.baudRate == b.baudRate && a.dataBits == b.dataBits && a.parity == b.parity && a.stopBits == b.stopBits;
}

// Sets the line once per distinct setting; a pseudo-terminal that refuses
// the parity gets the setting without it (logged). False with errno set.
bool setLine(SerialPort* p, const kqSerialLine& want)
{
    if (p->haveLine && sameLine(p->line, want))
        return true;
    if (!applyLine(p->fd, want.baudRate, want.dataBits, want.parity, want.stopBits)) {
        int error = errno;
        if (!p->pty || want.parity == 0 || !applyLine(p->fd, want.baudRate, want.dataBits, 0, want.stopBits)) {
            errno = error;
            return false;
        }
        kqLog("kqOSSerialSetup(COM%d): a pseudo-terminal carries no parity, line set without it ",
              static_cast<int>(p->number));
    }
    p->line = want;
    p->haveLine = true;
    return true;
}

void openFailed(int32_t portNumber, const char* path, const char* reason)
{
    kqLog("kqOSSerialOpen(COM%d,%s)-FAIL: %s ", static_cast<int>(portNumber), path ? path : "", reason);
}

} // namespace

int32_t kqOSSerialPortPath(int32_t portNumber, char* buffer)
{
    if (!buffer || portNumber < 1)
        return -1;
    char name[16];
    std::snprintf(name, sizeof name, "COM%d", portNumber);
    char path[KQ_MAX_PATH] = {0};
    int32_t length = 0;
    if (kqConfigString(-1, "HBW\\Ports", name, path, &length, 0) != 0 || !path[0]) {
        std::snprintf(path, sizeof path, "/dev/ttyS%d", portNumber - 1);
        kqConfigString(-1, "HBW\\Ports", name, path, &length, 1);
    }
    std::snprintf(buffer, KQ_MAX_PATH, "%s", path);
    return 0;
}

bool kqOSSerialPortPresent(int32_t portNumber)
{
    char path[KQ_MAX_PATH];
    if (kqOSSerialPortPath(portNumber, path) != 0)
        return false;
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

kqHandle kqOSSerialOpen(int32_t portNumber)
{
    char path[KQ_MAX_PATH];
    if (portNumber < 1 || kqOSSerialPortPath(portNumber, path) != 0) {
        openFailed(portNumber, nullptr, "no such port number");
        return 0;
    }
    int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openFailed(portNumber, path, std::strerror(errno));
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) {
        openFailed(portNumber, path, "not a terminal device");
        ::close(fd);
        return 0;
    }
    // Ports 1 to 4 are opened without sharing.
    if (portNumber <= 4 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        openFailed(portNumber, path, errno == EWOULDBLOCK ? "in use by another open" : std::strerror(errno));
        ::close(fd);
        return 0;
    }
    auto* p = new SerialPort;
    p->fd = fd;
    p->number = portNumber;
    p->pty = isPty(fd);
    // The 9-pin line setting: 38400 baud, 8 data bits, odd parity, 1 stop
    // bit. A failure here is only logged: the caller's own set-up follows.
    if (!setLine(p, normalLine(38400, 8, 1, 1)))
        kqLog("kqOSSerialOpen(COM%d,%s): default line not set: %s ", static_cast<int>(portNumber), path,
              std::strerror(errno));
    tcflush(fd, TCIFLUSH);
    p->readInterval = 11;
    p->readTotalMultiplier = 11;
    p->readTotalConstant = 250;
    p->writeTotalMultiplier = 1;
    p->writeTotalConstant = 2;
    // Raise DTR and RTS; devices without modem lines (pseudo-terminals) refuse.
    int bits = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &bits);
    return reinterpret_cast<kqHandle>(p);
}

int32_t kqOSSerialSetup(kqHandle handle, int32_t baudRate, int32_t dataBits, int32_t parity, int32_t stopBits)
{
    SerialPort* p = port(handle);
    if (!p)
        return -1;
    termios t;
    if (tcgetattr(p->fd, &t) != 0 || !setLine(p, normalLine(baudRate, dataBits, parity, stopBits))) {
        kqLog("kqOSSerialSetup(COM%d,%d,%d,%d,%d)-FAIL: %s ", static_cast<int>(p->number), static_cast<int>(baudRate),
              static_cast<int>(dataBits), static_cast<int>(parity), static_cast<int>(stopBits), std::strerror(errno));
        return -1;
    }
    return 0;
}

int32_t kqOSSerialGetLine(kqHandle handle, kqSerialLine* line)
{
    SerialPort* p = port(handle);
    termios t;
    if (!p || !line || tcgetattr(p->fd, &t) != 0)
        return -1;
    line->baudRate = rateOf(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5: line->dataBits = 5; break;
    case CS6: line->dataBits = 6; break;
    case CS7: line->dataBits = 7; break;
    default: line->dataBits = 8; break;
    }
    line->parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 1 : 2) : 0;
    line->stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return 0;
}

int32_t kqOSSerialTimeouts(kqHandle handle, uint32_t readInterval, uint32_t readTotalConstant,
                           uint32_t readTotalMultiplier, uint32_t writeTotalConstant, uint32_t writeTotalMultiplier)
{
    SerialPort* p = port(handle);
    if (!p)
        return 0;
    p->readInterval = readInterval;
    p->readTotalConstant = readTotalConstant;
    p->readTotalMultiplier = readTotalMultiplier;
    p->writeTotalConstant = writeTotalConstant;
    p->writeTotalMultiplier = writeTotalMultiplier;
    return 0;
}

int32_t kqOSSerialPurge(kqHandle handle, int32_t /*receive*/, int32_t /*transmit*/)
{
    // Only the receive side is ever purged, whatever the flags say.
    SerialPort* p = port(handle);
    if (p)
        tcflush(p->fd, TCIFLUSH);
    return 0;
}

int32_t kqOSSerialRead(kqHandle handle, void* buffer, uint32_t count, uint32_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    SerialPort* p = port(handle);
    if (!p || (!buffer && count))
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t got = 0;
    // Time-out model: a total limit (multiplier per byte plus constant, from
    // the start) and an interval limit between two received bytes (from the
    // first byte on). Interval "all bits set" with no totals returns at once;
    // with multiplier also "all bits set" it waits up to the constant for the
    // first byte and returns with it.
    bool immediate = p->readInterval == kMax && p->readTotalMultiplier == 0 && p->readTotalConstant == 0;
    bool firstByte = p->readInterval == kMax && p->readTotalMultiplier == kMax && p->readTotalConstant != 0 &&
                     p->readTotalConstant != kMax;
    int64_t total = -1;
    if (firstByte)
        total = p->readTotalConstant;
    else if (p->readTotalMultiplier || p->readTotalConstant)
        total = static_cast<int64_t>(p->readTotalMultiplier) * count + p->readTotalConstant;
    int64_t start = nowMs();
    int64_t lastByte = start;
    while (got < count) {
        ssize_t n = ::read(p->fd, out + got, count - got);
        if (n > 0) {
            got += static_cast<uint32_t>(n);
            lastByte = nowMs();
            if (firstByte)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (bytesRead)
                *bytesRead = got;
            return 0;
        }
        if (immediate)
            break;
        int64_t now = nowMs();
        int64_t wait = -1;
        if (total >= 0)
            wait = start + total - now;
        if (got > 0 && p->readInterval != 0 && p->readInterval != kMax) {
            int64_t w = lastByte + p->readInterval - now;
            wait = wait < 0 ? w : (w < wait ? w : wait);
            if (total < 0 && w < 0)
                wait = 0;
        }
        if (total >= 0 || (got > 0 && p->readInterval != 0 && p->readInterval != kMax)) {
            if (wait <= 0)
                break;
        }
        pollfd pf{p->fd, POLLIN, 0};
        int r = ::poll(&pf, 1, wait < 0 ? -1 : static_cast<int>(wait));
        if (r < 0 && errno != EINTR) {
            if (bytesRead)
                *bytesRead = got;
            return 0;
        }
        if (r > 0 && (pf.revents & (POLLERR | POLLNVAL))) {
            if (bytesRead)
                *bytesRead = got;
            return 0;
        }
        if (r > 0 && (pf.revents & POLLHUP) && !(pf.revents & POLLIN)) {
            if (bytesRead)
                *bytesRead = got;
            return 0;
        }
    }
    if (bytesRead)
        *bytesRead = got;
    return 1;
}

int32_t kqOSSerialWrite(kqHandle handle, const void* buffer, uint32_t count, uint32_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    SerialPort* p = port(handle);
    if (!p || (!buffer && count))
        return 0;
    auto* in = static_cast<const unsigned char*>(buffer);
    uint32_t done = 0;
    int64_t total = -1;
    if (p->writeTotalMultiplier || p->writeTotalConstant)
        total = static_cast<int64_t>(p->writeTotalMultiplier) * count + p->writeTotalConstant;
    int64_t start = nowMs();
    while (done < count) {
        ssize_t n = ::write(p->fd, in + done, count - done);
        if (n > 0) {
            done += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (bytesWritten)
                *bytesWritten = done;
            return 0;
        }
        int64_t wait = total >= 0 ? start + total - nowMs() : -1;
        if (total >= 0 && wait <= 0)
            break;
        pollfd pf{p->fd, POLLOUT, 0};
        int r = ::poll(&pf, 1, wait < 0 ? -1 : static_cast<int>(wait));
        if (r < 0 && errno != EINTR)
            break;
        if (r > 0 && (pf.revents & (POLLERR | POLLNVAL | POLLHUP))) {
            if (bytesWritten)
                *bytesWritten = done;
            return 0;
        }
    }
    if (bytesWritten)
        *bytesWritten = done;
    return 1;
}

int32_t kqOSSerialClose(kqHandle handle)
{
    SerialPort* p = port(handle);
    if (!p)
        return 0;
    ::close(p->fd);
    delete p;
    return 0;
}
