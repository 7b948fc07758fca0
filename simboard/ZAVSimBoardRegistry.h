// The list of simulated boards, in a shared-memory object of its own
// ("registry"): board numbers are positions in this list, so every process
// sees the boards in the same stable order, and opening one past the last
// fails. It is made from the configuration (ZAVSimBoardConfig) by the first
// process that looks for boards; the command-line tool adds and removes
// boards later and counts device arrivals and removals for watchers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simboard/ZAVSimBoardModel.h"
#include "simboard/ZAVSimShm.h"

class ZAVSimBoardRegistry {
public:
  static constexpr uint32_t kMaxBoards = 64;
  struct Entry {
    uint32_t id;  // names the board's object ("board.<id>")
    ZAVSimBoardModel model;
  };

  ZAVSimBoardRegistry() = default;
  ZAVSimBoardRegistry(const ZAVSimBoardRegistry&) = delete;
  ZAVSimBoardRegistry& operator=(const ZAVSimBoardRegistry&) = delete;

  // Maps the registry, making it (and its boards) from the configuration when
  // it does not exist yet.
  bool Attach(std::string* error = nullptr);

  std::vector<Entry> List();
  // Board number `index` in the stable order.
  bool Find(uint32_t index, Entry* entry);

  // Adds a board at the end; a serial of 0 gets "SIM" and five digits.
  bool Add(const ZAVSimBoardModel& model, Entry* added, std::string* error);
  // Removes board number `index`; later boards move up one place.
  bool Remove(uint32_t index, std::string* error);

  // Device arrival and removal counters (bumped by Add and Remove, or by the
  // tool's signal command) and a wait for either to change.
  uint32_t Arrivals();
  uint32_t Removals();
  void SignalArrival();
  void SignalRemoval();
  // True when either counter differs from the given values within the time-out.
  bool WaitForChange(uint32_t arrivals, uint32_t removals, uint32_t timeoutMs);

  // Removes every board and the registry itself (the next Attach starts from
  // the configuration again).
  static void DestroyAll();

private:
  struct Shared;
  Shared* S() const { return static_cast<Shared*>(m_shm.Data()); }
  bool CreateFromConfig(std::string* error);
  ZAVSimShm m_shm;
};
