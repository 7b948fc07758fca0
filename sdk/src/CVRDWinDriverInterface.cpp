/*
 * Carries register access, DMA, memory maps, interrupt events, ringflow commands and board
 * ownership between the card classes and a board. Open attaches either to a local simulated board,
 * held in m_port, or to a remote host through the base class. For a local board, a call typically
 * fills a zeroed record, marks it as get or set, and sends it through Control to the port;
 * register, ringflow and wait calls hand over to the base class when the board is remote. Event
 * handles, locked buffers and mapped addresses are kept as members so that Close can give them
 * back while the port still exists. Ownership is a sequence of virtual register accesses made
 * under a lock that belongs to the board.
 */
#include "sdk/src/CVRDWinDriverInterface.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "base/system/ZAVLock.h"
#include "base/system/ZAVProcess.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVDriverProtocol.h"
#include "simboard/ZAVSimBoardPort.h"

using namespace zavdrv;

namespace {


// Types unsubscribed by Close, in this order: outputs 1-8, inputs 1-8, change
// event, audio, audio wraps, UART 1, HDMI hot plug, DMA 1-4.
constexpr VRDInterruptEnum kCloseOrder[] = {
    eOutput1, eOutput2, eOutput3, eOutput4, eOutput5, eOutput6, eOutput7, eOutput8, eInput1, eInput2,
    eInput3,  eInput4,  eInput5,  eInput6,  eInput7,  eInput8,  eChangeEvent, eAudio, eAudioInWrap,
    eAudioOutWrap, eUart1Tx, eUart1Rx, eHDMIRxV2HotplugDetect, eDMA1, eDMA2, eDMA3, eDMA4};

// Devices in this table have their bitfile information read from flash by
// DriverGetBitFileInformation, with the type taken from here. A device that is not listed is asked
// about through a driver request instead.
struct BitfileType {
    VRDDeviceID device;
    uint32_t type;
};
constexpr BitfileType kBitfileTypes[] = {
    {DEVICE_ID_VELMAR1, 22},       {DEVICE_ID_VELMAR22, 23},     {DEVICE_ID_TOLVAN3G, 24},
    {DEVICE_ID_RVI, 27},           {DEVICE_ID_ONDRAEXPRESS, 28}, {DEVICE_ID_VELMAR3G, 29},
    {DEVICE_ID_TOLVAN3GQUAD, 30},  {DEVICE_ID_RVE_PLUS, 31},     {DEVICE_ID_ONDRAXT, 32},
    {DEVICE_ID_VELMAR24, 33},      {DEVICE_ID_PLINQ, 35},        {DEVICE_ID_ONDRA4K, 37},
    {DEVICE_ID_ONDRA4KUFC, 38},    {DEVICE_ID_TOLVAN4, 39},      {DEVICE_ID_TOLVAN4UFC, 40},
    {DEVICE_ID_VELMAR88, 41},      {DEVICE_ID_VELMAR44, 42},
};

// Tells SwitchBitfile which saved registers to write back. Registers 17, 48, 51 to 63 and 70 to
// 125 are left as the new bitfile set them; neighbours such as 50 and 64 are restored.
bool IsPreservedOnSwitch(uint32_t reg) {
    return !(reg == 17 || reg == 48 || (reg >= 51 && reg <= 63) || (reg >= 70 && reg <= 125));
}

}  // namespace

CVRDWinDriverInterface::CVRDWinDriverInterface() = default;

// Close comes first because unlocking the buffers still needs both the list and the port.
CVRDWinDriverInterface::~CVRDWinDriverInterface() {
    if (m_isOpen) Close();
    m_lockedBuffers.clear();
}

// Looks at the first "DB" in the id and accepts it only with a listed two-digit ending. The digits
// are read as hex, so the number looks like the text: "DB10" gives 0xDB10, not 0xDB0A. Without a
// match the result is 0.
uint32_t CVRDWinDriverInterface::PciCodeFromInstanceId(const std::string& id) {
    size_t at = id.find("DB");
    // The length test keeps a "DB" at the very end of the id from yielding a shortened code.
    if (at == std::string::npos || at + 4 > id.size()) return 0;
    std::string code = id.substr(at, 4);
    static const char* const kCodes[] = {"DB01", "DB02", "DB03", "DB04", "DB05", "DB06",
                                         "DB07", "DB08", "DB09", "DB10", "DB11"};
    for (const char* c : kCodes)
        if (code == c) return 0xDB00u | static_cast<uint32_t>(std::strtoul(c + 2, nullptr, 16));
    return 0;
}

