// The threads that run the scripting server's TLS handshake steps: a few,
// shared by every server of the process, started with the first TLS
// connection and kept (a server that stops and starts again makes none).
// Steps run in the order they came. At the program's exit the steps not
// begun are dropped and those under way finished, before OpenSSL frees its
// state.
#pragma once

#include <functional>

class ScriptTlsWorkers {
public:
    static void run(std::function<void()> step);
    // How many steps may run at once.
    static int threads();
};
