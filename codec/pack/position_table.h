#pragma once
// A table of window positions in three bytes each. A position of the largest window needs
// 20 bits; keeping the chains and hash heads of methods 4 and 5 in 24 rather than 32
// saves a quarter of their memory (1.5 MB of 6 at a 1 MB dictionary) for one masked load
// per entry read.

#include <cstdint>
#include <cstring>
#include <memory>

namespace qob::pack {

class PositionTable {
 public:
  static constexpr std::uint32_t BYTES = 3;
  static constexpr std::uint32_t LIMIT = 1u << (8 * BYTES);  // positions must be below

  // count entries, all zero.
  explicit PositionTable(std::uint32_t count)
      : Data(std::make_unique<std::uint8_t[]>(std::size_t{count} * BYTES + PAD)) {}

  std::uint32_t Get(std::uint32_t i) const {
    // The pad byte after the last entry makes the four-byte load safe.
    std::uint32_t v;
    std::memcpy(&v, Data.get() + std::size_t{i} * BYTES, 4);
    return v & (LIMIT - 1);
  }
  void Set(std::uint32_t i, std::uint32_t position) {
    std::uint8_t* at = Data.get() + std::size_t{i} * BYTES;
    at[0] = static_cast<std::uint8_t>(position);
    at[1] = static_cast<std::uint8_t>(position >> 8);
    at[2] = static_cast<std::uint8_t>(position >> 16);
  }
  // Where entry i lies, for a prefetch.
  const void* Address(std::uint32_t i) const { return Data.get() + std::size_t{i} * BYTES; }
  void Clear(std::uint32_t from, std::uint32_t count) {
    std::memset(Data.get() + std::size_t{from} * BYTES, 0, std::size_t{count} * BYTES);
  }

 private:
  static constexpr std::size_t PAD = 1;
  std::unique_ptr<std::uint8_t[]> Data;
};

}  // namespace qob::pack
