#include "simboard/ZAVSimUartBridge.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "simboard/ZAVSimBoard.h"

ZAVSimUartBridge::ZAVSimUartBridge() = default;
ZAVSimUartBridge::~ZAVSimUartBridge() { Stop(); }

bool ZAVSimUartBridge::Start(uint32_t boardId, std::string* error) {
  Stop();
  m_board = ZAVSimBoard::Attach(boardId, error);
  if (!m_board) return false;
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof(name)) != 0) {
    if (error) *error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    m_board.reset();
    return false;
  }
  // Raw bytes both ways: no echo, no line editing, no character translation.
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  m_master = fd;
  m_slave = name;
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
  return true;
}

void ZAVSimUartBridge::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_master >= 0) close(m_master);
  m_master = -1;
  m_slave.clear();
  m_board.reset();
}

void ZAVSimUartBridge::Run() {
  uint8_t buffer[512];
  while (!m_stop && !m_board->IsRemoved()) {
    // Terminal to board.
    pollfd p{m_master, POLLIN, 0};
    int ready = poll(&p, 1, 1);
    if (ready > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(m_master, buffer, sizeof(buffer));
      if (n > 0) m_board->UartReceive(buffer, static_cast<size_t>(n));
    } else if (ready > 0) {
      usleep(1000);  // no terminal open on the other side yet (hang-up): wait for one
    }
    // Board to terminal; bytes the terminal cannot take now wait their turn.
    size_t n = m_board->UartPeekTransmit(buffer, sizeof(buffer));
    if (n == 0) continue;
    ssize_t w = write(m_master, buffer, n);
    if (w > 0) m_board->UartConsumeTransmit(static_cast<size_t>(w));
  }
}