// Opening the board that is already open succeeds at once and changes nothing, not even the error
// display setting. Opening another board closes the current one first. A null or empty hostName
// means a local board.
bool CVRDWinDriverInterface::Open(uint32_t boardNumber, bool displayErrors, uint32_t boardType, const char* hostName) {
    if (m_isOpen) {
        if (m_boardNumber == boardNumber) return true;
        Close();
    }
    m_remoteHandle = -1;
    m_port.reset();
    m_displayErrors = displayErrors;
    // The test is on the member, not on the argument; the boardType argument is just passed on to
    // OpenRemote.
    if (m_boardType != BOARDTYPE_VRD) {
        if (displayErrors) DisplayError("Open not called with BOARDTYPE_VRD");
        return false;
    }
    uint32_t pciCode = 0;
    if (hostName && *hostName) {
        if (!OpenRemote(boardNumber, displayErrors, boardType, hostName)) {
            DisplayError("Failed to open board on remote host.");
            return false;
        }
        m_boardNumber = static_cast<uint16_t>(boardNumber);
    } else {
        m_boardNumber = static_cast<uint16_t>(boardNumber);
        VRDInstallSimBoardModels();
        // The share mode is handed over at this point, so SetShareMode has to be called before
        // Open to affect it.
        std::unique_ptr<ZAVSimBoardPort> port = ZAVSimBoardPort::Open(boardNumber, m_shareMode);
        if (!port) return false;
        m_instanceId = port->InstanceId();
        pciCode = PciCodeFromInstanceId(m_instanceId);
        m_port = std::move(port);
    }
    m_isOpen = true;
    // ReadRegister leaves its output alone when a local read fails, so these presets are the
    // fallback values: the device ID becomes -1, geometry and format 0.
    uint32_t id = 0xFFFFFFFFu, geometry = 0, formatLow = 0, formatHigh = 0;
    ReadRegister(kRegDeviceID, id);
    m_deviceID = static_cast<VRDDeviceID>(static_cast<int32_t>(id));
    ReadRegister(RegGlobalControl, geometry, 0x78, 3);
    // The frame buffer format is split in the register: four low bits at bits 1-4 and a fifth at
    // bit 6. A register value of 0x42 gives low 1 and high 1, hence format 17.
    ReadRegister(RegCh1Control, formatLow, 0x1E, 1);
    ReadRegister(RegCh1Control, formatHigh, 0x40, 6);
    // For a remote board the code is still 0 here, since no local instance id was parsed.
    WriteRegister(kVRegPciCode, pciCode);
    UpdateFrameBufferInfo(static_cast<VRDFrameGeometry>(geometry),
                          static_cast<VRDFrameBufferFormat>(formatHigh * 16 + formatLow));
    return true;
}

bool CVRDWinDriverInterface::SetShareMode(bool share) {
    m_shareMode = share;
    return true;
}

bool CVRDWinDriverInterface::SetOptionFlag(bool flag) {
    m_optionFlag = flag;
    return true;
}

// The order matters: unsubscribing, unlocking and unmapping go through Control, which fails once
// m_port is gone. Closing a local board that is not open is a successful no-op.
bool CVRDWinDriverInterface::Close() {
    if (IsRemote()) return CloseRemote();
    if (!m_isOpen) return true;
    UnmapFrameBuffers();
    // Every subscription goes, not only those of the usual types.
    for (VRDInterruptEnum t : kCloseOrder) {
        // A copy is passed because ConfigureSubscription writes to the handle it is given; the
        // table entry is updated by that method itself.
        VRDEventHandle h = m_eventHandles[t];
        ConfigureSubscription(false, t, h);
    }
    // This second pass covers types missing from kCloseOrder and those whose unsubscribe failed. A
    // failed unsubscribe leaves the handle in the table, so the event is closed here directly.
    for (int t = 0; t < eNumInterruptTypes; ++t) {
        VRDEventHandle h = m_eventHandles[t];
        if (h) ConfigureSubscription(false, static_cast<VRDInterruptEnum>(t), h);
        if (m_eventHandles[t] && m_port) m_port->CloseEvent(m_eventHandles[t]);
        m_eventHandles[t] = 0;
    }
    DmaUnlockAll();
    UnmapMemoryWindow1();
    UnmapMemoryWindow2();
    m_port.reset();  // the board drops this opener's interrupt enables with it
    m_instanceId.clear();
    m_remoteHandle = -1;
    m_isOpen = false;
    return true;
}

// An outBytes of 0 means the reply has the size of the request and overwrites the record in place.
// The returned byte count is dropped, so a caller that needs it, such as DmaP2P, calls the port
// itself. Without a local port the result is false.
bool CVRDWinDriverInterface::Control(uint32_t property, void* record, uint32_t inBytes, uint32_t outBytes) {
    if (!m_port) return false;
    uint32_t returned = 0;
    return m_port->IoControl(CodeForProperty(property), record, inBytes, outBytes ? outBytes : inBytes, &returned);
}

// Mask and shift travel with the value in one request, so a field is changed without a separate
// read on this side. A failed local write is reported by the return value alone, whereas a failed
// read also goes to DisplayError.
bool CVRDWinDriverInterface::WriteRegister(uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift) {
    if (IsRemote()) {
        bool ok = CVRDDriverInterface::WriteRegister(reg, value, mask, shift);
        if (!ok) DisplayError("VRDWriteRegisterRemote failed");
        return ok;
    }
    RegisterRecord r{};
    FillHeader(r.hdr, kPropRegister, kSet);
    r.reg = reg;
    r.value = value;
    r.mask = mask;
    r.shift = shift;
    return Control(kPropRegister, &r, sizeof(r));
}

bool CVRDWinDriverInterface::ReadRegister(uint32_t reg, uint32_t& value, uint32_t mask, uint32_t shift) {
    if (IsRemote()) {
        bool ok = CVRDDriverInterface::ReadRegister(reg, value, mask, shift);
        if (!ok) DisplayError("VRDReadRegisterRemote failed");
        return ok;
    }
    RegisterRecord r{};
    FillHeader(r.hdr, kPropRegister, kGet);
    r.reg = reg;
    r.mask = mask;
    r.shift = shift;
    if (!Control(kPropRegister, &r, sizeof(r))) {
        DisplayError("ReadRegister failed");
        return false;
    }
    // Assigned on success only; callers rely on this by presetting a default and ignoring the
    // result.
    value = r.value;
    return true;
}

