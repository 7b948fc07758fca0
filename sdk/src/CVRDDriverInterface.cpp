/*
 * Carries register, interrupt, ring and bitfile requests to a board on another host over one
 * socket, and keeps the frame buffer sizes and event counts. OpenRemote obtains the socket, handle
 * and protocol version that the later requests pass along. Each request hands its result code to
 * DropBrokenConnection, which closes the socket once the link is broken, and then turns the code
 * into a bool. Several operations the remote protocol does not carry simply return false or 0
 * here. CloseRemote clears m_isOpen, but OpenRemote does not set it.
 */
#include "sdk/src/CVRDDriverInterface.h"

#include <cstring>
#include <unistd.h>

#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDNubClient.h"

namespace {
constexpr uint32_t kFlashControl = 58, kFlashAddress = 59, kFlashDOUT = 61;
constexpr uint32_t kFlashReadCommand = 11;
constexpr int kFlashBusyPolls = 100000;  // the busy poll gives up rather than hang

// Fills a fixed-width field that always ends in a zero byte: a 10-character text in a field of 8
// keeps 7 characters. The source need not be terminated, so maxLen bounds the search for its end.
void CopyText(char* field, size_t width, const uint8_t* text, size_t maxLen) {
    std::memset(field, 0, width);
    size_t n = strnlen(reinterpret_cast<const char*>(text), maxLen);
    if (n >= width) n = width - 1;
    std::memcpy(field, text, n);
}
}  // namespace

CVRDDriverInterface::CVRDDriverInterface() = default;

CVRDDriverInterface::~CVRDDriverInterface() {
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
}

// Only a broken link closes the socket; after other failures the connection stays usable. The
// handle is left alone, so IsRemote, which looks only at the handle, does not show whether the
// socket is still open.
void CVRDDriverInterface::DropBrokenConnection(int clientResult) {
    if (clientResult == kVRDNubBroken && m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
}

bool CVRDDriverInterface::WriteRegister(uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift) {
    int rc = NubWriteRegister(m_socket, m_remoteHandle, m_remoteProtocolVersion, reg, value, mask, shift);
    DropBrokenConnection(rc);
    return rc == kVRDNubOK;
}

bool CVRDDriverInterface::ReadRegister(uint32_t reg, uint32_t* value, uint32_t mask, uint32_t shift) {
    if (!value) return false;
    return ReadRegister(reg, *value, mask, shift);
}

bool CVRDDriverInterface::ReadRegister(uint32_t reg, uint32_t& value, uint32_t mask, uint32_t shift) {
    int rc = NubReadRegister(m_socket, m_remoteHandle, m_remoteProtocolVersion, reg, &value, mask, shift);
    DropBrokenConnection(rc);
    return rc == kVRDNubOK;
}

// A remote board gets the whole list in one request; otherwise the registers are read in order up
// to the first failure, and records before it keep their new values. A count of 0 succeeds even
// with null records, and failingRegister is written only on failure.
bool CVRDDriverInterface::ReadRegisterMulti(uint32_t count, uint32_t* failingRegister, VRDRegisterInfo* records) {
    if (count == 0) return true;
    if (!records) return false;
    if (IsRemote()) {
        uint32_t failing = 0;
        int rc = NubReadRegisterMulti(m_socket, m_remoteHandle, m_remoteProtocolVersion, count, records, &failing);
        DropBrokenConnection(rc);
        if (rc != kVRDNubOK && failingRegister) *failingRegister = failing;
        return rc == kVRDNubOK;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadRegister(records[i].registerNum, records[i].value, records[i].mask, records[i].shift)) {
            if (failingRegister) *failingRegister = records[i].registerNum;
            return false;
        }
    }
    return true;
}

bool CVRDDriverInterface::ConfigureSubscription(bool subscribe, VRDInterruptEnum type, VRDEventHandle&) {
    // Subscribing restarts the count for that type, while unsubscribing leaves it. The range test
    // guards the array index; a type outside it is still answered with true.
    if (subscribe && type >= 0 && type < eNumInterruptTypes) m_eventCounts[type] = 0;
    return true;
}

bool CVRDDriverInterface::WaitForInterrupt(VRDInterruptEnum type, uint32_t timeoutMs) {
    int rc = NubWaitForInterrupt(m_socket, m_remoteHandle, m_remoteProtocolVersion, static_cast<uint32_t>(type),
                                 timeoutMs);
    DropBrokenConnection(rc);
    return rc == kVRDNubOK;
}

