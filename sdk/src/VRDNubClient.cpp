// Client side of the remote-device protocol: one request, one reply, in
// order, over a TCP connection. The stream has no sequence numbers, so a
// reply is taken only where it can answer the request: bytes that arrived
// before the request went out are read off and dropped, a whole reply of
// another kind (or a multi-read of other registers) is passed over, and a
// reply that does not come in time (or comes out of step) ends the
// connection: a late or repeated reply must never answer the next request.
//
// A copy of an earlier reply that comes late (after the next request went
// out) is byte for byte that reply, so the replies to reads are kept for a
// while. Once a connection has shown replies nobody asked for (or a reply
// is followed at once by another), a read whose reply is the same bytes as
// one kept may have been answered by a stale copy, with its own reply still
// to come: it asks the same register again, as a multi-read of a count not
// used lately. That reply names the count and the register, and comes after
// every reply to the first read, so it is told from any copy; its value is
// the answer.
#include "sdk/src/VRDNubClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Types 0-3 (and every type under protocol 1) are named by fixed sentences;
// client and server share this table.
const char* const kSentences[22] = {
    "Is there a video board server here?",
    "A video board server is here.",
    "Please open this video board for me.",
    "The video board is open for you.",
    "Read one register, please.",
    "Here is the register you asked for.",
    "Write one register, please.",
    "The register is written.",
    "Tell me the Ringflow status, please.",
    "Here is the Ringflow status.",
    "Wait for an interrupt, please.",
    "The interrupt wait is over.",
    "Tell me about the bitfile, please.",
    "Here is the bitfile information.",
    "Download this test pattern, please.",
    "The test pattern is downloaded.",
    "Read these registers, please.",
    "Here are the registers you asked for.",
    "Tell me the driver version, please.",
    "Here is the driver version.",
    "Control Ringflow, please.",
    "Ringflow control is done.",
};
const char* const kNames[24] = {nullptr,   nullptr,   nullptr,  nullptr,  "Read1Q",  "Read1R",  "Write1Q", "Write1R",
                                "GetRFQ",  "GetRFR",  "WaitIntQ", "WaitIntR", "GetBFIQ", "GetBFIR", "DLTPQ",   "DLTPR",
                                "ReadMQ",  "ReadMR",  "GetDVQ",   "GetDVR",   "RFCtrlQ", "RFCtrlR", "GetBIQ",  "GetBIR"};

// Longest wait for a connection to be accepted (a full accept queue would
// otherwise hold connect for minutes).
constexpr int kConnectTimeoutMs = 5000;

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Put32(std::vector<uint8_t>& body, size_t word, uint32_t v) {
    size_t at = word * 4;
    if (body.size() < at + 4) body.resize(at + 4, 0);
    body[at] = static_cast<uint8_t>(v >> 24);
    body[at + 1] = static_cast<uint8_t>(v >> 16);
    body[at + 2] = static_cast<uint8_t>(v >> 8);
    body[at + 3] = static_cast<uint8_t>(v);
}

uint32_t Get32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// A received reply: its body, and the handle word.
struct Reply {
    uint32_t version = 0;  // protocol version in the reply's header
    std::vector<uint8_t> body;
    uint32_t Word(size_t i) const { return (i + 1) * 4 <= body.size() ? Get32(&body[i * 4]) : 0; }
};

