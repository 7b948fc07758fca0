// The configuration flash of one simulated board, kept as a plain file (the
// image exactly as a flash programmer would read it back) so that it outlives
// the processes that program it and can be compared with the file that was
// programmed. Every process that touches the flash maps the same file; the
// board lock serialises the changes. The file lives in ZAV_SIMBOARD_FLASH_DIR
// (default /dev/shm) under the board's shared-memory name, and goes away with
// the board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZAVSimFlash {
public:
  ZAVSimFlash() = default;
  ~ZAVSimFlash();
  ZAVSimFlash(const ZAVSimFlash&) = delete;
  ZAVSimFlash& operator=(const ZAVSimFlash&) = delete;

  // Path of board `id`'s flash file.
  static std::string PathFor(uint32_t id);
  // Maps the file, making it first when it does not exist: `bytes` of 0xFF
  // (erased) with `factory` at its start. The file is filled under another
  // name and renamed, so no process ever maps a half-made image. Call with
  // the board lock held.
  bool Map(uint32_t id, uint32_t bytes, const std::vector<uint8_t>& factory, std::string* error = nullptr);
  static bool Remove(uint32_t id);

  uint8_t* Data() const { return m_data; }
  uint32_t Size() const { return m_size; }

private:
  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
};
