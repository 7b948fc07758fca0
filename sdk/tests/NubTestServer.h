// A small device server ("nub") for the remote-client tests: it listens on
// 127.0.0.1 only (a port the kernel picks, handed to the client through
// ZAV_NUB_PORT), answers the remote-device protocol from a simulated board,
// and can misbehave on request (close the connection, answer garbage, short
// or oversized replies, another name, a bad handle, protocol version 1,
// silence, every reply sent twice, every reply followed by a copy of it a
// few milliseconds later, a stale copy of the previous reply before every
// reply, or replies mangled at random from a seed: bytes flipped, lengths
// and types changed, cut short, repeated or followed by stray bytes). Every
// loop is bounded; the server stops with the test.
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sdk/src/CVRDWinDriverInterface.h"
#include "sdk/src/VRDNubClient.h"

namespace sdktest {

class NubTestServer {
public:
    enum Mode { kNormal, kCloseAfter, kGarbageAfter, kShortAfter, kOversizedAfter, kWrongNameAfter, kBadHandleAfter,
                kSilentAfter, kLateOnceAfter, kTwiceAfter, kMangleAfter, kCopyLateAfter, kStaleBeforeAfter };
    // How long after a reply its copy follows (kCopyLateAfter).
    static constexpr int kCopyLateUs = 3000;

    explicit NubTestServer(Mode mode = kNormal, int after = 0, uint32_t version = 3)
        : m_mode(mode), m_after(after), m_version(version) {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(m_listen, 4) != 0) return;
        socklen_t len = sizeof(a);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        setenv("ZAV_NUB_PORT", std::to_string(m_port).c_str(), 1);
        m_thread = std::thread([this] { Serve(); });
    }
    ~NubTestServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) close(m_listen);
        unsetenv("ZAV_NUB_PORT");
    }
    bool Ok() const { return m_port != 0; }
    int Connections() const { return m_connections; }
    int OpenRequests() const { return m_opens; }
    uint32_t LastHeaderType() const { return m_lastHeaderType; }
    std::string LastName() {
        std::lock_guard<std::mutex> g(m_nameMutex);
        return m_lastName;
    }