int SendPacket(int sock, uint32_t version, uint32_t type, const std::vector<uint8_t>& body) {
    std::string name = VRDNubPacketName(version, type);
    if (name.empty()) return kVRDNubFailed;  // this protocol version cannot carry it
    size_t length = name.size() + 1 + body.size();
    if (length > kVRDNubMaxLength) return kVRDNubFailed;
    std::vector<uint8_t> packet(kVRDNubHeaderBytes + length, 0);
    uint32_t words[3] = {htonl(version), htonl(VRDNubHeaderType(version, type)), htonl(static_cast<uint32_t>(length))};
    std::memcpy(packet.data(), words, sizeof(words));
    std::memcpy(packet.data() + kVRDNubHeaderBytes, name.c_str(), name.size() + 1);
    if (!body.empty()) std::memcpy(packet.data() + kVRDNubHeaderBytes + name.size() + 1, body.data(), body.size());
    size_t sent = 0;
    while (sent < packet.size()) {
        ssize_t n = send(sock, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return kVRDNubBroken;
        sent += static_cast<size_t>(n);
    }
    return kVRDNubOK;
}

// ---- The replies to reads a connection has carried ----------------------------------------

// The last replies to reads (their header type, name and body); a copy more
// replies late than this is not told from a new reply.
constexpr size_t kKeptReplies = 256;
// The counts of the asking again cycle through this many values.
constexpr uint32_t kAskAgainCounts = 200;

struct ReadReplies {
    std::deque<std::vector<uint8_t>> kept;
    uint32_t lastCount = 0;
    bool strays = false;   // replies that answered no request have come
};
std::mutex g_readRepliesLock;
std::map<int, ReadReplies> g_readReplies;   // by socket

// Keeps a reply to a read; true when the same bytes came before.
bool KeepReadReply(int sock, uint32_t headerType, const std::vector<uint8_t>& rest) {
    std::vector<uint8_t> key(4 + rest.size());
    for (int i = 0; i < 4; ++i) key[size_t(i)] = static_cast<uint8_t>(headerType >> (8 * i));
    std::copy(rest.begin(), rest.end(), key.begin() + 4);
    std::lock_guard<std::mutex> hold(g_readRepliesLock);
    ReadReplies& r = g_readReplies[sock];
    const bool seen = std::find(r.kept.begin(), r.kept.end(), key) != r.kept.end();
    r.kept.push_back(std::move(key));
    while (r.kept.size() > kKeptReplies) r.kept.pop_front();
    return seen;
}

// The count for the next asking again on this connection: 1 to `most`, not
// one of the last used.
uint32_t NextAskAgainCount(int sock, uint32_t most) {
    std::lock_guard<std::mutex> hold(g_readRepliesLock);
    ReadReplies& r = g_readReplies[sock];
    const uint32_t cycle = std::max<uint32_t>(1, std::min(most, kAskAgainCounts));
    r.lastCount = r.lastCount % cycle + 1;
    return r.lastCount;
}

void NoteStray(int sock) {
    std::lock_guard<std::mutex> hold(g_readRepliesLock);
    g_readReplies[sock].strays = true;
}

bool StraysSeen(int sock) {
    std::lock_guard<std::mutex> hold(g_readRepliesLock);
    return g_readReplies[sock].strays;
}

void ForgetReadReplies(int sock) {
    std::lock_guard<std::mutex> hold(g_readRepliesLock);
    g_readReplies.erase(sock);
}

bool IsReadReply(uint32_t version, uint32_t headerType) {
    return headerType == VRDNubHeaderType(version, kNubRead1R) || headerType == VRDNubHeaderType(version, kNubReadMR);
}

// Reads exactly `bytes` into `out` before `deadline` (ms). A closed connection
// or an error breaks the connection; running out of time is a plain failure.
int ReadExactly(int sock, uint8_t* out, size_t bytes, int64_t deadline, bool* timedOut) {
    size_t got = 0;
    while (got < bytes) {
        int64_t left = deadline - NowMs();
        if (left <= 0) {
            *timedOut = true;
            return kVRDNubFailed;
        }
        pollfd p{sock, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            perror("recvtimeout_sec");
            return kVRDNubBroken;
        }
        if (r == 0) continue;
        ssize_t n = recv(sock, out + got, bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            perror("recvtimeout_sec");
            return kVRDNubBroken;
        }
        if (n == 0) return kVRDNubBroken;  // the peer closed the connection
        got += static_cast<size_t>(n);
    }
    return kVRDNubOK;
}

// Reads one whole packet (header and its declared length) before `deadline`.
// A packet declaring more than a packet may hold is never read. Running out
// of time mid-stream leaves it out of step: the connection ends.
int ReadPacket(int sock, int64_t deadline, uint32_t* version, uint32_t* headerType, std::vector<uint8_t>* rest) {
    uint8_t header[kVRDNubHeaderBytes];
    bool timedOut = false;
    int rc = ReadExactly(sock, header, sizeof(header), deadline, &timedOut);
    // A reply that is late may still come, and would be read as the answer
    // to the next request: the connection ends here.
    if (rc != kVRDNubOK) return timedOut ? kVRDNubBroken : rc;
    *version = Get32(header);
    *headerType = Get32(header + 4);
    const uint32_t length = Get32(header + 8);
    if (length > kVRDNubMaxLength) return kVRDNubBroken;  // oversized: never read it
    rest->assign(length, 0);
    timedOut = false;
    rc = ReadExactly(sock, rest->data(), rest->size(), deadline, &timedOut);
    if (rc != kVRDNubOK) return timedOut ? kVRDNubBroken : rc;  // half a reply leaves the stream out of step
    return kVRDNubOK;
}

// Whether `rest` (name and body) with `headerType` is a well-formed reply of
// `type` under protocol `version`.
bool IsReplyOf(uint32_t version, uint32_t type, uint32_t headerType, const std::vector<uint8_t>& rest) {
    const std::string name = VRDNubPacketName(version, type);
    return !name.empty() && headerType == VRDNubHeaderType(version, type) && rest.size() >= name.size() + 1 &&
           std::memcmp(rest.data(), name.c_str(), name.size() + 1) == 0;
}

// Whether the packet is a well-formed reply of any kind: one that answers
// some request, if not the one waited for.
bool IsAnyReply(uint32_t version, uint32_t headerType, const std::vector<uint8_t>& rest) {
    for (uint32_t type = kNubAnnounceR; type <= kNubGetBIR; type += 2)
        if (IsReplyOf(version, type, headerType, rest)) return true;
    return false;
}

// Bytes already waiting before a request goes out cannot answer it (a reply
// sent twice, or one nobody asked for): they are read off, packet by whole
// packet so the stream stays in step, and dropped.
int DiscardUnasked(int sock) {
    for (int dropped = 0; dropped < 64; ++dropped) {
        pollfd p{sock, POLLIN, 0};
        const int r = poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return kVRDNubBroken;
        if (r == 0) return kVRDNubOK;
        if (p.revents & (POLLERR | POLLNVAL)) return kVRDNubBroken;
        // The rest of a packet follows its first bytes closely.
        uint32_t version = 0, headerType = 0;
        std::vector<uint8_t> rest;
        const int rc = ReadPacket(sock, NowMs() + 250, &version, &headerType, &rest);
        if (rc != kVRDNubOK) return rc;
        if (IsReadReply(version, headerType)) KeepReadReply(sock, headerType, rest);
        NoteStray(sock);
        std::fprintf(stderr, "## WARNING:  remote device: dropped a reply (type %u) that answers no request\n",
                     headerType);
    }
    return kVRDNubBroken;  // a flood of replies nobody asked for
}

// Receives one reply of `type`: the whole declared length, refusing replies
// that declare more than a packet may hold, carry another name, or bring a
// body shorter than `minBody` (or other than `exactBody` when given). A
// whole reply of another kind, or one `answers` says is for another request,
// is passed over: it cannot be this request's answer. Replies to reads are
// kept; `repeated`, when given, says whether the answer's bytes came before.
int ReceiveReply(int sock, uint32_t version, uint32_t type, size_t minBody, int64_t timeoutMs, Reply* reply,
                 long exactBody = -1, const std::function<bool(const Reply&)>& answers = nullptr,
                 bool* repeated = nullptr) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (int passed = 0; passed < 64; ++passed) {
        uint32_t replyVersion = 0, headerType = 0;
        std::vector<uint8_t> rest;
        const int rc = ReadPacket(sock, deadline, &replyVersion, &headerType, &rest);
        if (rc != kVRDNubOK) return rc;
        const bool again = IsReadReply(version, headerType) && KeepReadReply(sock, headerType, rest);
        // The open reply's version becomes the protocol version; others must match.
        const uint32_t v = type == kNubOpenR ? replyVersion : version;
        if (!IsReplyOf(v, type, headerType, rest)) {
            if (IsAnyReply(v, headerType, rest)) {
                NoteStray(sock);
                continue;
            }
            return kVRDNubBroken;
        }
        const size_t name = VRDNubPacketName(v, type).size() + 1;
        const size_t body = rest.size() - name;
        if (body < minBody || (exactBody >= 0 && body != static_cast<size_t>(exactBody))) return kVRDNubBroken;
        Reply candidate;
        candidate.version = replyVersion;
        candidate.body.assign(rest.begin() + static_cast<long>(name), rest.end());
        if (answers && !answers(candidate)) {
            NoteStray(sock);
            continue;
        }
        if (repeated) *repeated = again;
        *reply = std::move(candidate);
        return kVRDNubOK;
    }
    return kVRDNubBroken;
}

