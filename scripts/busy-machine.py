#!/usr/bin/python3
"""Makes this machine busy the way a shared ingest or build machine is, for a
bounded time: a CPU hog on every core, and processes that keep opening and
closing loopback connections (their local ports come from the kernel's
ephemeral range, as every outgoing connection's do) and listening sockets
(on ports the kernel picks and on ports picked at random from that range).
A test that chooses a port and uses it later, or that waits a fixed time
for a busy program, fails under it; the test command must pass under it.

    scripts/busy-machine.py --seconds 3600 &   # then run the tests
    scripts/busy-machine.py --seconds 1800 -- bash scripts/test.sh

With a command after "--" it runs the command under the load, stops the
load when the command ends and exits with the command's status (124 when
the time ran out first). It stops itself after --seconds and on SIGINT,
SIGTERM or SIGHUP, and takes its helper processes with it; each helper also
stops on its own when the time is up or its parent is gone. Every 30 s it
prints what the churn did."""

import argparse
import errno
import os
import random
import resource
import signal
import socket
import subprocess
import sys
import time


def parse():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--seconds", type=float, default=3600, help="stop after this long (default 3600)")
    p.add_argument("--hogs", type=int, default=os.cpu_count() or 1, help="CPU hog processes (default: one per core)")
    p.add_argument("--churners", type=int, default=2, help="loopback churn processes (default 2)")
    p.add_argument("--held", type=int, default=1500,
                   help="connections each churner keeps open at once (default 1500)")
    p.add_argument("--rate", type=int, default=1000,
                   help="new connections a second of each churner (default 1000)")
    p.add_argument("--quiet", action="store_true", help="no progress lines")
    p.add_argument("command", nargs=argparse.REMAINDER, help="-- command to run under the load")
    a = p.parse_args()
    if a.command and a.command[0] == "--":
        a.command = a.command[1:]
    if a.seconds <= 0:
        p.error("--seconds must be above 0")
    return a


def ephemeral_range():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low, high = (int(x) for x in f.read().split())
            return low, high
    except (OSError, ValueError):
        return 32768, 60999


def orphaned(parent):
    return os.getppid() != parent


def hog(deadline, parent):
    x = 0
    while True:
        for _ in range(200000):
            x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        if time.monotonic() >= deadline or orphaned(parent):
            os._exit(0)


def churn(deadline, parent, held, rate, seed, report_every, quiet):
    """Connections to its own listeners, held a while and closed (by either
    side first), and listeners that come and go on kernel-picked and random
    ports of the ephemeral range."""
    rng = random.Random(seed)
    low, high = ephemeral_range()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4096)
    listener.setblocking(False)
    target = listener.getsockname()
    pairs = []      # (client, server side) held open
    listeners = []  # (socket, close at)
    counts = {"connects": 0, "listens": 0, "taken": 0, "failed": 0}
    next_report = time.monotonic() + report_every
    last = time.monotonic()
    while True:
        now = time.monotonic()
        if now >= deadline or orphaned(parent):
            os._exit(0)
        batch = min(500, max(1, int(rate * (now - last))))
        last = now
        for _ in range(batch):
            c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                c.connect(target)
                counts["connects"] += 1
            except OSError:
                counts["failed"] += 1
                c.close()
                continue
            try:
                s, _ = listener.accept()
            except BlockingIOError:
                s = None
            pairs.append((c, s))
        while len(pairs) > held:
            c, s = pairs.pop(rng.randrange(len(pairs)))
            first, second = (c, s) if rng.random() < 0.5 else (s, c)
            for sock in (first, second):
                if sock is not None:
                    sock.close()
        # Listening sockets on ports others might have chosen a moment ago.
        for _ in range(20):
            l = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            port = 0 if rng.random() < 0.5 else rng.randint(low, high)
            try:
                l.bind(("127.0.0.1", port))
                l.listen(8)
                counts["listens"] += 1
                if port:
                    counts["taken"] += 1
                listeners.append((l, now + rng.uniform(0.01, 0.5)))
            except OSError as e:
                l.close()
                if e.errno not in (errno.EADDRINUSE, errno.EADDRNOTAVAIL):
                    counts["failed"] += 1
        keep = []
        for l, until in listeners:
            if until <= now:
                l.close()
            else:
                keep.append((l, until))
        listeners = keep
        # Drain connections the listener has queued but not yet handed over.
        while True:
            try:
                s, _ = listener.accept()
                s.close()
            except (BlockingIOError, OSError):
                break
        if not quiet and now >= next_report:
            next_report = now + report_every
            print("busy-machine: churner %d: %d connects, %d listens (%d on chosen ports), %d open, %d failed"
                  % (os.getpid(), counts["connects"], counts["listens"], counts["taken"], len(pairs),
                     counts["failed"]), file=sys.stderr, flush=True)
        time.sleep(0.002)


def signal_group(command, signum):
    try:
        os.killpg(command.pid, signum)
    except (ProcessLookupError, PermissionError):
        pass


def main():
    a = parse()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = min(hard, max(soft, 4 * a.held + 1024))
    resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
    held = max(1, min(a.held, (want - 512) // 2))
    deadline = time.monotonic() + a.seconds
    parent = os.getpid()
    children = []
    for i in range(a.hogs + a.churners):
        pid = os.fork()
        if pid == 0:
            for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                signal.signal(s, signal.SIG_DFL)
            try:
                if i < a.hogs:
                    hog(deadline, parent)
                else:
                    churn(deadline, parent, held, a.rate, 1000 + i, 30, a.quiet)
            finally:
                os._exit(0)
        children.append(pid)

    stopping = []

    def stop(signum, _frame):
        stopping.append(signum)

    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, stop)
    if not a.quiet:
        print("busy-machine: %d hogs, %d churners (%d connections a second, %d held open each), for %.0f s"
              % (a.hogs, a.churners, a.rate, held, a.seconds), file=sys.stderr, flush=True)
    command = None
    if a.command:
        # Its own process group, so that a stop reaches everything it started
        # (a build's compilers, a test runner's tests), not only its first process.
        command = subprocess.Popen(a.command, start_new_session=True)
    status = 0
    try:
        while not stopping and time.monotonic() < deadline:
            if command is not None and command.poll() is not None:
                status = command.returncode
                break
            time.sleep(0.2)
        else:
            if command is not None:
                if stopping:
                    signal_group(command, stopping[0])
                else:
                    print("busy-machine: time is up; stopping the command", file=sys.stderr, flush=True)
                    signal_group(command, signal.SIGTERM)
                    status = 124
                try:
                    command.wait(30)
                except subprocess.TimeoutExpired:
                    signal_group(command, signal.SIGKILL)
                    command.wait()
                # What the command left behind in its group goes too.
                signal_group(command, signal.SIGKILL)
                if stopping:
                    status = command.returncode
    finally:
        for pid in children:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for pid in children:
            try:
                os.waitpid(pid, 0)
            except ChildProcessError:
                pass
    if not a.quiet:
        print("busy-machine: stopped", file=sys.stderr, flush=True)
    if stopping and command is None:
        return 128 + stopping[0]
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