bool CVRDWinDriverInterface::ClearVirtualRegister10054() { return WriteRegister(kVReg10054, 0); }

// The direction is coded in the header: get reads from the card, set writes to it. The host
// address travels as a 64-bit integer, so hostBuffer must stay valid for as long as the transfer
// runs, which with wait false can be after this call returns.
bool CVRDWinDriverInterface::DmaTransfer(uint32_t engine, bool read, uint32_t frame, void* hostBuffer,
                                         uint32_t cardOffset, uint32_t bytes, bool wait) {
    DmaRecord r{};
    FillHeader(r.hdr, kPropDma, read ? kGet : kSet);
    r.engine = engine;
    r.host = reinterpret_cast<uint64_t>(hostBuffer);
    r.frame = frame;
    r.bytes = bytes;
    r.offset = cardOffset;
    r.wait = wait ? 1 : 0;
    if (!Control(kPropDma, &r, sizeof(r))) {
        DisplayError("DmaTransfer failed");
        return false;
    }
    return true;
}

// Uses the same direction flag and host address form as DmaTransfer; the segment count and both
// pitches are passed on as given.
bool CVRDWinDriverInterface::DmaTransferSegmented(uint32_t engine, bool read, uint32_t frame, void* hostBuffer,
                                                  uint32_t cardOffset, uint32_t bytes, uint32_t segments,
                                                  uint32_t hostPitch, uint32_t cardPitch, bool wait) {
    DmaSegmentedRecord r{};
    FillHeader(r.hdr, kPropDmaSegmented, read ? kGet : kSet);
    r.engine = engine;
    r.host = reinterpret_cast<uint64_t>(hostBuffer);
    r.frame = frame;
    r.bytes = bytes;
    r.offset = cardOffset;
    r.segments = segments;
    r.hostPitch = hostPitch;
    r.cardPitch = cardPitch;
    r.wait = wait ? 1 : 0;
    if (!Control(kPropDmaSegmented, &r, sizeof(r))) {
        DisplayError("DmaTransfer failed");
        return false;
    }
    return true;
}

// Works in two steps on the same structure. The call with prepare set clears it, stamps its size
// and fills in the target; a later call without prepare checks that size and sends the target to
// the driver.
bool CVRDWinDriverInterface::DmaP2P(uint32_t engine, uint32_t channel, bool prepare, uint32_t a0, uint32_t a1,
                                    uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, CHANNEL_P2P_STRUCT* p2p) {
    if (!p2p) {
        std::printf("DmaTransfer failed: pP2PData == NULL\n");
        return false;
    }
    DmaP2PRecord r{};
    FillHeader(r.hdr, kPropDmaP2P, prepare ? kGet : kSet);
    r.engine = engine;
    r.channel = channel;
    const uint32_t args[6] = {a0, a1, a2, a3, a4, a5};
    std::memcpy(r.args, args, sizeof(args));
    if (prepare) {
        std::memset(p2p, 0, sizeof(*p2p));
        p2p->p2pSize = sizeof(CHANNEL_P2P_STRUCT);
    } else {
        // Rejects a structure that was not prepared first or was built with a different layout.
        if (p2p->p2pSize != sizeof(CHANNEL_P2P_STRUCT)) {
            std::printf("DmaTransfer failed: pP2PData->p2pSize != sizeof(CHANNEL_P2P_STRUCT)\n");
            return false;
        }
        std::memcpy(r.target, p2p->target, sizeof(r.target));
    }
    uint32_t returned = 0;
    // The port is called directly because the returned size is needed below.
    bool ok = m_port && m_port->IoControl(CodeForProperty(kPropDmaP2P), &r, sizeof(r), sizeof(r), &returned);
    if (!ok) {
        DisplayError("DmaTransfer failed");
        return false;
    }
    // The target is taken over only from a complete reply. After a shorter one it stays zeroed
    // from the preparation above, and the call still returns true.
    if (prepare && returned == sizeof(r)) std::memcpy(p2p->target, r.target, sizeof(p2p->target));
    return true;
}

// Locking is a transfer request on engine 0 that reads and does not wait; DmaUnlock sends the
// opposite, a waiting write of 0 bytes. The buffer is recorded only once the driver accepted it,
// and locking it twice records it twice.
bool CVRDWinDriverInterface::DmaLock(void* hostBuffer, uint32_t bytes) {
    if (!DmaTransfer(0, true, 0, hostBuffer, 0, bytes, false)) return false;
    m_lockedBuffers.push_back(hostBuffer);
    return true;
}

bool CVRDWinDriverInterface::DmaUnlock(void* hostBuffer) {
    if (!DmaTransfer(0, false, 0, hostBuffer, 0, 0, true)) return false;
    for (auto it = m_lockedBuffers.begin(); it != m_lockedBuffers.end(); ++it)
        if (*it == hostBuffer) {
            // One entry goes per unlock, so a buffer locked twice stays on the list until its
            // second unlock. The break is needed because erase invalidates the iterator.
            m_lockedBuffers.erase(it);
            break;
        }
    return true;
}

