// Root of the SDK's card class tree: the state every way of reaching a board
// shares (board number, device ID, open flag, interrupt event handles and
// counts, frame-buffer geometry, the remote connection) and the driver-level
// virtual operations that all card code calls. The local variants live in
// CVRDWinDriverInterface; the bodies here are the remote ones (through the
// remote-device client) and the platform-neutral helpers.
//
// The order of the virtual operations is part of the interface.
#ifndef CVRDDRIVERINTERFACE_H
#define CVRDDRIVERINTERFACE_H

#include <cstdint>
#include <string>

#include "sdk/include/VRDDriverRecords.h"
#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDInterrupts.h"

constexpr uint32_t BOARDTYPE_VRD = 256;

// Event handle of a subscription: an event of the driver port, 0 when none.
typedef uint64_t VRDEventHandle;

class CVRDDriverInterface {
public:
    CVRDDriverInterface();
    virtual ~CVRDDriverInterface();
    CVRDDriverInterface(const CVRDDriverInterface&) = delete;
    CVRDDriverInterface& operator=(const CVRDDriverInterface&) = delete;

    virtual bool Open(uint32_t boardNumber, bool displayErrors, uint32_t boardType, const char* hostName) = 0;
    virtual bool SetShareMode(bool share) = 0;
    virtual bool SetOptionFlag(bool flag) = 0;
    virtual bool Close() = 0;
    virtual bool WriteRegister(uint32_t reg, uint32_t value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0);
    virtual bool ReadRegister(uint32_t reg, uint32_t* value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0);
    virtual bool ReadRegister(uint32_t reg, uint32_t& value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0);
    virtual bool ReadRegisterMulti(uint32_t count, uint32_t* failingRegister, VRDRegisterInfo* records);
    virtual bool ClearVirtualRegister10054() = 0;
    virtual bool DmaTransfer(uint32_t engine, bool read, uint32_t frame, void* hostBuffer, uint32_t cardOffset,
                             uint32_t bytes, bool wait) = 0;
    virtual bool DmaUnlockAll() = 0;
    virtual bool DmaUnlock(void* hostBuffer) = 0;
    virtual bool DmaLock(void* hostBuffer, uint32_t bytes) = 0;
    virtual bool ConfigureInterrupt(bool enable, VRDInterruptEnum type) = 0;
    virtual bool MapFrameBuffers() = 0;
    virtual bool UnmapFrameBuffers() = 0;
    virtual bool MapMemoryWindow1() = 0;
    virtual bool UnmapMemoryWindow1() = 0;
    virtual bool MapMemoryWindow2() = 0;
    virtual bool UnmapMemoryWindow2() = 0;
    virtual bool ConfigureSubscription(bool subscribe, VRDInterruptEnum type, VRDEventHandle& handle);
    virtual bool getInterruptCount(VRDInterruptEnum type, uint32_t* count) = 0;
    virtual bool WaitForInterrupt(VRDInterruptEnum type, uint32_t timeoutMs);
    virtual bool Ringflow(VRDRingflowCommand* command);
    virtual bool SendMessage(VRDMsgHeader* message);
    virtual bool Reserved27(uint32_t a, uint32_t b) = 0;
    virtual bool GetDriverVersionRegister(uint32_t* value) = 0;
    virtual uint32_t Reserved29();
    virtual bool IsOpenEntry();
    virtual bool IsOpen();
    virtual void UpdateFrameBufferInfo(VRDFrameGeometry geometry, VRDFrameBufferFormat format);
    virtual std::string GetHostName();
    virtual uint32_t GetSlotNumber();
    virtual uint32_t Reserved35(uint32_t a);
    virtual uint32_t GetFrameBufferCount();
    virtual int32_t GetLastFrameBuffer();
    virtual uint32_t GetFrameBufferBytes();
    virtual bool DriverGetBitFileInformation(VRDBitFileInfo& info, uint32_t bitfileKind);
    virtual bool DriverGetBuildInformation(VRDBuildInfo& info);
    virtual bool SwitchBitfile(VRDDeviceID deviceID, uint32_t bitfile);
    virtual uint32_t GetRemoteProtocolVersion();
    virtual bool IsRemote();
    virtual bool DisplayError(const char* text);
    virtual bool OpenRemote(uint32_t boardNumber, bool displayErrors, uint32_t boardType, const char* hostName);
    virtual bool CloseRemote();
    virtual bool ReadFlashBitfileInformation(VRDBitFileInfo& info);
    virtual VRDInterruptEnum BumpEventCount(VRDInterruptEnum type);
    virtual CVRDDriverInterface& Reserved49(uint32_t a);

    // Parses an FPGA bitstream header (the first 256 bytes of the flash).
    static bool ParseBitstreamHeader(const uint8_t* bytes, size_t size, VRDBitFileInfo& info);

protected:
    // The remote bodies report a connection that can no longer be used by
    // closing the socket; every later request then fails.
    void DropBrokenConnection(int clientResult);

    uint16_t m_boardNumber = 0;
    bool m_isOpen = false;
    uint32_t m_boardType = BOARDTYPE_VRD;
    VRDDeviceID m_deviceID = DEVICE_ID_NOTFOUND;
    bool m_displayErrors = false;
    uint32_t m_slotNumber = 0;
    int m_socket = -1;
    std::string m_hostName;
    int32_t m_remoteHandle = -1;
    uint32_t m_remoteProtocolVersion = 0;
    VRDEventHandle m_eventHandles[eNumInterruptTypes] = {};
    uint32_t m_eventCounts[eNumInterruptTypes] = {};
    void* m_frameBufferBase = nullptr;
    void* m_memoryWindow1 = nullptr;
    uint32_t m_memoryWindowSize = 0;
    void* m_memoryWindow2 = nullptr;
    uint32_t m_numFrameBuffers = 0;
    uint32_t m_frameBufferSize = 0;
};

#endif
