// A small named object in POSIX shared memory (the state of a named lock or
// event). The first opener initialises it while holding an exclusive file
// lock on the object, so concurrent openers never see it half-built.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class ZAVSharedObject {
 public:
  ZAVSharedObject() = default;
  ~ZAVSharedObject();
  ZAVSharedObject(const ZAVSharedObject&) = delete;
  ZAVSharedObject& operator=(const ZAVSharedObject&) = delete;

  // Opens or creates posixName with owner and group access only and maps
  // size bytes. init runs on the mapping only when this call created it.
  // Answers false (errno set) when the object cannot be had.
  bool Open(const std::string& posixName, size_t size, const std::function<void(void*)>& init);
  void Close();
  void* Address() const { return m_address; }

 private:
  void* m_address = nullptr;
  size_t m_size = 0;
};