bool CVRDWinDriverInterface::DmaUnlockAll() {
    std::vector<void*> all;
    // DmaUnlock erases from m_lockedBuffers, which would upset a loop over that same vector.
    // Swapping the contents out first gives the loop a list that does not change.
    all.swap(m_lockedBuffers);
    for (void* b : all) DmaUnlock(b);
    m_lockedBuffers.clear();
    return true;
}

// Here get means enable and set means disable; ConfigureSubscription uses the same coding for
// subscribe and unsubscribe.
bool CVRDWinDriverInterface::ConfigureInterrupt(bool enable, VRDInterruptEnum type) {
    InterruptRecord r{};
    FillHeader(r.hdr, kPropInterrupt, enable ? kGet : kSet);
    r.type = static_cast<uint32_t>(type);
    if (!Control(kPropInterrupt, &r, sizeof(r))) {
        DisplayError("ConfigureInterrupt failed");
        return false;
    }
    return true;
}

// Kind 0 selects the frame buffers; the memory windows use kinds 1 and 2. The base is cleared
// first, so it stays null when mapping fails.
bool CVRDWinDriverInterface::MapFrameBuffers() {
    m_frameBufferBase = nullptr;
    MapRecord r{};
    FillHeader(r.hdr, kPropMapMemory, kGet);
    r.kind = 0;
    if (!Control(kPropMapMemory, &r, sizeof(r))) {
        DisplayError("MapFrameBuffers failed");
        return false;
    }
    m_frameBufferBase = reinterpret_cast<void*>(r.address);
    return true;
}

bool CVRDWinDriverInterface::UnmapFrameBuffers() {
    if (!m_frameBufferBase) return true;
    MapRecord r{};
    FillHeader(r.hdr, kPropMapMemory, kSet);
    r.kind = 0;
    r.address = reinterpret_cast<uint64_t>(m_frameBufferBase);
    bool ok = Control(kPropMapMemory, &r, sizeof(r));
    // The base is forgotten even when the driver refuses, so a second unmap finds nothing to do
    // and returns true.
    m_frameBufferBase = nullptr;
    if (!ok) DisplayError("UnmapFrameBuffers failed");
    return ok;
}

// Unlike MapFrameBuffers, a failure here is not displayed; the caller sees it from the result and
// the null window pointer.
bool CVRDWinDriverInterface::MapMemoryWindow1() {
    m_memoryWindow1 = nullptr;
    m_memoryWindowSize = 0;
    MapRecord r{};
    FillHeader(r.hdr, kPropMapMemory, kGet);
    r.kind = 1;
    if (!Control(kPropMapMemory, &r, sizeof(r))) return false;
    m_memoryWindow1 = reinterpret_cast<void*>(r.address);
    m_memoryWindowSize = r.size;
    return true;
}

bool CVRDWinDriverInterface::UnmapMemoryWindow1() {
    if (!m_memoryWindow1) return true;
    MapRecord r{};
    FillHeader(r.hdr, kPropMapMemory, kSet);
    r.kind = 1;
    // The driver is given back the address it returned when mapping.
    r.address = reinterpret_cast<uint64_t>(m_memoryWindow1);
    bool ok = Control(kPropMapMemory, &r, sizeof(r));
    m_memoryWindow1 = nullptr;
    m_memoryWindowSize = 0;
    return ok;
}

bool CVRDWinDriverInterface::MapMemoryWindow2() {
    m_memoryWindow2 = nullptr;
    m_memoryWindowSize = 0;
    MapRecord r{};
    FillHeader(r.hdr, kPropMapMemory, kGet);
    r.kind = 2;
    if (!Control(kPropMapMemory, &r, sizeof(r))) return false;
    m_memoryWindow2 = reinterpret_cast<void*>(r.address);
    m_memoryWindowSize = r.size;
    return true;
}

bool CVRDWinDriverInterface::UnmapMemoryWindow2() {
    if (!m_memoryWindow2) return true;
    MapRecord r{};
    FillHeader(r.hdr, kPropMapMemory, kSet);
    r.kind = 2;
    r.address = reinterpret_cast<uint64_t>(m_memoryWindow2);
    bool ok = Control(kPropMapMemory, &r, sizeof(r));
    m_memoryWindow2 = nullptr;
    m_memoryWindowSize = 0;
    return ok;
}

// A failed version read counts as the older record form.
bool CVRDWinDriverInterface::UseNewEventRecords() {
    uint32_t v = 0;
    return GetDriverVersionRegister(&v) && (v & 0x2000u);
}

