// Card object core: construction and opening, frame-size refinement and the
// identity operations.
#include "sdk/src/CVRDCard.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/include/VRDInterrupts.h"

// Refinement reads the board's registers, so it runs only after a successful open. Virtual calls
// made from here reach this class's versions, not overrides in a derived class.
CVRDCard::CVRDCard(uint32_t boardNumber, bool displayErrors, uint16_t boardType, const char* hostName) {
    if (Open(boardNumber, displayErrors, boardType, hostName)) RefineFrameBufferInfo();
}

CVRDCard::CVRDCard() {}

CVRDCard::~CVRDCard() {
    // A derived class's part is already gone at this point, so Close runs as this class sees it.
    if (IsOpen()) Close();
}

// Passes no error display, board type 0 and no host name. It does not call RefineFrameBufferInfo;
// only the opening constructor does.
bool CVRDCard::Open(uint32_t boardNumber) { return Open(boardNumber, false, 0, nullptr); }

// Open computed the frame-buffer values from the device tables; the card
// refines them from channel 1's settings, or from the frame-size override
// where the model has one and it is on.
void CVRDCard::RefineFrameBufferInfo() {
    // With the override on, the size code of channel index 0 is read and handed back to
    // SetFrameSizeOverride, and the table lookups below are skipped.
    if (IsFrameSizeOverrideOn()) {
        uint32_t code = 0;
        GetFrameStoreSizeCode(0, code);
        SetFrameSizeOverride(code);
        return;
    }
    // These starting values go into the lookups if a getter fails without writing, as the results
    // are not tested. The two getters take value and channel in opposite order.
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    VRDFrameBufferFormat format = VRD_FBF_10BIT_YCBCR;
    GetFrameGeometry(geometry, 0);
    GetFrameBufferFormat(0, format);
    m_frameBufferSize = GetFrameBufferSize(m_deviceID, geometry, format);
    m_numFrameBuffers = GetNumFrameBuffers(m_deviceID, geometry, format);
}

// Adds the open test to ReadRegister, so the identity getters can turn a closed board into their
// own fallback value.
bool CVRDCard::ReadIdentityRegister(uint32_t reg, uint32_t& value, uint32_t mask, uint32_t shift) {
    if (!IsOpen()) return false;
    return ReadRegister(reg, value, mask, shift);
}

VRDDeviceID CVRDCard::GetDeviceID() {
    if (!IsOpen()) return DEVICE_ID_NOTFOUND;
    uint32_t value = 0;
    if (!ReadRegister(kRegDeviceID, value)) return DEVICE_ID_NOTFOUND;
    // Goes through a signed 32-bit value, so a register reading 0xFFFFFFFF becomes -1.
    VRDDeviceID id = static_cast<VRDDeviceID>(static_cast<int32_t>(value));
    // A mismatch with the ID kept since opening is only reported; the caller still gets the
    // register's value.
    if (id != m_deviceID) {
        std::ostringstream line;
        // The line is built first and written in one piece. std::dec ends the hex output used for
        // the pointer, and the 50 is typed in here, not taken from kRegDeviceID.
        line << "## WARNING:  GetDeviceID:  0x" << std::hex << reinterpret_cast<uintptr_t>(this) << std::dec
             << ":  VRDDeviceID " << DeviceIDToString(id, false) << " read from register " << 50
             << " doesn't match _boardID " << DeviceIDToString(m_deviceID, false) << "\n";
        std::cerr << line.str();
    }
    return id;
}

VRDDeviceID CVRDCard::GetDeviceIDEntry() { return GetDeviceID(); }
uint16_t CVRDCard::GetIndexNumber() { return m_boardNumber; }
uint16_t CVRDCard::GetIndexNumberEntry() { return GetIndexNumber(); }
uint32_t CVRDCard::GetBoardType() { return m_boardType; }
uint32_t CVRDCard::ReservedConstant() { return 2; }
void CVRDCard::ReservedClearText(std::string& text) { text.clear(); }

std::string CVRDCard::GetModelName() { return DeviceIDToString(GetDeviceID(), false); }
void CVRDCard::GetModelName(std::string& text) { text = GetModelName(); }

// The index is shown as it is, from 0, so the first board ends in " - 0".
std::string CVRDCard::GetDisplayName() { return GetModelName() + " - " + std::to_string(GetIndexNumber()); }

std::string CVRDCard::GetDeviceIDHexString() {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<uint32_t>(GetDeviceID()));
    return buffer;
}
void CVRDCard::GetDeviceIDHexString(std::string& text) { text = GetDeviceIDHexString(); }

bool CVRDCard::GetDriverVersion(uint16_t& major, uint16_t& minor, uint16_t& point, uint16_t& build) {
    major = minor = point = build = 0;
    uint32_t v = 0;
    bool ok = GetDriverVersionRegister(&v);
    if (ok) {
        // For 0x00120361 this gives major 6, minor 1, point 3 and build 18. Major sits above minor
        // in the low byte.
        major = static_cast<uint16_t>((v >> 4) & 15);
        minor = static_cast<uint16_t>(v & 15);
        point = static_cast<uint16_t>((v >> 8) & 15);
        build = static_cast<uint16_t>(v >> 16);
    }
    return ok;
}

