#!/usr/bin/env python3
"""A crowd of scripting-server clients that reconnect the moment they are cut.

usage: tls_crowd.py PORT COUNT SECONDS tls|plain SOURCES [talking|silent]

Holds COUNT connections to 127.0.0.1:PORT, spread over the comma-separated
source addresses (127.0.0.1,127.0.0.2 ...). A talking client (the default)
does a full handshake (TLS: a new session every time, never resumed, as a
crowd of new clients would), sends the start of a request and one more
header line a second, never the end; a silent one connects and sends
nothing at all, not even its TLS hello. A connection the server closes is
opened again at once. All
sockets are non-blocking, so the handshakes of the whole crowd are in
flight together. Runs until SIGTERM, until its parent is gone, or for
SECONDS at most, then prints "opened N handshakes N closed N".
"""
import os
import selectors
import signal
import socket
import ssl
import sys
import time
import resource

port, count, seconds, mode = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
sources = sys.argv[5].split(",")
silent = len(sys.argv) > 6 and sys.argv[6] == "silent"
tls = mode == "tls"
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if soft < count + 64:
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, count + 64), hard))
context = None
if tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
head = b"GET /app/size HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port
watch = selectors.DefaultSelector()
stopping = False
opened = handshakes = closed = 0


def stop(signum, frame):
    global stopping
    stopping = True


signal.signal(signal.SIGTERM, stop)


class Client:
    def __init__(self, source):
        self.source = source
        self.sock = None
        self.state = None

    def open(self):
        global opened
        raw = socket.socket()
        raw.setblocking(False)
        try:
            raw.bind((self.source, 0))
            raw.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        except OSError:
            raw.close()
            return
        if tls and not silent:
            try:
                raw = context.wrap_socket(raw, do_handshake_on_connect=False)
            except OSError:
                # Refused or reset before it was wrapped: opened again later.
                raw.close()
                return
        opened += 1
        self.sock = raw
        self.state = "connecting"
        watch.register(self.sock, selectors.EVENT_WRITE, self)

    def close(self):
        global closed
        if self.sock is None:
            return
        try:
            watch.unregister(self.sock)
        except (KeyError, ValueError):
            pass
        self.sock.close()
        self.sock = None
        closed += 1

    def want(self, events):
        watch.modify(self.sock, events, self)

    def step(self):
        global handshakes
        try:
            if self.state == "connecting":
                if self.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                    raise OSError("refused")
                if silent:
                    self.state = "silent"
                    self.want(selectors.EVENT_READ)
                    return
                self.state = "handshaking" if tls else "sending"
            if self.state == "handshaking":
                self.sock.do_handshake()
                handshakes += 1
                self.state = "sending"
            if self.state == "sending":
                self.sock.send(head)
                self.state = "holding"
                self.want(selectors.EVENT_READ)
                return
            if self.state in ("holding", "silent"):
                if not self.sock.recv(4096):
                    raise OSError("closed")
                raise OSError("answered")
        except ssl.SSLWantReadError:
            self.want(selectors.EVENT_READ)
        except ssl.SSLWantWriteError:
            self.want(selectors.EVENT_WRITE)
        except (BlockingIOError, InterruptedError):
            pass
        except (OSError, ssl.SSLError, ValueError):
            # Cut (or answered): at once a new one in its place.
            self.close()
            self.open()


clients = [Client(sources[i % len(sources)]) for i in range(count)]
for c in clients:
    c.open()
start = time.monotonic()
parent = os.getppid()
last_tick = start
while not stopping and os.getppid() == parent and time.monotonic() - start < seconds:
    for key, _ in watch.select(timeout=0.2):
        key.data.step()
    for c in clients:
        if c.sock is None:
            c.open()
    now = time.monotonic()
    if now - last_tick >= 1.0:
        last_tick = now
        # One more header line a second from those holding.
        for c in clients:
            if c.sock is not None and c.state == "holding":
                try:
                    c.sock.send(b"X-Slow: 1\r\n")
                except (OSError, ssl.SSLError):
                    c.close()
                    c.open()
print("opened %d handshakes %d closed %d" % (opened, handshakes, closed), flush=True)
