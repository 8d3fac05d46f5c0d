#pragma once
// The layout of a fuzz_unpack input, shared by the target and the seed maker:
//   bytes 0..2  unpacked size of the first file   } little-endian, 21 bits used (up to
//   bytes 3..5  unpacked size of the second file  } 2 MB: enough to wrap the window)
//   bytes 6..7  packed bytes of the first file, little-endian (when there is a second)
//   byte 8      bit 0: a solid second file follows; bit 1: pull mode (the decoder is
//               suspended at every flush and resumed); bit 2: the files are decoded
//               with the version-15 decoder
//   bytes 9..   the packed data

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qob::fuzz {

inline constexpr std::size_t UNPACK_HEADER = 9;
inline constexpr std::uint32_t UNPACK_SIZE_MASK = (1u << 21) - 1;

struct UnpackRun {
  std::int64_t FirstSize = 0;
  std::int64_t SecondSize = 0;
  std::size_t FirstPacked = 0;  // the rest of the packed data belongs to the second file
  bool SecondFile = false;
  bool PullMode = false;
  bool Version15 = false;
};

// data holds at least UNPACK_HEADER bytes; packedSize is what follows them.
inline UnpackRun ReadUnpackHeader(const std::uint8_t* data, std::size_t packedSize) {
  auto size = [&](int at) {
    return static_cast<std::int64_t>((data[at] | data[at + 1] << 8 | data[at + 2] << 16) & UNPACK_SIZE_MASK);
  };
  UnpackRun run;
  run.FirstSize = size(0);
  run.SecondSize = size(3);
  run.SecondFile = data[8] & 1;
  run.PullMode = data[8] & 2;
  run.Version15 = data[8] & 4;
  run.FirstPacked = run.SecondFile ? std::min<std::size_t>(data[6] | data[7] << 8, packedSize) : packedSize;
  return run;
}

inline void WriteUnpackHeader(std::uint8_t* header, const UnpackRun& run) {
  auto put = [&](int at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0, static_cast<std::uint32_t>(run.FirstSize), 3);
  put(3, static_cast<std::uint32_t>(run.SecondSize), 3);
  put(6, static_cast<std::uint32_t>(run.FirstPacked), 2);
  header[8] =
      static_cast<std::uint8_t>((run.SecondFile ? 1 : 0) | (run.PullMode ? 2 : 0) | (run.Version15 ? 4 : 0));
}

}  // namespace qob::fuzz
