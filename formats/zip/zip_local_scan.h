#pragma once
// The local-header scan of the -FF rebuild: every "PK", 3, 4 in a damaged file is taken
// for an entry's local header, and kept when the header and its data are sound. The
// sizes come from the local header, or, when flag bit 3 says that they follow the data,
// from the end of the deflate stream and the data descriptor behind it; the data's CRC
// must match. The central directory is never trusted: it is what is most often lost.
// libzip cannot do this (it opens an archive only through its directory).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/interfaces/byte_source.h"
#include "formats/zip/zip_records.h"

namespace qob {

// An entry whose data checked: its local header, the sizes and CRC it really has.
struct ZipFoundEntry {
  std::int64_t HeaderAt = 0;
  std::int64_t DataAt = 0;
  ZipEntryHeader Header;            // sizes and CRC from the data descriptor when there is one
  std::string Name;                 // as stored
  std::vector<std::uint8_t> Extra;  // the local extra field
};

enum class ZipEntryLoss {
  DamagedData,    // the data ends early, does not decompress, or fails its CRC
  Encrypted,      // cannot be checked without its password
  UnknownMethod,  // compressed with a method the rebuild cannot check
};

struct ZipLostEntry {
  std::int64_t HeaderAt = 0;
  std::string Name;
  ZipEntryLoss Reason = ZipEntryLoss::DamagedData;
};

struct ZipScanResult {
  std::vector<ZipFoundEntry> Found;
  std::vector<ZipLostEntry> Lost;
};

// Scans the whole source. onPosition is called before each header is checked, with its
// position (for progress and a user break, which it may throw).
ZipScanResult ScanZipLocalHeaders(const ByteSource& source,
                                  const std::function<void(std::int64_t)>& onPosition = {});

}  // namespace qob