// Brings one type to the wanted state and returns its handle, or 0 when it has none. Asking for
// the state that already holds succeeds without a driver call, so repeated calls are harmless. The
// type is checked first because it indexes m_eventHandles.
bool CVRDWinDriverInterface::ConfigureSubscription(bool subscribe, VRDInterruptEnum type, VRDEventHandle& handle) {
    if (type < 0 || type >= eNumInterruptTypes) return false;
    CVRDDriverInterface::ConfigureSubscription(subscribe, type, handle);
    handle = m_eventHandles[type];
    if (subscribe == (m_eventHandles[type] != 0)) return true;  // already so
    // The newer record carries the handle itself; the board type makes it the
    // form in use whatever the driver version says.
    bool newer = m_boardType == BOARDTYPE_VRD || UseNewEventRecords();
    EventRecord r{};
    uint32_t property = newer ? kPropEvent : kPropEventOld;
    FillHeader(r.hdr, property, subscribe ? kGet : kSet);
    r.code = static_cast<uint32_t>(type);
    if (subscribe) {
        VRDEventHandle ev = m_port ? m_port->CreateEvent() : 0;
        // The older form carries the address of the local variable, which therefore has to live
        // until Control returns.
        r.handle = newer ? ev : reinterpret_cast<uint64_t>(&ev);
        if (!ev || !Control(property, &r, sizeof(r))) {
            // The event was created here and is not yet in the table, so it must be closed now or
            // nothing would close it later.
            if (ev && m_port) m_port->CloseEvent(ev);
            handle = 0;
            DisplayError("ConfigureSubscription failed");
            return false;
        }
        m_eventHandles[type] = ev;
        handle = ev;
        return true;
    }
    VRDEventHandle ev = m_eventHandles[type];
    r.handle = newer ? ev : reinterpret_cast<uint64_t>(&ev);
    // The driver lets go of the event before it is closed, so it is not left with a closed handle.
    // On failure the handle stays in the table, where the second pass of Close finds it.
    if (!Control(property, &r, sizeof(r))) {
        DisplayError("ConfigureSubscription failed");
        return false;
    }
    if (m_port) m_port->CloseEvent(ev);
    m_eventHandles[type] = 0;
    handle = 0;
    return true;
}

bool CVRDWinDriverInterface::getInterruptCount(VRDInterruptEnum type, uint32_t* count) {
    if (!count) return false;
    bool newer = UseNewEventRecords();
    EventRecord r{};
    uint32_t property = newer ? kPropEvent : kPropEventOld;
    FillHeader(r.hdr, property, kGet);
    // In this request the code field holds eGetIntCount rather than an interrupt type. The type
    // field goes in as the interrupt type and comes back as the count.
    r.code = eGetIntCount;
    r.type = static_cast<uint32_t>(type);
    if (!Control(property, &r, sizeof(r))) {
        DisplayError("getInterruptCount() failed");
        return false;
    }
    *count = r.type;
    return true;
}

// Answers 0 both for a type out of range and for one without a subscription.
VRDEventHandle CVRDWinDriverInterface::GetInterruptEventHandle(VRDInterruptEnum type) {
    return (type >= 0 && type < eNumInterruptTypes) ? m_eventHandles[type] : 0;
}

// Returns true only when the event was signalled, and counts it then; a timeout leaves the count
// alone.
bool CVRDWinDriverInterface::WaitForInterrupt(VRDInterruptEnum type, uint32_t timeoutMs) {
    if (IsRemote()) return CVRDDriverInterface::WaitForInterrupt(type, timeoutMs);
    VRDEventHandle h = GetInterruptEventHandle(type);
    if (!h || !m_port) {
        // Without an event to wait on, the full timeout is still spent, so a caller that loops on
        // this method keeps its pace and does not spin.
        Sleep(timeoutMs);
        return false;
    }
    if (m_port->WaitEvent(h, timeoutMs) != 1) return false;
    BumpEventCount(type);
    return true;
}