int Request(int sock, uint32_t version, uint32_t type, const std::vector<uint8_t>& body, size_t minReplyBody,
            Reply* reply, int64_t timeoutMs = 2000, long exactBody = -1,
            const std::function<bool(const Reply&)>& answers = nullptr, bool* repeated = nullptr) {
    if (sock < 0) return kVRDNubFailed;
    int rc = DiscardUnasked(sock);
    if (rc != kVRDNubOK) return rc;
    rc = SendPacket(sock, version, type, body);
    if (rc != kVRDNubOK) return rc;
    return ReceiveReply(sock, version, type + 1, minReplyBody, timeoutMs, reply, exactBody, answers, repeated);
}

// The multi-read body for `records` (register, mask, shift each), and its
// reply's size.
std::vector<uint8_t> MultiReadBody(int32_t handle, const std::vector<VRDRegisterInfo>& records) {
    std::vector<uint8_t> body;
    Put32(body, 0, static_cast<uint32_t>(handle));
    Put32(body, 1, static_cast<uint32_t>(records.size()));
    Put32(body, 3, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        Put32(body, 4 + 4 * i, records[i].registerNum);
        Put32(body, 5 + 4 * i, 0);
        Put32(body, 6 + 4 * i, records[i].mask);
        Put32(body, 7 + 4 * i, records[i].shift);
    }
    return body;
}

