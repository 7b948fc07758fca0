// A named POSIX shared-memory object mapped into this process. The simulated
// boards keep all their state in such objects so that every process that opens
// a board sees the same registers, owner and frame memory. Names get the
// prefix from ZAV_SIMBOARD_PREFIX (default "zav.simboard.<uid>.") so that test
// programs running side by side use boards of their own.
#pragma once

#include <cstddef>
#include <string>

class ZAVSimShm {
public:
  enum class Mode { OpenExisting, CreateExclusive };

  ZAVSimShm() = default;
  ~ZAVSimShm();
  ZAVSimShm(const ZAVSimShm&) = delete;
  ZAVSimShm& operator=(const ZAVSimShm&) = delete;

  // Maps the object `name` (prefix added). CreateExclusive fails when it
  // exists already and sizes a new object to `bytes` (sparse, zero-filled).
  // OpenExisting maps the whole existing object. Returns false and sets
  // *error (when given) on failure.
  bool Open(const std::string& name, Mode mode, size_t bytes, std::string* error = nullptr);
  void Close();

  void* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  bool IsOpen() const { return m_data != nullptr; }
  const std::string& FullName() const { return m_fullName; }

  // Removes the named object; mappings stay valid until closed.
  static bool Unlink(const std::string& name);
  static bool Exists(const std::string& name);
  // The prefix in force and the object name (one path component, starting
  // with '/') for `name`.
  static std::string Prefix();
  static std::string FullNameFor(const std::string& name);

private:
  void* m_data = nullptr;
  size_t m_size = 0;
  std::string m_fullName;
};