bool CVRDDriverInterface::Ringflow(VRDRingflowCommand* command) {
    if (!command) return false;
    int rc;
    switch (command->command) {
        // These commands send only the circulation code and the first option; other fields of the
        // command are not transmitted.
        case 1: case 2: case 3: case 6: case 9:
            rc = NubRingflowControl(m_socket, m_remoteHandle, m_remoteProtocolVersion, command->command,
                                    command->circulationCode, command->options[0]);
            break;
        case 4:
            // The status is written straight into the caller's buffer, so a null pointer is
            // refused before anything is sent.
            if (!command->a) return false;
            rc = NubRingflowStatus(m_socket, m_remoteHandle, m_remoteProtocolVersion, command->circulationCode,
                                   static_cast<uint8_t*>(command->a));
            break;
        default:
            return false;  // not carried by the remote protocol
    }
    DropBrokenConnection(rc);
    return rc == kVRDNubOK;
}

bool CVRDDriverInterface::SendMessage(VRDMsgHeader*) { return false; }

uint32_t CVRDDriverInterface::Reserved29() { return 0; }

bool CVRDDriverInterface::IsOpenEntry() { return IsOpen(); }

bool CVRDDriverInterface::IsOpen() { return m_isOpen; }

void CVRDDriverInterface::UpdateFrameBufferInfo(VRDFrameGeometry geometry, VRDFrameBufferFormat format) {
    m_frameBufferSize = GetFrameBufferSize(m_deviceID, geometry, format);
    m_numFrameBuffers = GetNumFrameBuffers(m_deviceID, geometry, format);
    // The pointers are dropped along with the old sizes, so code that needs them has to obtain
    // them again after a geometry or format change.
    m_frameBufferBase = nullptr;
    m_memoryWindow1 = nullptr;
    m_memoryWindow2 = nullptr;
}

std::string CVRDDriverInterface::GetHostName() { return m_hostName; }

uint32_t CVRDDriverInterface::GetSlotNumber() { return m_slotNumber; }

uint32_t CVRDDriverInterface::Reserved35(uint32_t) { return 0; }

uint32_t CVRDDriverInterface::GetFrameBufferCount() { return m_numFrameBuffers; }

// The cast comes before the subtraction so that a count of 0 gives -1 rather than a huge unsigned
// number.
int32_t CVRDDriverInterface::GetLastFrameBuffer() { return static_cast<int32_t>(GetFrameBufferCount()) - 1; }

uint32_t CVRDDriverInterface::GetFrameBufferBytes() { return m_frameBufferSize; }

bool CVRDDriverInterface::DriverGetBitFileInformation(VRDBitFileInfo& info, uint32_t bitfileKind) {
    int rc = NubGetBitfileInfo(m_socket, m_remoteHandle, m_remoteProtocolVersion, bitfileKind,
                               reinterpret_cast<uint8_t*>(&info));
    DropBrokenConnection(rc);
    return rc == kVRDNubOK;
}

bool CVRDDriverInterface::DriverGetBuildInformation(VRDBuildInfo& info) {
    if (!IsRemote()) return false;
    int rc = NubGetBuildInfo(m_socket, m_remoteHandle, m_remoteProtocolVersion, reinterpret_cast<uint8_t*>(&info));
    DropBrokenConnection(rc);
    return rc == kVRDNubOK;
}

bool CVRDDriverInterface::SwitchBitfile(VRDDeviceID, uint32_t) { return false; }

uint32_t CVRDDriverInterface::GetRemoteProtocolVersion() { return m_remoteProtocolVersion; }

bool CVRDDriverInterface::IsRemote() { return m_remoteHandle != -1; }

bool CVRDDriverInterface::DisplayError(const char*) { return false; }

bool CVRDDriverInterface::OpenRemote(uint32_t boardNumber, bool, uint32_t boardType, const char* hostName) {
    if (!hostName) {
        if (m_socket >= 0) close(m_socket);
        m_socket = -1;
        m_remoteHandle = -1;
        return false;
    }
    // An open socket to the same host is reused. Both tests are needed because m_hostName survives
    // a dropped connection.
    if (!(m_socket >= 0 && m_hostName == hostName)) {
        if (m_socket >= 0) close(m_socket);
        m_socket = -1;
        int sock = -1;
        if (ConnectToNub(hostName, &sock) != 0) {
            // A failed connect may still have handed back a socket, which would otherwise leak.
            if (sock >= 0) close(sock);
            m_socket = -1;
            m_remoteHandle = -1;
            return false;
        }
        m_socket = sock;
        m_hostName = hostName;
    }
    int32_t handle = -1;
    uint32_t version = 0;
    int rc = NubOpen(m_socket, boardNumber, boardType, &handle, &version);
    if (rc != kVRDNubOK) {
        // A refused open keeps the socket unless the link broke, so the next attempt on this host
        // can skip connecting.
        DropBrokenConnection(rc);
        m_remoteHandle = -1;
        return false;
    }
    m_remoteHandle = handle;
    m_remoteProtocolVersion = version;
    return true;
}

