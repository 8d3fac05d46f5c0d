#pragma once
// A file header found by scanning a damaged archive byte by byte: taken apart field by
// field, and judged by whether it looks like a header the writers could have made.

#include <cstdint>
#include <optional>
#include <span>

#include "core/operation/file_header_record.h"

namespace qob {

// The longest name a found header may carry; anything longer is taken for noise.
inline constexpr std::uint16_t MAX_FOUND_NAME = 300;

struct FoundHeader {
  FileHeaderRecord Record;     // PackSize and UnpSize joined as stored (unsigned values)
  std::uint64_t PackSize = 0;  // the stored packed size, before any cut
  std::size_t FixedSize = 0;   // 32, or 40 with the 64-bit extension
  bool ChecksumOk = false;     // the stored header checksum matches the bytes found
};

// The header at bytes[0] when it is a candidate: block type 0x74, a name size of 1 to
// 300, and the fixed part and name all inside `bytes` (the caller passes only bytes of
// the file). Nothing when it is not.
std::optional<FoundHeader> ReadFoundHeader(std::span<const std::uint8_t> bytes);

// Whether a candidate is plausible: without a comment its header size is the fixed size
// plus the name; the header size is at least the fixed size; version 15 to 40; method
// "0" to "8"; name size below 301; host system below 33. Sizes whose 64-bit values
// would be negative are not plausible either: no writer can have stored them, and no
// reader could take them.
bool CheckFoundHeader(const FileHeaderRecord& header);

}  // namespace qob