// Whether a multi-read reply answers a multi-read of `records`: its size,
// and the registers it names up to the one that failed.
bool AnswersMultiRead(const Reply& candidate, const std::vector<VRDRegisterInfo>& records) {
    const uint32_t count = static_cast<uint32_t>(records.size());
    if (candidate.body.size() != 16 + 16 * size_t(count)) return false;
    const uint32_t failing = candidate.Word(3);
    const uint32_t held = candidate.Word(2) ? count : (failing < count ? failing : count);
    for (uint32_t i = 0; i < held; ++i)
        if (candidate.Word(4 + 4 * i) != records[i].registerNum) return false;
    return true;
}

// Whether a read's reply that repeats an earlier one's bytes may be a stale
// copy: on a connection that has shown replies nobody asked for, or when
// another packet follows it at once (a copy sent just before the answer).
constexpr int kFollowLookMs = 1;
bool MayBeStale(int sock) {
    if (StraysSeen(sock)) return true;
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, kFollowLookMs) > 0) {
        NoteStray(sock);
        return true;
    }
    return false;
}

// Asks the registers of a read again, as a multi-read of `first` followed by
// copies of its last record up to a count not used lately: a reply that can
// only be this one's. The first records' part of its reply is the answer.
int AskAgain(int sock, int32_t handle, uint32_t version, const std::vector<VRDRegisterInfo>& first, Reply* reply) {
    const size_t most = (kVRDNubMaxLength - VRDNubPacketName(version, kNubReadMQ).size() - 1) / 16 - 1;
    if (first.empty() || first.size() >= most) return kVRDNubFailed;
    std::vector<VRDRegisterInfo> records = first;
    const uint32_t extra = NextAskAgainCount(sock, static_cast<uint32_t>(most - first.size()));
    records.insert(records.end(), extra, first.back());
    const std::vector<uint8_t> body = MultiReadBody(handle, records);
    // Nothing is dropped first: the first read's own reply may still be on
    // its way, and is passed over like any other.
    int rc = SendPacket(sock, version, kNubReadMQ, body);
    if (rc != kVRDNubOK) return rc;
    return ReceiveReply(sock, version, kNubReadMR, 16, 750, reply, -1,
                        [&](const Reply& candidate) { return AnswersMultiRead(candidate, records); });
}

bool BadHandle(const Reply& r, const char* line) {
    if (static_cast<int32_t>(r.Word(0)) != -1) return false;
    std::fputs(line, stdout);
    return true;
}

}  // namespace

std::string VRDNubPacketName(uint32_t version, uint32_t type) {
    if (type > 23) return "";
    if (version == 1) return type < 22 ? kSentences[type] : "";
    if (version != 2 && version != 3) return "";
    if (version == 2 && type > 21) return "";
    return type < 4 ? kSentences[type] : kNames[type];
}