bool CVRDDriverInterface::CloseRemote() {
    // With no socket there is nothing to close: the open flag is still cleared, but the result is
    // false.
    if (m_socket < 0) {
        m_isOpen = false;
        return false;
    }
    close(m_socket);
    m_socket = -1;
    m_remoteHandle = -1;
    m_remoteProtocolVersion = 0;
    m_isOpen = false;
    return true;
}

// Reads the first 256 flash bytes as 64 words and parses them as a bitfile header. Each word needs
// its address set before the command, and the busy bit 0x100 clear before the data register is
// read.
bool CVRDDriverInterface::ReadFlashBitfileInformation(VRDBitFileInfo& info) {
    uint8_t buffer[256];
    for (uint32_t a = 0; a < 256; a += 4) {
        uint32_t word = 0, status = 0;
        if (!WriteRegister(kFlashAddress, a) || !WriteRegister(kFlashControl, kFlashReadCommand)) return false;
        int polls = 0;
        do {
            if (!ReadRegister(kFlashControl, status)) return false;
            if (++polls > kFlashBusyPolls) return false;
        } while (status & 0x100);
        if (!ReadRegister(kFlashDOUT, word)) return false;
        // The word is stored in host byte order, so on a little-endian machine its low byte lands
        // at buffer[a]; the parser depends on the resulting byte sequence.
        std::memcpy(buffer + a, &word, 4);
    }
    return ParseBitstreamHeader(buffer, sizeof(buffer), info);
}

// Checks the whole header before writing to info, so a false result leaves info unchanged.
bool CVRDDriverInterface::ParseBitstreamHeader(const uint8_t* b, size_t size, VRDBitFileInfo& info) {
    static const uint8_t kPreamble[13] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    if (size < 14 || std::memcmp(b, kPreamble, 13) != 0 || b[13] != 'a') return false;
    size_t pos = 13;
    const uint8_t* texts[4] = {};
    size_t lengths[4] = {};
    const char tags[4] = {'a', 'b', 'c', 'd'};
    for (int i = 0; i < 4; ++i) {
        if (pos + 3 > size || b[pos] != tags[i]) return false;
        // Each field is a tag, a two-byte big-endian length and the text. For 'a', 0x00, 0x05 the
        // text takes 5 bytes and the next tag sits 8 bytes after this one. The bounds tests keep a
        // bad length from leading outside the buffer.
        size_t len = (static_cast<size_t>(b[pos + 1]) << 8) | b[pos + 2];
        if (pos + 3 + len > size) return false;
        texts[i] = b + pos + 3;
        lengths[i] = len;
        pos += 3 + len;
    }
    if (pos + 5 > size || b[pos] != 'e') return false;
    size_t e = pos;
    // Also big-endian: 00 01 00 00 means 65536. It is not compared with size, since the buffer may
    // hold just the start of the bitstream.
    uint32_t length = (static_cast<uint32_t>(b[e + 1]) << 24) | (static_cast<uint32_t>(b[e + 2]) << 16) |
                      (static_cast<uint32_t>(b[e + 3]) << 8) | b[e + 4];
    const char* part = reinterpret_cast<const char*>(texts[1]);
    size_t syncAt;
    // The part name decides how far the sync bytes lie from the 'e' tag: 49 for names starting
    // with 5, 6v or 7k, 17 for other 6 and 7 names, and otherwise 5, directly after the length.
    // The longer prefixes must be tested first, or the plain 6 and 7 test would catch them.
    if (lengths[1] >= 1 && (part[0] == '5' || (lengths[1] >= 2 && ((part[0] == '6' && part[1] == 'v') ||
                                                                   (part[0] == '7' && part[1] == 'k')))))
        syncAt = e + 49;
    else if (lengths[1] >= 1 && (part[0] == '6' || part[0] == '7'))
        syncAt = e + 17;
    else
        syncAt = e + 5;
    static const uint8_t kSync[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
    if (syncAt + 8 > size || std::memcmp(b + syncAt, kSync, 8) != 0) return false;
    CopyText(info.designName, sizeof(info.designName), texts[0], lengths[0]);
    CopyText(info.partName, sizeof(info.partName), texts[1], lengths[1]);
    CopyText(info.date, sizeof(info.date), texts[2], lengths[2]);
    CopyText(info.time, sizeof(info.time), texts[3], lengths[3]);
    info.bitstreamLength = length;
    return true;
}

VRDInterruptEnum CVRDDriverInterface::BumpEventCount(VRDInterruptEnum type) {
    // A type out of range is not counted but is still returned unchanged.
    if (type >= 0 && type < eNumInterruptTypes) ++m_eventCounts[type];
    return type;
}

CVRDDriverInterface& CVRDDriverInterface::Reserved49(uint32_t) { return *this; }