bool CVRDWinDriverInterface::Ringflow(VRDRingflowCommand* c) {
    if (!c) return false;
    if (IsRemote()) {
        bool ok = CVRDDriverInterface::Ringflow(c);
        if (!ok) DisplayError("VRDRingflowRemote failed");
        return ok;
    }
    // Higher command numbers succeed without anything being sent.
    if (c->command > 14) return true;
    switch (c->command) {
        case 0:
            // A value4 of 0 or 1 fits the plain control record; from 2 upwards the longer record
            // is used, which has a field for it.
            if (c->value4 <= 1) {
                RingflowControlRecord r{};
                FillHeader(r.hdr, kPropRingflowControl, kSet);
                r.command = 0;
                r.code = c->circulationCode;
                r.value1 = c->value1;
                r.value2 = c->value2;
                r.value3 = c->value3;
                std::memcpy(r.options, c->options, 8);
                return Control(kPropRingflowControl, &r, sizeof(r));
            } else {
                RingflowInitMultiRecord r{};
                FillHeader(r.hdr, kPropRingflowInitMulti, kSet);
                r.command = 0;
                r.code = c->circulationCode;
                r.value1 = c->value1;
                r.value2 = c->value2;
                r.value3 = c->value3;
                r.value4 = c->value4;
                std::memcpy(r.options, c->options, 8);
                return Control(kPropRingflowInitMulti, &r, sizeof(r));
            }
        // These share one record, and each fills just the fields listed here: value1 for 7 and 10,
        // value2 for 10, the first option for 3. The others go out as 0 even if the caller set
        // them.
        case 1: case 2: case 3: case 6: case 7: case 9: case 10: {
            RingflowControlRecord r{};
            FillHeader(r.hdr, kPropRingflowControl, kSet);
            r.command = c->command;
            r.code = c->circulationCode;
            if (c->command == 7 || c->command == 10) r.value1 = c->value1;
            if (c->command == 10) r.value2 = c->value2;
            if (c->command == 3) r.options[0] = c->options[0];
            return Control(kPropRingflowControl, &r, sizeof(r));
        }
        // The caller's area must hold a full status record; it is left untouched when the request
        // fails.
        case 4: {
            if (!c->a) return false;
            RingflowStatusRecord r{};
            FillHeader(r.hdr, kPropRingflowStatus, kGet);
            r.command = 4;
            r.code = c->circulationCode;
            if (!Control(kPropRingflowStatus, &r, sizeof(r))) return false;
            std::memcpy(c->a, r.status, sizeof(r.status));
            return true;
        }
        case 5: {
            if (!c->a) return false;
            RingflowFrameStampRecord r{};
            FillHeader(r.hdr, kPropRingflowFrameStamp, kGet);
            r.command = 5;
            r.code = c->circulationCode;
            r.frame = c->value1;
            // The stamp travels both ways: the caller's content is sent along and then replaced by
            // the reply, so it has to be initialised before the call.
            std::memcpy(r.stamp, c->a, sizeof(r.stamp));
            if (!Control(kPropRingflowFrameStamp, &r, sizeof(r))) return false;
            std::memcpy(c->a, r.stamp, sizeof(r.stamp));
            return true;
        }
        case 13: {
            if (!c->a) return false;
            RingflowStampExtRecord r{};
            FillHeader(r.hdr, kPropRingflowFrameStampExt, kGet);
            r.command = 13;
            r.code = c->circulationCode;
            r.value1 = c->value1;
            std::memcpy(r.stamp, c->a, sizeof(r.stamp));
            // The extension is optional. Without one, zeros are sent and the returned extension is
            // dropped.
            if (c->b) std::memcpy(r.extension, c->b, sizeof(r.extension));
            if (!Control(kPropRingflowFrameStampExt, &r, sizeof(r))) return false;
            std::memcpy(c->a, r.stamp, sizeof(r.stamp));
            if (c->b) std::memcpy(c->b, r.extension, sizeof(r.extension));
            return true;
        }
        case 14: {
            if (!c->a) return false;
            RingflowStampExtRecord r{};
            FillHeader(r.hdr, kPropRingflowCommand14, kSet);
            r.command = 14;
            r.code = c->circulationCode;
            // For this command the first pointer supplies the extension, not a stamp, and nothing
            // is copied back.
            std::memcpy(r.extension, c->a, sizeof(r.extension));
            return Control(kPropRingflowCommand14, &r, sizeof(r));
        }
        // The three transfers differ in what they add: 8 sends the descriptor, 11 adds optional
        // timecodes, and 12 also an optional extension. The second pointer is the result area,
        // sent in and overwritten on success.
        case 8: case 11: case 12: {
            if (!c->a || !c->b) return false;
            RingflowTransferDescriptor desc;
            std::memcpy(&desc, c->a, sizeof(desc));
            const uint64_t audioAddress = desc.audioAddress;
            const uint32_t audioBytes = desc.audioBytes;
            // Audio length and address must be multiples of 4, and are checked only when there is
            // audio: 4098 bytes leave a remainder of 2 and are refused, while 0 bytes skip both
            // tests.
            if (audioBytes != 0) {
                if (audioBytes % 4 != 0) {
                    DisplayError("TransferRingflow failed - audio buffer size not mod 4");
                    return false;
                }
                if (audioAddress % 4 != 0) {
                    DisplayError("TransferRingflow failed - audio buffer address not mod 4");
                    return false;
                }
            }
            uint32_t property = c->command == 8 ? kPropRingflowTransfer
                                : c->command == 11 ? kPropRingflowTransferTC : kPropRingflowTransferTCExt;
            uint32_t inBytes = kTransferInBytes[c->command == 8 ? 0 : c->command == 11 ? 1 : 2];
            // The record is followed by its 160-byte result area (preset from B).
            std::vector<uint8_t> buffer(sizeof(RingflowTransferRecord) + kTransferOutBytes, 0);
            RingflowTransferRecord* r = reinterpret_cast<RingflowTransferRecord*>(buffer.data());
            FillHeader(r->hdr, property, kGet);
            r->command = c->command;
            std::memcpy(r->descriptor, c->a, sizeof(r->descriptor));
            if (c->command != 8 && c->c) std::memcpy(r->timecodes, c->c, sizeof(r->timecodes));
            if (c->command == 12 && c->d) std::memcpy(r->extension, c->d, sizeof(r->extension));
            // The result area starts right after the bytes used by this command, not after the
            // whole record structure. It is filled last because for a shorter form it may lie over
            // the unused tail of the record.
            uint8_t* out = buffer.data() + inBytes;
            std::memcpy(out, c->b, kTransferOutBytes);
            uint32_t returned = 0;
            bool ok = m_port && m_port->IoControl(CodeForProperty(property), buffer.data(), inBytes,
                                                  kTransferOutBytes, &returned);
            if (!ok) {
                if (m_displayErrors) {
                    // If the port failed without setting errno, EIO supplies a usable text.
                    const char* why = std::strerror(errno ? errno : EIO);
                    DisplayError(why);
                    std::printf("Ringflow transfer failed: %s\n", why);
                }
                return false;
            }
            std::memcpy(c->b, out, kTransferOutBytes);
            return true;
        }
        default:
            return false;
    }
}

// The message states its own length, which serves for both directions, so the reply overwrites it
// in place and the buffer must really have sz bytes. The code is complete as it stands, so it does
// not pass through CodeForProperty.
bool CVRDWinDriverInterface::SendMessage(VRDMsgHeader* message) {
    if (!message || !m_port) return false;
    uint32_t returned = 0;
    return m_port->IoControl(kCodeMessage, message, message->sz, message->sz, &returned);
}