std::string CVRDCard::GetDriverVersionString() {
    uint32_t v = 0;
    // A failed read leaves the text "0.0.0" instead of an error.
    if (!GetDriverVersionRegister(&v)) v = 0;
    uint32_t major = (v >> 4) & 15, minor = v & 15, point = (v >> 8) & 15, build = v >> 16;
    bool beta = (v & 0x4000) != 0;
    // Versions before 6.5, and 6.5 with build 0, are printed without a build number: 0x00120361
    // gives "6.1.3". A newer one such as 0x00122172 gives "7.2.1 build 18 64bit".
    bool older = major < 6 || (major == 6 && minor < 5) || (major == 6 && minor == 5 && build == 0);
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    if (older)
        text += (beta ? " beta " : ".") + std::to_string(point);
    else
        text += "." + std::to_string(point) + (beta ? " beta " : " build ") + std::to_string(build);
    if (v & 0x2000) text += " 64bit";
    if (v & 0x8000) text += " debug";
    return text;
}
void CVRDCard::GetDriverVersionString(std::string& text) { text = GetDriverVersionString(); }

uint64_t CVRDCard::GetSerialNumber() {
    uint32_t low = 0, high = 0;
    // Each half falls back to 0 on its own, so one failed read still leaves the other half in the
    // result.
    if (!ReadIdentityRegister(kRegSerialNumberLow, low)) low = 0;
    if (!ReadIdentityRegister(kRegSerialNumberHigh, high)) high = 0;
    return (static_cast<uint64_t>(high) << 32) | low;
}

bool CVRDCard::GetSerialNumberString(std::string& text) {
    uint64_t serial = GetSerialNumber();
    std::string s;
    for (int i = 0; i < 8; ++i) {
        // Characters are taken from the lowest byte up: a low word of 0x34333231 starts the text
        // with "1234".
        char c = static_cast<char>((serial >> (8 * i)) & 0xFF);
        if (c == 0) break;
        bool valid = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' ||
                     c == '-';
        // One unacceptable character discards the whole text, while a zero byte just ends it. Both
        // an empty and a discarded text end as "INVALID?" with false.
        if (!valid) {
            s.clear();
            break;
        }
        s.push_back(c);
    }
    if (s.empty()) {
        text = "INVALID?";
        return false;
    }
    text = s;
    return true;
}

int32_t CVRDCard::GetRegister48Version() {
    uint32_t v = 0;
    // Bits 8 to 15 only, so a good answer is 0 to 255 and cannot be confused with -1.
    if (!ReadIdentityRegister(48, v, 0xFF00, 8)) return -1;
    return static_cast<int32_t>(v);
}

std::string CVRDCard::GetRegister48VersionString() {
    char buffer[16];
    // A failed read prints as "ffffffff", because -1 is converted to unsigned.
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<uint32_t>(GetRegister48Version()));
    return buffer;
}
void CVRDCard::GetRegister48VersionString(std::string& text) { text = GetRegister48VersionString(); }

int32_t CVRDCard::GetRegister21Version() {
    uint32_t v = 0;
    if (!ReadIdentityRegister(21, v, 0xF, 0)) return -1;
    return static_cast<int32_t>(v);
}
int32_t CVRDCard::GetRegister21VersionEntry() { return GetRegister21Version(); }

bool CVRDCard::GetInstalledBitfileInfo(uint32_t& length, std::string& date, std::string& time) {
    date.clear();
    time.clear();
    length = 0;
    if (!IsOpen()) return false;
    VRDBitFileInfo info;
    // Starts the record from zeros, so parts the driver leaves alone read as 0 or empty.
    std::memset(&info, 0, sizeof info);
    if (!DriverGetBitFileInformation(info, 0)) return false;
    length = info.bitstreamLength;
    // strnlen stops at the array size, so a date that fills its array without a NUL is still read
    // within bounds.
    date.assign(info.date, strnlen(info.date, sizeof info.date));
    time.assign(info.time, strnlen(info.time, sizeof info.time));
    return true;
}

bool CVRDCard::GetInstalledBitfileInfo(uint32_t& length, std::string& date, std::string& time, bool flag) {
    // With the flag set, nothing is read and the three outputs keep their old contents, unlike the
    // other form, which clears them first.
    if (flag) return false;
    return GetInstalledBitfileInfo(length, date, time);
}

std::string CVRDCard::GetBitfileInfoString(bool flag) {
    uint32_t length = 0;
    std::string date, time;
    // The flag is tested first, so a set flag answers without asking the driver.
    if (flag || !GetInstalledBitfileInfo(length, date, time)) return "Unavailable";
    return date + " at " + time;
}
void CVRDCard::GetBitfileInfoString(std::string& text, bool flag) { text = GetBitfileInfoString(flag); }

bool CVRDCard::IsRegister81Bit0Set() {
    uint32_t v = 0;
    // False means either that the bit is 0 or that the read failed.
    return ReadRegister(RegAnalogInputStatus, v, 1, 0) && v == 1;
}

bool CVRDCard::IsRegister126Bit0Set() {
    uint32_t v = 0;
    return ReadRegister(kRegHDMIInputStatus, v, 1, 0) && v == 1;
}

bool CVRDCard::IsRegister22Bit3Clear() {
    uint32_t v = 0;
    // True needs a successful read, so false does not prove that the bit is set.
    return ReadRegister(RegInputStatus, v) && (v & (1u << 3)) == 0;
}

bool CVRDCard::IsRegister22Bit11Clear() {
    uint32_t v = 0;
    return ReadRegister(RegInputStatus, v) && (v & (1u << 11)) == 0;
}

bool CVRDCard::IsRegister22BitClear(uint32_t n) {
    if (n > 1) return false;
    uint32_t v = 0;
    if (!GetInputStatus(v)) return false;
    // Index 0 tests bit 3 and index 1 tests bit 11; larger indices were refused above.
    return (v & (1u << (n == 0 ? 3 : 11))) == 0;
}

bool CVRDCard::SetStreamingApplication(uint32_t application, uint32_t process) {
    return WriteRegister(kVRegStreamingApplication, application) && WriteRegister(kVRegStreamingProcess, process);
}
