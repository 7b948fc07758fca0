// The simulated board behind the driver port: turns each control record of
// the driver contract (ZAVDriverProtocol.h, and the tagged message records)
// into operations on a ZAVSimBoard, and implements interrupt events on the
// board's clock so that no daemon is needed: a wait sleeps until the next
// field or frame boundary of the channel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "simboard/ZAVDriverPort.h"
#include "simboard/ZAVSimBoard.h"

class ZAVSimBoardPort : public ZAVDriverPort {
public:
  // Opens board number `index` of the registry (made from the configuration
  // on first use). share false asks for exclusive use.
  static std::unique_ptr<ZAVSimBoardPort> Open(uint32_t index, bool share, std::string* error = nullptr);
  ~ZAVSimBoardPort() override;

  bool IoControl(uint32_t code, void* buffer, uint32_t inBytes, uint32_t outBytes, uint32_t* returned) override;
  uint64_t CreateEvent() override;
  void CloseEvent(uint64_t handle) override;
  int WaitEvent(uint64_t handle, uint32_t timeoutMs) override;
  std::string InstanceId() const override;
  std::string ObjectPath() const override;

  ZAVSimBoard& Board() { return *m_board; }
  uint32_t HandleId() const { return m_handleId; }

  // How many bytes a frame buffer takes for (device ID, frame geometry,
  // frame-buffer format): DMA turns a frame number into an address with it.
  // The SDK installs its device tables here; without a hook frames are 8 MiB.
  using FrameSizeHook = std::function<uint32_t(uint32_t deviceID, uint32_t geometry, uint32_t format)>;
  static void SetFrameSizeHook(FrameSizeHook hook);
  // The picture layout of a channel's frames (size, row bytes, frame-buffer
  // format; the frame size is the board's), which a Ringflow ring keeps from
  // its init on. The SDK installs its
  // format tables here; without a hook a channel is 1920x1080 8-bit 4:2:2.
  using RasterHook = std::function<bool(ZAVSimBoard& board, uint32_t channel, zavsim::ZAVSimRaster* raster)>;
  static void SetRasterHook(RasterHook hook);
  // The raster of `channel` as the hook (or the default) gives it.
  zavsim::ZAVSimRaster ChannelRaster(uint32_t channel);

private:
  struct Event {
    int32_t type = -1;  // subscribed interrupt type, -1 none
    uint64_t consumed = 0;
  };
  ZAVSimBoardPort() = default;
  bool Register(void* buffer, uint32_t inBytes);
  bool Map(void* buffer, uint32_t inBytes);
  bool Interrupt(void* buffer, uint32_t inBytes);
  bool EventControl(uint32_t property, void* buffer, uint32_t inBytes);
  bool Dma(void* buffer, uint32_t inBytes);
  bool DmaSegmented(void* buffer, uint32_t inBytes);
  bool Ringflow(uint32_t property, void* buffer, uint32_t inBytes);
  bool FrameStamp(void* buffer, uint32_t inBytes);
  bool Transfer(uint32_t property, void* buffer, uint32_t inBytes, uint32_t outBytes);
  bool BitfileInfo(void* buffer, uint32_t inBytes);
  bool Message(void* buffer, uint32_t inBytes);
  uint64_t FrameBytes();
  Event* FindEvent(uint64_t handle);

  std::unique_ptr<ZAVSimBoard> m_board;
  uint32_t m_handleId = 0;
  std::mutex m_mutex;
  std::map<uint64_t, std::unique_ptr<Event>> m_events;
  uint64_t m_nextEvent = 1;
  std::vector<uint64_t> m_locked;  // host buffers locked through DMA engine 0
};