uint32_t VRDNubHeaderType(uint32_t version, uint32_t type) {
    if (version == 1 && (type == kNubRFCtrlQ || type == kNubRFCtrlR)) return type - 12;
    return type;
}

uint16_t VRDNubPortNumber() {
    const char* p = std::getenv("ZAV_NUB_PORT");
    if (p && *p) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (*end == 0 && v > 0 && v < 65536) return static_cast<uint16_t>(v);
    }
    return kVRDNubPort;
}

int ConnectToNub(const char* host, int* sock) {
    *sock = -1;
    if (!host || !*host) return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    std::string port = std::to_string(VRDNubPortNumber());
    if (getaddrinfo(host, port.c_str(), &hints, &res) != 0 || !res) return -1;
    *sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*sock < 0) {
        perror("socket");
        freeaddrinfo(res);
        return -1;
    }
    // A new connection keeps nothing of an earlier one on the same socket.
    ForgetReadReplies(*sock);
    // Connect without blocking and wait a bounded time for it to complete.
    const int flags = fcntl(*sock, F_GETFL, 0);
    fcntl(*sock, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(*sock, res->ai_addr, res->ai_addrlen);
    freeaddrinfo(res);
    if (rc != 0 && errno == EINPROGRESS) {
        const int64_t deadline = NowMs() + kConnectTimeoutMs;
        for (;;) {
            const int64_t left = deadline - NowMs();
            if (left <= 0) {
                errno = ETIMEDOUT;
                break;
            }
            pollfd p{*sock, POLLOUT, 0};
            const int r = poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                if (r == 0) errno = ETIMEDOUT;
                break;
            }
            int error = 0;
            socklen_t length = sizeof(error);
            getsockopt(*sock, SOL_SOCKET, SO_ERROR, &error, &length);
            rc = error == 0 ? 0 : -1;
            errno = error;
            break;
        }
    }
    if (rc != 0) {
        perror("connect");
        return -1;
    }
    fcntl(*sock, F_SETFL, flags);
    return 0;
}

int NubOpen(int sock, uint32_t board, uint32_t boardType, int32_t* handle, uint32_t* version) {
    std::vector<uint8_t> body;
    Put32(body, 0, board);
    Put32(body, 1, boardType);
    Put32(body, 2, 0);
    Reply r;
    // The open request goes out under version 3; the reply's header version
    // is the protocol of every later packet.
    int rc = Request(sock, 3, kNubOpenQ, body, 12, &r);
    if (rc != kVRDNubOK) return rc;
    if (r.version < 1 || r.version > 3) return kVRDNubBroken;
    *handle = static_cast<int32_t>(r.Word(2));
    *version = r.version;
    if (BadHandle(r, "Got invalid handle on open response.\n")) return kVRDNubFailed;
    // A handle of -1 would make the board look local.
    return *handle == -1 ? kVRDNubFailed : kVRDNubOK;
}

int NubReadRegister(int sock, int32_t handle, uint32_t version, uint32_t reg, uint32_t* value, uint32_t mask,
                    uint32_t shift) {
    std::vector<uint8_t> body;
    Put32(body, 0, static_cast<uint32_t>(handle));
    Put32(body, 1, reg);
    Put32(body, 2, 0);
    Put32(body, 3, mask);
    Put32(body, 4, shift);
    Put32(body, 5, 0);
    Reply r;
    bool repeated = false;
    int rc = Request(sock, version, kNubRead1Q, body, 24, &r, 2000, -1, nullptr, &repeated);
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from register read.\n")) {
        *value = r.Word(2);
        return kVRDNubFailed;
    }
    if (repeated && MayBeStale(sock)) {
        // The same bytes as an earlier reply: the answer, or a copy of that
        // reply ahead of it. The register asked again tells.
        Reply again;
        rc = AskAgain(sock, handle, version, {VRDRegisterInfo{reg, 0, mask, shift}}, &again);
        if (rc != kVRDNubOK) return rc;
        if (BadHandle(again, "Got invalid nub handle back from read reg multi.\n")) return kVRDNubFailed;
        if (!again.Word(2)) return kVRDNubFailed;   // refused on the remote side
        *value = again.Word(5);
        return kVRDNubOK;
    }
    *value = r.Word(2);
    return r.Word(5) ? kVRDNubOK : kVRDNubFailed;
}

