/*
 * Copies packed bytes to the output in 64 KiB chunks until io delivers none.
 */
#include "operations/extract/copy_stored_data.h"

#include <algorithm>
#include <vector>

namespace qob {

void CopyStoredData(CodecIO& io, std::int64_t unpackedSize) {
  constexpr int BUFFER_SIZE = 65536;
  std::vector<std::uint8_t> buffer(BUFFER_SIZE);
  // A negative size counts as zero: everything is still read, nothing written.
  std::int64_t remaining = std::max<std::int64_t>(unpackedSize, 0);
  for (;;) {
    const int read = io.ReadPacked(buffer.data(), BUFFER_SIZE);
    if (read <= 0) break;
    // With unpackedSize 100 and 112 padded bytes read, 100 are written and 12 discarded.
    const std::int64_t wanted = std::min<std::int64_t>(read, remaining);
    if (wanted > 0) io.WriteUnpacked(buffer.data(), static_cast<std::size_t>(wanted));
    remaining -= wanted;
  }
}

}  // namespace qob
