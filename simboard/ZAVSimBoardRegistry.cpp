/*
 * Keeps the list of simulated boards in one shared-memory object that every process attaches to.
 * The first process to attach creates it from the configuration and publishes it by storing the
 * magic number last; others wait for that number. The list is read and changed under a lock in the
 * shared memory, while arrival and removal counters are read without it and wake waiters through a
 * futex. Apart from DestroyAll, which maps the object itself, the public calls need a successful
 * Attach first and otherwise return an empty or failing result.
 */
#include "simboard/ZAVSimBoardRegistry.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "simboard/ZAVRobustMutex.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardConfig.h"

namespace {
constexpr uint32_t kRegistryMagic = 0x5A535247;  // 'ZSRG'
constexpr uint32_t kRegistryVersion = 1;
const char* const kRegistryName = "registry";
}  // namespace

// Processes map this structure directly, so its layout is a contract between programs;
// kRegistryVersion is what tells two layouts apart.
struct ZAVSimBoardRegistry::Shared {
  uint32_t magic;
  uint32_t version;
  pthread_mutex_t lock;
  uint32_t count;
  uint32_t nextId;
  uint32_t arrivals;  // futex words
  uint32_t removals;
  uint32_t changes;   // arrivals + removals, the word waiters sleep on
  uint32_t pad;
  Entry entries[kMaxBoards];
};

// Opens the registry or, if there is none, creates it. Several processes may try at once, so
// losing a race leads to another attempt, up to 50 with 2 ms between them.
bool ZAVSimBoardRegistry::Attach(std::string* error) {
  if (m_shm.IsOpen()) return true;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::string why;
    if (m_shm.Open(kRegistryName, ZAVSimShm::Mode::OpenExisting, 0, &why)) {
      if (m_shm.Size() < sizeof(Shared)) {
        m_shm.Close();
        if (error) *error = "the board registry has a foreign layout";
        return false;
      }
      // The object is visible before its creator has filled it, so this waits up to 400 * 5 ms,
      // about 2 s, for the magic number.
      for (int i = 0; i < 400 && __atomic_load_n(&S()->magic, __ATOMIC_ACQUIRE) != kRegistryMagic; ++i) usleep(5000);
      if (S()->magic != kRegistryMagic || S()->version != kRegistryVersion) {
        m_shm.Close();
        if (error) *error = "the board registry is not ready (remove it with 'simboardctl remove all')";
        return false;
      }
      return true;
    }
    if (m_shm.Open(kRegistryName, ZAVSimShm::Mode::CreateExclusive, sizeof(Shared), &why)) {
      // When the configuration cannot be used, the name is removed again, so a later attempt
      // starts afresh instead of waiting on a registry that never becomes ready.
      if (CreateFromConfig(error)) return true;
      m_shm.Close();
      ZAVSimShm::Unlink(kRegistryName);
      return false;
    }
    // These codes mean that another process created or removed the object between the two opens,
    // or that it is briefly unavailable. Anything else is final.
    if (errno != EEXIST && errno != ENOENT && errno != EAGAIN) {
      if (error) *error = why;
      return false;
    }
    usleep(2000);
  }
  if (error) *error = "cannot open the board registry";
  return false;
}

// Fills the list without taking the lock, because no other process uses the contents before the
// magic number is set.
bool ZAVSimBoardRegistry::CreateFromConfig(std::string* error) {
  Shared* s = S();
  if (!ZAVRobustMutex::Init(&s->lock)) {
    if (error) *error = "cannot initialise the registry lock";
    return false;
  }
  s->version = kRegistryVersion;
  s->nextId = 1;
  std::vector<ZAVSimBoardModel> boards;
  if (!ZAVSimBoardConfig::Load(&boards, error)) return false;
  if (boards.size() > kMaxBoards) {
    if (error) *error = "more than 64 boards configured";
    return false;
  }
  for (ZAVSimBoardModel& m : boards) {
    uint32_t id = s->nextId++;
    // A board left behind by an earlier registry of the same name is stale.
    ZAVSimBoard::Destroy(id);
    if (m.serial == 0) {
      char text[16];
      // Always eight characters, the most a serial holds: id 7 gives "SIM00007", and the remainder
      // keeps id 100007 at five digits as well.
      std::snprintf(text, sizeof(text), "SIM%05u", id % 100000u);
      m.serial = ZAVSimBoardModel::SerialFromText(text);
    }
    std::string why;
    if (!ZAVSimBoard::Create(id, m, &why)) {
      // Boards created before the failing one are destroyed, since the caller discards the
      // registry that lists them.
      for (uint32_t i = 0; i < s->count; ++i) ZAVSimBoard::Destroy(s->entries[i].id);
      if (error) *error = "cannot create a board: " + why;
      return false;
    }
    s->entries[s->count++] = Entry{id, m};
  }
  // The release store pairs with the acquire load in Attach, so whoever sees the magic number also
  // sees the finished entries.
  __atomic_store_n(&s->magic, kRegistryMagic, __ATOMIC_RELEASE);
  return true;
}

std::vector<ZAVSimBoardRegistry::Entry> ZAVSimBoardRegistry::List() {
  std::vector<Entry> out;
  if (!m_shm.IsOpen()) return out;
  ZAVRobustGuard g(&S()->lock);
  if (!g.Held()) return out;
  for (uint32_t i = 0; i < S()->count && i < kMaxBoards; ++i) out.push_back(S()->entries[i]);
  return out;
}