int NubWriteRegister(int sock, int32_t handle, uint32_t version, uint32_t reg, uint32_t value, uint32_t mask,
                     uint32_t shift) {
    std::vector<uint8_t> body;
    Put32(body, 0, static_cast<uint32_t>(handle));
    Put32(body, 1, reg);
    Put32(body, 2, value);
    Put32(body, 3, mask);
    Put32(body, 4, shift);
    Put32(body, 5, 0);
    Reply r;
    int rc = Request(sock, version, kNubWrite1Q, body, 24, &r);
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from register write.\n")) return kVRDNubFailed;
    if (!r.Word(5)) {
        std::printf("Write Register %d failed on remote side.\n", static_cast<int>(reg));
        return kVRDNubFailed;
    }
    return kVRDNubOK;
}

int NubReadRegisterMulti(int sock, int32_t handle, uint32_t version, uint32_t count, VRDRegisterInfo* records,
                         uint32_t* failingRegister) {
    if (count > 0 && !records) return kVRDNubFailed;
    const std::vector<VRDRegisterInfo> asked(records, records + count);
    const std::vector<uint8_t> body = MultiReadBody(handle, asked);
    Reply r;
    // The reply is exactly 16 + 16n body bytes, and names the registers it
    // read: a reply of another size or of other registers answers another
    // multi-read.
    bool repeated = false;
    int rc = Request(sock, version, kNubReadMQ, body, 16, &r, 750, -1,
                     [&](const Reply& candidate) { return AnswersMultiRead(candidate, asked); }, &repeated);
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from read reg multi.\n")) return kVRDNubFailed;
    if (repeated && count > 0 && MayBeStale(sock)) {
        // As for one register: asked again, the first `count` records of
        // that reply are the answer.
        Reply again;
        rc = AskAgain(sock, handle, version, asked, &again);
        if (rc != kVRDNubOK) return rc;
        if (BadHandle(again, "Got invalid nub handle back from read reg multi.\n")) return kVRDNubFailed;
        r.body.assign(again.body.begin(), again.body.begin() + static_cast<long>(16 + 16 * size_t(count)));
        // A failure among the padding records is the last asked register's.
        if (!again.Word(2) && again.Word(3) >= count) Put32(r.body, 3, count - 1);
    }
    if (r.Word(2)) {
        for (uint32_t i = 0; i < count; ++i) {
            records[i].registerNum = r.Word(4 + 4 * i);
            records[i].value = r.Word(5 + 4 * i);
        }
        return kVRDNubOK;
    }
    uint32_t failing = r.Word(3);
    std::printf("Read register multi failed on remote side on register number %d.\n", static_cast<int>(failing));
    uint32_t n = failing < count ? failing : count;
    for (uint32_t i = 0; i < n; ++i) records[i].value = r.Word(5 + 4 * i);
    if (failingRegister) *failingRegister = failing;
    return kVRDNubFailed;
}

int NubWaitForInterrupt(int sock, int32_t handle, uint32_t version, uint32_t type, uint32_t timeoutMs) {
    std::vector<uint8_t> body;
    Put32(body, 0, static_cast<uint32_t>(handle));
    Put32(body, 1, 0);
    Put32(body, 2, type);
    Put32(body, 3, timeoutMs);
    Reply r;
    // The server may use the whole wait before it answers.
    int rc = Request(sock, version, kNubWaitIntQ, body, 8, &r, 2000 + static_cast<int64_t>(timeoutMs));
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from register write.\n")) return kVRDNubFailed;
    return r.Word(1) ? kVRDNubOK : kVRDNubFailed;
}

int NubRingflowControl(int sock, int32_t handle, uint32_t version, uint32_t command, uint32_t code,
                       uint32_t pauseFlag) {
    std::vector<uint8_t> body(72, 0);
    Put32(body, 0, static_cast<uint32_t>(handle));
    Put32(body, 2, command);
    Put32(body, 3, code);
    if (command == 3) Put32(body, 10, pauseFlag);
    Reply r;
    int rc = Request(sock, version, kNubRFCtrlQ, body, 8, &r);
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from register write.\n")) return kVRDNubFailed;
    return r.Word(1) ? kVRDNubOK : kVRDNubFailed;
}