bool CVRDWinDriverInterface::Reserved27(uint32_t, uint32_t) { return false; }

bool CVRDWinDriverInterface::GetDriverVersionRegister(uint32_t* value) {
    if (!value) return false;
    return ReadRegister(kVRegDriverVersion, *value);
}

bool CVRDWinDriverInterface::DriverGetBitFileInformation(VRDBitFileInfo& info, uint32_t bitfileKind) {
    if (IsRemote()) {
        bool ok = CVRDDriverInterface::DriverGetBitFileInformation(info, bitfileKind);
        if (!ok) DisplayError("VRDDriverGetBitFileInformationRemote failed");
        return ok;
    }
    for (const BitfileType& t : kBitfileTypes) {
        if (t.device != m_deviceID) continue;
        ReadFlashBitfileInformation(info);  // the answer is true even when the parse fails
        // These fields are set after the flash read so that they replace whatever it stored in
        // them.
        info.bitfileType = t.type;
        info.word0 = 0;
        info.word1 = 0;
        info.recordSize = sizeof(VRDBitFileInfo);
        info.word88 = 0;
        return true;
    }
    BitfileInfoRequest r{};
    FillHeader(r.hdr, kPropBitfileInfo, kGet);
    if (!Control(kPropBitfileInfo, &r, sizeof(r))) {
        DisplayError("DriverGetBitFileInformation failed");
        return false;
    }
    std::memcpy(&info, r.info, sizeof(info));
    return true;
}

// Saves the registers, turns the interrupts off, requests the new bitfile and writes the registers
// back, except those excluded by IsPreservedOnSwitch. The result is that of the bitfile write
// alone. Bitfile 0 means no switch and succeeds. Interrupts are not turned on again here.
bool CVRDWinDriverInterface::SwitchBitfile(VRDDeviceID deviceID, uint32_t bitfile) {
    if (bitfile == 0) return true;
    // The highest register number is itself included, hence the extra one.
    uint32_t n = GetMaxRegisterNumber(deviceID) + 1;
    std::vector<uint32_t> saved;
    try {
        saved.resize(n, 0);
    } catch (...) {
        DisplayError("CVRDWinDriverInterface::SwitchBitfile() failed to download new bitfile: out of memory.");
        return false;
    }
    for (uint32_t r = 0; r < n; ++r) ReadRegister(r, saved[r]);
    for (int t = 0; t < eNumInterruptTypes; ++t) ConfigureInterrupt(false, static_cast<VRDInterruptEnum>(t));
    bool ok = WriteRegister(kVRegBitfile, bitfile);
    for (uint32_t r = 0; r < n; ++r)
        if (IsPreservedOnSwitch(r)) WriteRegister(r, saved[r]);
    return ok;
}

// Returns whether the text was printed, not whether an operation succeeded.
bool CVRDWinDriverInterface::DisplayError(const char* text) {
    if (!m_displayErrors) return false;
    std::fprintf(stderr, "CVRDWinDriverInterface: %s\n", text ? text : "");
    return true;
}

// A signal can end nanosleep early; it then stores the remaining time in ts, and the loop sleeps
// just that rest. 1500 ms is split into 1 s and 500000000 ns.
uint32_t CVRDWinDriverInterface::Sleep(uint32_t milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
    return milliseconds;
}

// ---- Ownership ------------------------------------------------------------

bool CVRDWinDriverInterface::IsProcessAlive(int32_t pid) { return ZAVProcess::IsAlive(pid); }

// The lock that keeps two claimants of one board apart. It must belong to the
// board, not to the opener's shared-name prefix: a local board's lock is an
// exclusive file lock on the board's own shared-memory object (released by
// the kernel if the holder dies); a remote board uses the named lock.
class BoardClaimLock {
public:
    // Falls back to the named lock when there is no object path or the object cannot be opened.
    // After construction exactly one of m_fd and m_named is usable, and the other methods choose
    // by m_named.
    explicit BoardClaimLock(CVRDWinDriverInterface& board) {
        const std::string path = board.m_port ? board.m_port->ObjectPath() : std::string();
        if (!path.empty()) m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) m_named.reset(new ZAVLock(board.ClaimLockName().c_str()));
    }
    // Releases a lock still held, so an early return or an exception in the holder cannot leave
    // the board locked.
    ~BoardClaimLock() {
        Unlock();
        if (m_fd >= 0) ::close(m_fd);
    }
    // Tries at least once, even with a timeout of 0, then about every millisecond. The timeout
    // counts sleeps rather than clock time, so the real wait can be somewhat longer.
    bool Lock(int32_t timeoutMs) {
        if (m_named) return m_held = m_named->Lock(timeoutMs) > 0;
        for (int32_t waited = 0;; ++waited) {
            // A file lock belongs to the open file description, and each object opens its own. Two
            // of these objects therefore exclude each other even within one process.
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return m_held = true;
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (waited >= timeoutMs) return false;
            ::usleep(1000);
        }
    }
    void Unlock() {
        // Makes a second call harmless, which the destructor needs after an explicit Unlock.
        if (!m_held) return;
        m_held = false;
        if (m_named) m_named->Unlock();
        else ::flock(m_fd, LOCK_UN);
    }

private:
    int m_fd = -1;
    std::unique_ptr<ZAVLock> m_named;
    bool m_held = false;
};