bool ZAVSimBoardRegistry::Find(uint32_t index, Entry* entry) {
  if (!m_shm.IsOpen()) return false;
  ZAVRobustGuard g(&S()->lock);
  if (!g.Held() || index >= S()->count || index >= kMaxBoards) return false;
  *entry = S()->entries[index];
  return true;
}

bool ZAVSimBoardRegistry::Add(const ZAVSimBoardModel& modelIn, Entry* added, std::string* error) {
  if (!m_shm.IsOpen()) {
    if (error) *error = "registry not open";
    return false;
  }
  {
    ZAVRobustGuard g(&S()->lock);
    if (!g.Held()) return false;
    Shared* s = S();
    if (s->count >= kMaxBoards) {
      if (error) *error = "the registry is full (64 boards)";
      return false;
    }
    ZAVSimBoardModel m = modelIn;
    // The id is used up even if creation fails below, so ids only move forward, whereas an index
    // can pass to another board.
    uint32_t id = s->nextId++;
    ZAVSimBoard::Destroy(id);
    if (m.serial == 0) {
      char text[16];
      std::snprintf(text, sizeof(text), "SIM%05u", id % 100000u);
      m.serial = ZAVSimBoardModel::SerialFromText(text);
    }
    if (!ZAVSimBoard::Create(id, m, error)) return false;
    // The entry is listed only once the board exists, so Find does not return an id whose creation
    // failed.
    s->entries[s->count++] = Entry{id, m};
    if (added) *added = Entry{id, m};
  }
  // Called after the guard's scope has ended, so a woken waiter can take the lock straight away.
  SignalArrival();
  return true;
}

bool ZAVSimBoardRegistry::Remove(uint32_t index, std::string* error) {
  if (!m_shm.IsOpen()) return false;
  {
    ZAVRobustGuard g(&S()->lock);
    if (!g.Held()) return false;
    Shared* s = S();
    if (index >= s->count) {
      if (error) *error = "no board " + std::to_string(index);
      return false;
    }
    ZAVSimBoard::Destroy(s->entries[index].id);
    // Closes the gap: removing index 1 of A, B, C leaves A, C, and C answers to index 1 from now
    // on. Its id is unchanged.
    for (uint32_t i = index; i + 1 < s->count; ++i) s->entries[i] = s->entries[i + 1];
    s->count--;
  }
  SignalRemoval();
  return true;
}

uint32_t ZAVSimBoardRegistry::Arrivals() {
  return m_shm.IsOpen() ? __atomic_load_n(&S()->arrivals, __ATOMIC_ACQUIRE) : 0;
}

uint32_t ZAVSimBoardRegistry::Removals() {
  return m_shm.IsOpen() ? __atomic_load_n(&S()->removals, __ATOMIC_ACQUIRE) : 0;
}

void ZAVSimBoardRegistry::SignalArrival() {
  if (!m_shm.IsOpen()) return;
  __atomic_add_fetch(&S()->arrivals, 1u, __ATOMIC_RELEASE);
  // Raised after the arrivals counter, so a waiter that sees the new value of changes also sees
  // the arrival behind it.
  __atomic_add_fetch(&S()->changes, 1u, __ATOMIC_RELEASE);
  syscall(SYS_futex, &S()->changes, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void ZAVSimBoardRegistry::SignalRemoval() {
  if (!m_shm.IsOpen()) return;
  __atomic_add_fetch(&S()->removals, 1u, __ATOMIC_RELEASE);
  __atomic_add_fetch(&S()->changes, 1u, __ATOMIC_RELEASE);
  syscall(SYS_futex, &S()->changes, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The caller passes the counter values it last saw. Returns true as soon as either differs, at
// once if that has already happened, and false on timeout.
bool ZAVSimBoardRegistry::WaitForChange(uint32_t arrivals, uint32_t removals, uint32_t timeoutMs) {
  if (!m_shm.IsOpen()) return false;
  int64_t deadline = ZAVSimBoard::NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  for (;;) {
    // Read before the counters are compared. A change arriving after the comparison makes this
    // value stale, and the futex call then returns at once instead of sleeping through it.
    uint32_t changes = __atomic_load_n(&S()->changes, __ATOMIC_ACQUIRE);
    if (Arrivals() != arrivals || Removals() != removals) return true;
    int64_t left = deadline - ZAVSimBoard::NowNs();
    if (left <= 0) return false;
    timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    syscall(SYS_futex, &S()->changes, FUTEX_WAIT, changes, &ts, nullptr, 0);
  }
}

void ZAVSimBoardRegistry::DestroyAll() {
  ZAVSimShm shm;
  if (shm.Open(kRegistryName, ZAVSimShm::Mode::OpenExisting, 0, nullptr) && shm.Size() >= sizeof(Shared)) {
    Shared* s = static_cast<Shared*>(shm.Data());
    if (s->magic == kRegistryMagic) {
      ZAVRobustGuard g(&s->lock, 2000);
      for (uint32_t i = 0; i < s->count && i < kMaxBoards; ++i) ZAVSimBoard::Destroy(s->entries[i].id);
      s->count = 0;
    }
  }
  // The name goes even if the object was missing, too small or had another magic number, so the
  // next Attach builds a new registry from the configuration.
  ZAVSimShm::Unlink(kRegistryName);
}