int NubRingflowStatus(int sock, int32_t handle, uint32_t version, uint32_t code, uint8_t status[80]) {
    std::vector<uint8_t> body(104, 0);
    Put32(body, 0, static_cast<uint32_t>(handle));
    Put32(body, 2, 4);
    Put32(body, 3, code);
    Reply r;
    int rc = Request(sock, version, kNubGetRFQ, body, 26 * 4, &r);
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from register write.\n")) return kVRDNubFailed;
    if (!r.Word(1)) {
        std::fputs("Ringflow GET failed on remote side.\n", stdout);
        return kVRDNubFailed;
    }
    std::memset(status, 0, 80);
    for (int i = 0; i < 5; ++i) {
        uint32_t w = r.Word(3 + i);
        std::memcpy(status + 4 * i, &w, 4);
    }
    // The four 64-bit times arrive as two words each, taken as they are.
    std::memcpy(status + 24, &r.body[8 * 4], 32);
    for (int i = 0; i < 3; ++i) {
        uint32_t w = r.Word(16 + i);
        std::memcpy(status + 56 + 4 * i, &w, 4);
    }
    // Flags: audio, RP188, format change from words 19, 20, 22; colour
    // correction, video processing, ancillary data from 23, 24, 25.
    status[68] = r.Word(19) ? 1 : 0;
    status[69] = r.Word(20) ? 1 : 0;
    status[70] = r.Word(22) ? 1 : 0;
    status[72] = r.Word(23) ? 1 : 0;
    status[73] = r.Word(24) ? 1 : 0;
    status[74] = r.Word(25) ? 1 : 0;
    return kVRDNubOK;
}

int NubGetBitfileInfo(int sock, int32_t handle, uint32_t version, uint32_t kind, uint8_t record[1028]) {
    std::vector<uint8_t> body(1040, 0);
    Put32(body, 0, static_cast<uint32_t>(handle));
    Put32(body, 2, kind);
    uint32_t word88;
    std::memcpy(&word88, record + 88, 4);
    Put32(body, 25, word88);
    Reply r;
    int rc = Request(sock, version, kNubGetBFIQ, body, 12 + 1028, &r);
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from get bitfile info.\n")) return kVRDNubFailed;
    if (!r.Word(1)) return kVRDNubFailed;
    const uint8_t* in = r.body.data() + 12;
    for (int off : {0, 4, 8, 12, 68, 88}) {
        uint32_t w = Get32(in + off);
        std::memcpy(record + off, &w, 4);
    }
    std::memcpy(record + 16, in + 16, 52);  // date, time and design name as they are
    return kVRDNubOK;
}

int NubGetBuildInfo(int sock, int32_t handle, uint32_t version, uint8_t record[1032]) {
    std::vector<uint8_t> body(2056, 0);
    Put32(body, 0, static_cast<uint32_t>(handle));
    Reply r;
    int rc = Request(sock, version, kNubGetBIQ, body, 8 + 8 + 1024, &r);
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from get build info.\n")) return kVRDNubFailed;
    if (!r.Word(1)) return kVRDNubFailed;
    uint32_t a = r.Word(2), b = r.Word(3);
    std::memcpy(record, &a, 4);
    std::memcpy(record + 4, &b, 4);
    std::memcpy(record + 8, r.body.data() + 16, 1024);
    return kVRDNubOK;
}

int NubDownloadTestPattern(int sock, int32_t handle, uint32_t version, uint32_t settingA, uint32_t settingB,
                           uint16_t settingC, uint8_t settingD, uint32_t pattern) {
    std::vector<uint8_t> body;
    Put32(body, 0, static_cast<uint32_t>(handle));
    Put32(body, 1, 0);
    Put32(body, 2, settingA);
    Put32(body, 3, settingB);
    Put32(body, 4, settingC);
    Put32(body, 5, settingD);
    Put32(body, 6, pattern);
    Reply r;
    int rc = Request(sock, version, kNubDLTPQ, body, 8, &r);
    if (rc != kVRDNubOK) return rc;
    if (BadHandle(r, "Got invalid nub handle back from download test pattern.\n")) return kVRDNubFailed;
    if (!r.Word(1)) {
        std::fputs("Download test pattern failed on remote side.\n", stdout);
        return kVRDNubFailed;
    }
    return kVRDNubOK;
}