// A false result means either that the lock was not obtained or that the work itself returned
// false. With the file lock, work must not claim or release the same board, because those methods
// take the lock again and would wait until they time out.
bool CVRDWinDriverInterface::WithBoardLock(const std::function<bool()>& work, int32_t timeoutMs) {
    BoardClaimLock lock(*this);
    if (!lock.Lock(timeoutMs)) return false;
    const bool ok = work();
    lock.Unlock();
    return ok;
}

std::string CVRDWinDriverInterface::ClaimLockName() {
    // One lock per board: named by where it is and its serial number.
    uint32_t low = 0, high = 0;
    ReadRegister(kRegSerialNumberLow, low);
    ReadRegister(kRegSerialNumberHigh, high);
    char name[160];
    // The serial number is printed high word first, each padded to eight digits: high 1 and low 2
    // give 0000000100000002. The host name keeps remote boards apart from local ones.
    std::snprintf(name, sizeof(name), "Global\\ZAVBoardClaim-%s-%08x%08x", IsRemote() ? m_hostName.c_str() : "local",
                  high, low);
    return name;
}

// A pid of 0 is taken as a free board by ClaimBoardForApplication. When the second read fails,
// appCode has already been replaced, so check the result before using either value.
bool CVRDWinDriverInterface::GetBoardOwner(uint32_t& appCode, int32_t& pid) {
    if (!ReadRegister(kVRegOwnerCode, appCode)) return false;
    uint32_t p = 0;
    if (!ReadRegister(kVRegOwnerPid, p)) return false;
    pid = static_cast<int32_t>(p);
    return true;
}

// The release is requested by writing the owner's pid; the claim count is cleared only once that
// write was accepted.
bool CVRDWinDriverInterface::ReleaseBoardOnBehalf(uint32_t, int32_t pid) {
    if (!WriteRegister(kVRegReleaseFor, static_cast<uint32_t>(pid))) return false;
    WriteRegister(kVRegClaimCount, 0);
    return true;
}

// Succeeds at once for the present owner, otherwise waits for the board to become free. The owner
// is looked at up to 20 times with 50 ms between, so a busy board is given up after about a second
// plus any time spent on the lock.
bool CVRDWinDriverInterface::ClaimBoardForApplication(uint32_t appCode, int32_t pid) {
    // The register sequence is not atomic: a lock of the board's keeps two
    // claimants of a free board apart.
    BoardClaimLock lock(*this);
    if (!lock.Lock(5000)) return false;
    uint32_t ownerCode = 0;
    int32_t ownerPid = 0;
    GetBoardOwner(ownerCode, ownerPid);
    // An owner that has died cannot release the board itself, so that is done for it before the
    // waiting starts.
    if (!IsProcessAlive(ownerPid)) ReleaseBoardOnBehalf(ownerCode, ownerPid);
    bool free = false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        ownerCode = 0;
        ownerPid = 0;
        GetBoardOwner(ownerCode, ownerPid);
        if (ownerPid == 0) {
            free = true;
            break;
        }
        // Both code and pid must match; the same application code in another process is a
        // different owner.
        if (ownerCode == appCode && ownerPid == pid) {
            bool ok = WriteRegister(kVRegClaimCount, 1);
            lock.Unlock();
            return ok;
        }
        // Let the owner release while we wait.
        lock.Unlock();
        Sleep(50);
        // If the lock cannot be taken again, nothing is held and there is nothing to undo.
        // Otherwise the loop ends with the lock held, which the writes below depend on.
        if (!lock.Lock(5000)) return false;
    }
    bool ok = false;
    if (free && WriteRegister(kVRegOwnerCode, appCode)) {
        // The pid is written last because it decides whether the board counts as free: until then,
        // code and count can be set up without the board looking owned.
        WriteRegister(kVRegClaimCount, 0);
        WriteRegister(kVRegClaimCount, 1);
        ok = WriteRegister(kVRegOwnerPid, static_cast<uint32_t>(pid));
    }
    lock.Unlock();
    return ok;
}

// Undoes one claim. With a count of 3 one claim is dropped and the board stays owned; with 1 it is
// released fully; with 0 there is nothing to do and the call succeeds. A caller that is not the
// owner gets false.
bool CVRDWinDriverInterface::ReleaseBoardForApplication(uint32_t appCode, int32_t pid) {
    BoardClaimLock lock(*this);
    if (!lock.Lock(5000)) return false;
    uint32_t ownerCode = 0, count = 0;
    int32_t ownerPid = 0;
    bool ok;
    // The reads come first in the condition, so the comparisons are made only on values that were
    // really read.
    if (!GetBoardOwner(ownerCode, ownerPid) || !ReadRegister(kVRegClaimCount, count) || ownerCode != appCode ||
        ownerPid != pid)
        ok = false;
    else if (count > 1)
        ok = WriteRegister(kVRegClaimDrop, 1);
    else if (count == 1)
        ok = ReleaseBoardOnBehalf(appCode, pid);
    else
        ok = true;
    lock.Unlock();
    return ok;
}

bool CVRDWinDriverInterface::SetOutputTimecodeOffset(uint32_t value)
{
    return WriteRegister(kVRegOutputTimecodeOffset, value);
}

bool CVRDWinDriverInterface::SetOutputTimecodeType(uint32_t value)
{
    return WriteRegister(kVRegOutputTimecodeType, value);
}
