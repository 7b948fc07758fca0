// The narrow port through which the SDK's driver boundary reaches a board:
// one I/O-control operation (a control code and its record, in and out in the
// same buffer) plus the event objects that interrupt subscriptions hand to the
// driver. The simulated board implements it today; a remote board or a real
// Linux driver can stand behind the same four calls.
#pragma once

#include <cstdint>
#include <string>

class ZAVDriverPort {
public:
  virtual ~ZAVDriverPort();

  // Sends one control record. The buffer holds inBytes on entry; on success
  // the driver has written at most outBytes back and *returned says how many.
  virtual bool IoControl(uint32_t code, void* buffer, uint32_t inBytes, uint32_t outBytes,
                         uint32_t* returned) = 0;

  // An auto-reset event that a subscription record carries as its handle.
  // 0 means failure.
  virtual uint64_t CreateEvent() = 0;
  virtual void CloseEvent(uint64_t handle) = 0;
  // 1 signalled, 0 time-out, -1 bad handle.
  virtual int WaitEvent(uint64_t handle, uint32_t timeoutMs) = 0;

  // The device-instance identifier of the board (the PCI device code is read
  // from it).
  virtual std::string InstanceId() const = 0;

  // A file that stands for the board itself (the same for every process that
  // opens it, whatever its own name prefixes), for locks that must belong to
  // the board. Empty when the port has none.
  virtual std::string ObjectPath() const;
};