private:
    static uint32_t Get32(const uint8_t* p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    static void Put32(std::vector<uint8_t>& b, size_t word, uint32_t v) {
        if (b.size() < word * 4 + 4) b.resize(word * 4 + 4, 0);
        b[word * 4] = uint8_t(v >> 24);
        b[word * 4 + 1] = uint8_t(v >> 16);
        b[word * 4 + 2] = uint8_t(v >> 8);
        b[word * 4 + 3] = uint8_t(v);
    }
    bool ReadAll(int fd, uint8_t* p, size_t n) {
        size_t got = 0;
        for (int idle = 0; got < n && !m_stop && idle < 1000; ++idle) {
            pollfd pf{fd, POLLIN, 0};
            if (poll(&pf, 1, 10) <= 0) continue;
            ssize_t r = recv(fd, p + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
            idle = 0;
        }
        return got == n;
    }
    void SendRaw(int fd, const std::vector<uint8_t>& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }
    void Reply(int fd, uint32_t type, const std::vector<uint8_t>& body, uint32_t version) {
        std::string name = VRDNubPacketName(version, type);
        std::vector<uint8_t> p(64 + name.size() + 1 + body.size(), 0);
        uint32_t length = uint32_t(name.size() + 1 + body.size());
        uint32_t w[3] = {htonl(version), htonl(VRDNubHeaderType(version, type)), htonl(length)};
        std::memcpy(p.data(), w, 12);
        std::memcpy(p.data() + 64, name.c_str(), name.size() + 1);
        std::memcpy(p.data() + 64 + name.size() + 1, body.data(), body.size());
        const std::vector<uint8_t> reply = p;
        // A reply sent twice goes out in one piece, so both copies are there
        // together when the client takes the first.
        if (m_twice) p.insert(p.end(), p.begin(), p.end());
        // The previous reply again, just before this one (in one piece).
        if (m_staleBefore && !m_previous.empty()) p.insert(p.begin(), m_previous.begin(), m_previous.end());
        m_previous = reply;
        if (m_mangle && !Mangle(fd, p)) {
            m_hangUp = true;
            return;
        }
        SendRaw(fd, p);
        // The copy follows a little later, before the next request is read:
        // a client that asks at once finds it ahead of its own answer.
        if (m_copyLate) {
            usleep(kCopyLateUs);
            SendRaw(fd, reply);
        }
    }
    // One of a few mangles, chosen and shaped by the seeded generator; false
    // when the packet was cut short and the connection is to end.
    bool Mangle(int fd, std::vector<uint8_t>& p) {
        const std::vector<uint8_t> earlier = m_earlier;
        if (Next() % 4 == 0) m_earlier = p;   // now and then the reply to copy later
        const uint32_t kind = Next() % 8;
        switch (kind) {
            case 0:   // one bit of the header or the name (a value has no check to fail)
                p[Next() % std::min<size_t>(p.size(), 72)] ^= uint8_t(1u << (Next() % 8));
                break;
            case 1: {   // a shorter length (a longer one only waits out the client's time-out)
                const uint32_t actual = Get32(p.data() + 8);
                uint32_t w = htonl(actual - Next() % (actual + 1));
                std::memcpy(p.data() + 8, &w, 4);
                break;
            }
            case 2: {   // another type
                uint32_t w = htonl(Next() % 30);
                std::memcpy(p.data() + 4, &w, 4);
                break;
            }
            case 3:   // cut short, then hang up
                SendRaw(fd, std::vector<uint8_t>(p.begin(), p.begin() + long(Next() % p.size())));
                return false;
            case 4: p.insert(p.end(), p.begin(), p.end()); break;   // twice
            case 5:   // stray bytes after it
                for (uint32_t n = Next() % 100; n > 0; --n) p.push_back(uint8_t(Next()));
                break;
            case 6:   // a stale copy of an earlier reply before it
                p.insert(p.begin(), earlier.begin(), earlier.end());
                break;
            default: break;   // as it is
        }
        return true;
    }
    uint32_t Next() {
        m_seed = m_seed * 1664525u + 1013904223u;
        return m_seed >> 8;
    }

    void Serve() {
        for (int idle = 0; !m_stop && idle < 3000; ++idle) {  // at most about 30 s without a client
            pollfd pf{m_listen, POLLIN, 0};
            if (poll(&pf, 1, 10) <= 0) continue;
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            ++m_connections;
            Session(fd);
            close(fd);
            idle = 0;
        }
    }

    void Session(int fd) {
        CVRDWinDriverInterface card;
        m_hangUp = false;
        if (m_mode == kMangleAfter)
            m_requests = 0;   // each connection's open and identity requests go through whole
        for (int served = 0; !m_stop && !m_hangUp && served < 10000; ++served) {
            uint8_t header[64];
            if (!ReadAll(fd, header, 64)) return;
            uint32_t type = Get32(header + 4), length = Get32(header + 8);
            if (length > 8192) return;
            std::vector<uint8_t> rest(length);
            if (!ReadAll(fd, rest.data(), rest.size())) return;
            m_lastHeaderType = type;
            size_t nameLen = strnlen(reinterpret_cast<char*>(rest.data()), rest.size());
            std::string name(reinterpret_cast<char*>(rest.data()), nameLen);
            {
                std::lock_guard<std::mutex> g(m_nameMutex);
                m_lastName = name;
            }
            const uint8_t* body = rest.data() + std::min(rest.size(), nameLen + 1);
            size_t bodyBytes = rest.size() - std::min(rest.size(), nameLen + 1);
            auto W = [&](size_t i) { return (i + 1) * 4 <= bodyBytes ? Get32(body + 4 * i) : 0u; };
            // Version-1 headers carry 8 for the Ringflow control request.
            if (m_version == 1 && type == 8 && name == VRDNubPacketName(1, kNubRFCtrlQ)) type = kNubRFCtrlQ;
            bool misbehave = type != kNubOpenQ && m_requests++ >= m_after;
            m_twice = misbehave && m_mode == kTwiceAfter;
            m_mangle = misbehave && m_mode == kMangleAfter;
            m_copyLate = misbehave && m_mode == kCopyLateAfter;
            m_staleBefore = misbehave && m_mode == kStaleBeforeAfter;
            if (misbehave) {
                switch (m_mode) {
                    case kLateOnceAfter:
                        // One reply comes well after the client's time-out,
                        // then the server answers normally again.
                        if (!m_lateSent) {
                            m_lateSent = true;
                            for (int i = 0; i < 300 && !m_stop; ++i) usleep(10000);
                        }
                        break;
                    case kCloseAfter: return;
                    case kGarbageAfter: SendRaw(fd, std::vector<uint8_t>(80, 0x5A)); continue;
                    case kShortAfter: Reply(fd, type + 1, std::vector<uint8_t>(4, 0), m_version); continue;
                    case kOversizedAfter: {
                        std::vector<uint8_t> p(64, 0);
                        uint32_t w[3] = {htonl(m_version), htonl(type + 1), htonl(100000)};
                        std::memcpy(p.data(), w, 12);
                        SendRaw(fd, p);
                        continue;
                    }
                    case kWrongNameAfter: {  // the right reply type under another name
                        std::string other = "Xead1R";
                        std::vector<uint8_t> p(64 + other.size() + 1 + 64, 0);
                        uint32_t w[3] = {htonl(m_version), htonl(type + 1), htonl(uint32_t(other.size() + 1 + 64))};
                        std::memcpy(p.data(), w, 12);
                        std::memcpy(p.data() + 64, other.c_str(), other.size() + 1);
                        SendRaw(fd, p);
                        continue;
                    }
                    case kSilentAfter: continue;
                    default: break;
                }
            }
            uint32_t handle = (misbehave && m_mode == kBadHandleAfter) ? 0xFFFFFFFFu : 1u;
            std::vector<uint8_t> out;
            uint32_t v = 0;
            switch (type) {
                case kNubOpenQ: {
                    ++m_opens;
                    bool ok = card.IsOpen() || card.Open(W(0), false, BOARDTYPE_VRD, nullptr);
                    Put32(out, 0, ok ? 1u : 0xFFFFFFFFu);
                    Put32(out, 2, ok ? 1u : 0xFFFFFFFFu);
                    Reply(fd, kNubOpenR, out, m_version);
                    break;
                }
                case kNubRead1Q: {
                    bool ok = card.ReadRegister(W(1), v, W(3), W(4));
                    Put32(out, 0, handle);
                    Put32(out, 2, v);
                    Put32(out, 5, ok);
                    Reply(fd, kNubRead1R, out, m_version);
                    break;
                }
                case kNubWrite1Q: {
                    bool ok = card.WriteRegister(W(1), W(2), W(3), W(4));
                    Put32(out, 0, handle);
                    Put32(out, 5, ok);
                    Reply(fd, kNubWrite1R, out, m_version);
                    break;
                }
                case kNubReadMQ: {
                    uint32_t n = W(1);
                    if (n > 500) return;
                    Put32(out, 0, handle);
                    Put32(out, 2, 1);
                    Put32(out, 3, 0);
                    for (uint32_t i = 0; i < n; ++i) {
                        uint32_t reg = W(4 + 4 * i), value = 0;
                        if (!card.ReadRegister(reg, value, W(6 + 4 * i), W(7 + 4 * i))) {
                            Put32(out, 2, 0);
                            Put32(out, 3, reg);
                        }
                        Put32(out, 4 + 4 * i, reg);
                        Put32(out, 5 + 4 * i, value);
                        Put32(out, 7 + 4 * i, 0);
                    }
                    out.resize(16 + 16 * size_t(n), 0);
                    Reply(fd, kNubReadMR, out, m_version);
                    break;
                }
                case kNubWaitIntQ: {
                    auto t = static_cast<VRDInterruptEnum>(W(2));
                    VRDEventHandle h = 0;
                    card.ConfigureInterrupt(true, t);
                    card.ConfigureSubscription(true, t, h);
                    bool ok = card.WaitForInterrupt(t, W(3));
                    Put32(out, 0, handle);
                    Put32(out, 1, ok);
                    Reply(fd, kNubWaitIntR, out, m_version);
                    break;
                }
                case kNubRFCtrlQ: {
                    VRDRingflowCommand c{};
                    c.command = W(2);
                    c.circulationCode = W(3);
                    c.options[0] = uint8_t(W(10));
                    bool ok = card.Ringflow(&c);
                    Put32(out, 0, handle);
                    Put32(out, 1, ok);
                    out.resize(72, 0);
                    Reply(fd, kNubRFCtrlR, out, m_version);
                    break;
                }
                case kNubGetRFQ: {
                    uint8_t status[80] = {};
                    VRDRingflowCommand c{};
                    c.command = 4;
                    c.circulationCode = W(3);
                    c.a = status;
                    bool ok = card.Ringflow(&c);
                    Put32(out, 0, handle);
                    Put32(out, 1, ok);
                    uint32_t words[5];
                    std::memcpy(words, status, sizeof(words));
                    for (int i = 0; i < 5; ++i) Put32(out, 3 + i, words[i]);
                    out.resize(104, 0);
                    std::memcpy(out.data() + 32, status + 24, 32);  // the times, as they are
                    for (int i = 0; i < 3; ++i) {
                        uint32_t w;
                        std::memcpy(&w, status + 56 + 4 * i, 4);
                        Put32(out, 16 + i, w);
                    }
                    Put32(out, 19, status[68]);
                    Put32(out, 20, status[69]);
                    Put32(out, 22, status[70]);
                    Reply(fd, kNubGetRFR, out, m_version);
                    break;
                }
                case kNubGetBFIQ: {
                    VRDBitFileInfo info{};
                    bool ok = card.DriverGetBitFileInformation(info, W(2));
                    Put32(out, 0, handle);
                    Put32(out, 1, ok);
                    out.resize(12 + 1028, 0);
                    std::memcpy(out.data() + 12, &info, sizeof(info));
                    for (size_t off : {0, 4, 8, 12, 68, 88}) {
                        uint32_t w;
                        std::memcpy(&w, out.data() + 12 + off, 4);
                        w = htonl(w);
                        std::memcpy(out.data() + 12 + off, &w, 4);
                    }
                    Reply(fd, kNubGetBFIR, out, m_version);
                    break;
                }
                case kNubGetBIQ: {
                    Put32(out, 0, handle);
                    Put32(out, 1, 1);
                    Put32(out, 2, 0x0102);
                    Put32(out, 3, 0x0304);
                    out.resize(16 + 1024, 0);
                    std::memcpy(out.data() + 16, "simulated nub", 14);
                    Reply(fd, kNubGetBIR, out, m_version);
                    break;
                }
                case kNubDLTPQ:
                    Put32(out, 0, handle);
                    Put32(out, 1, W(6) < 10);
                    Reply(fd, kNubDLTPR, out, m_version);
                    break;
                default:
                    return;  // unknown request: hang up
            }
        }
    }

    Mode m_mode;
    bool m_lateSent = false;
    bool m_twice = false;
    bool m_mangle = false;
    bool m_copyLate = false;
    bool m_staleBefore = false;
    std::vector<uint8_t> m_previous;   // the reply sent last
    std::vector<uint8_t> m_earlier;    // a reply the mangler sends again later
    bool m_hangUp = false;
    uint32_t m_seed = 20240611u;
    int m_after;
    uint32_t m_version;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_opens{0};
    std::atomic<uint32_t> m_lastHeaderType{0};
    std::mutex m_nameMutex;
    std::string m_lastName;
    int m_requests = 0;
};

}  // namespace sdktest
