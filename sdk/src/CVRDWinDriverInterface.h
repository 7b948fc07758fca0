// The driver boundary: the only place where the system talks to the driver of
// the video boards. It finds a board, opens it and turns each driver-level
// operation into one control record sent through the board's driver port
// (ZAVDriverPort; the simulated board stands behind it on these machines).
// Boards opened with a host name go through the remote-device client instead.
// It also carries board ownership across processes.
#ifndef CVRDWINDRIVERINTERFACE_H
#define CVRDWINDRIVERINTERFACE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/src/CVRDDriverInterface.h"

class ZAVDriverPort;

class CVRDWinDriverInterface : public CVRDDriverInterface {
public:
    CVRDWinDriverInterface();
    ~CVRDWinDriverInterface() override;

    bool Open(uint32_t boardNumber, bool displayErrors, uint32_t boardType, const char* hostName) override;
    bool SetShareMode(bool share) override;
    bool SetOptionFlag(bool flag) override;
    bool Close() override;
    bool WriteRegister(uint32_t reg, uint32_t value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0) override;
    using CVRDDriverInterface::ReadRegister;
    bool ReadRegister(uint32_t reg, uint32_t& value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0) override;
    bool ClearVirtualRegister10054() override;
    bool DmaTransfer(uint32_t engine, bool read, uint32_t frame, void* hostBuffer, uint32_t cardOffset,
                     uint32_t bytes, bool wait) override;
    bool DmaUnlockAll() override;
    bool DmaUnlock(void* hostBuffer) override;
    bool DmaLock(void* hostBuffer, uint32_t bytes) override;
    bool ConfigureInterrupt(bool enable, VRDInterruptEnum type) override;
    bool MapFrameBuffers() override;
    bool UnmapFrameBuffers() override;
    bool MapMemoryWindow1() override;
    bool UnmapMemoryWindow1() override;
    bool MapMemoryWindow2() override;
    bool UnmapMemoryWindow2() override;
    bool ConfigureSubscription(bool subscribe, VRDInterruptEnum type, VRDEventHandle& handle) override;
    bool getInterruptCount(VRDInterruptEnum type, uint32_t* count) override;
    bool WaitForInterrupt(VRDInterruptEnum type, uint32_t timeoutMs) override;
    bool Ringflow(VRDRingflowCommand* command) override;
    bool SendMessage(VRDMsgHeader* message) override;
    bool Reserved27(uint32_t a, uint32_t b) override;
    bool GetDriverVersionRegister(uint32_t* value) override;
    bool DriverGetBitFileInformation(VRDBitFileInfo& info, uint32_t bitfileKind) override;
    bool SwitchBitfile(VRDDeviceID deviceID, uint32_t bitfile) override;
    bool DisplayError(const char* text) override;
    virtual uint32_t Sleep(uint32_t milliseconds);

    // The stored subscription event of a type, 0 when none.
    VRDEventHandle GetInterruptEventHandle(VRDInterruptEnum type);

    bool DmaTransferSegmented(uint32_t engine, bool read, uint32_t frame, void* hostBuffer, uint32_t cardOffset,
                              uint32_t bytes, uint32_t segments, uint32_t hostPitch, uint32_t cardPitch, bool wait);
    bool DmaP2P(uint32_t engine, uint32_t channel, bool prepare, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
                uint32_t a4, uint32_t a5, CHANNEL_P2P_STRUCT* p2p);

    // Ownership of the board across processes (virtual registers
    // kVRegClaimCount, kVRegClaimDrop, kVRegOwnerPid, kVRegOwnerCode,
    // kVRegReleaseFor). Codes are four-character codes ('ZoRa').
    bool ClaimBoardForApplication(uint32_t appCode, int32_t pid);
    bool ReleaseBoardForApplication(uint32_t appCode, int32_t pid);
    bool GetBoardOwner(uint32_t& appCode, int32_t& pid);
    bool ReleaseBoardOnBehalf(uint32_t appCode, int32_t pid);
    // Runs `work` holding the board's lock across processes (the one that
    // keeps two claimants apart), for steps that read the board's state and
    // then change it, which another process must not split. False when the
    // lock is not had within timeoutMs, else what `work` answers.
    bool WithBoardLock(const std::function<bool()>& work, int32_t timeoutMs = 5000);
    bool SetOutputTimecodeOffset(uint32_t value);
    bool SetOutputTimecodeType(uint32_t value);

    // Whether a process exists (a live process of another user counts).
    static bool IsProcessAlive(int32_t pid);
    // PCI device code from a device-instance identifier: "DB01".."DB11" give
    // 0xDB01..0xDB11, anything else 0.
    static uint32_t PciCodeFromInstanceId(const std::string& instanceId);

private:
    bool Control(uint32_t property, void* record, uint32_t inBytes, uint32_t outBytes = 0);
    bool UseNewEventRecords();
    std::string ClaimLockName();
    friend class BoardClaimLock;

    std::string m_instanceId;  // device-instance identifier of the open board
    std::unique_ptr<ZAVDriverPort> m_port;
    bool m_shareMode = true;
    bool m_optionFlag = false;
    std::vector<void*> m_lockedBuffers;
};

#endif
