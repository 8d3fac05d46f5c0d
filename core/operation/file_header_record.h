#pragma once
// A file header in memory: the entry in hand, which the reader keeps as the header it
// read last (Archive::FileHeader) and passes on, and from which the writers write an
// entry's header. Its layout on disk and its encoding live with the archive format.

#include <cstdint>
#include <string>

namespace qob {

struct FileHeaderRecord {
  std::uint16_t HeadCRC = 0;
  std::uint8_t HeadType = 0;
  std::uint16_t Flags = 0;
  std::uint16_t HeadSize = 0;
  std::uint32_t PackSizeLow = 0;
  std::uint32_t UnpSizeLow = 0;
  std::uint8_t HostOS = 0;
  std::uint32_t FileCRC = 0;
  std::uint32_t FileTime = 0;  // DosTime, local time
  std::uint8_t UnpVer = 0;
  std::uint8_t Method = 0;
  std::uint16_t NameSize = 0;
  std::uint32_t FileAttr = 0;
  std::uint32_t PackSizeHigh = 0;
  std::uint32_t UnpSizeHigh = 0;
  std::int64_t PackSize = 0;  // both halves joined
  std::int64_t UnpSize = 0;
  std::string StoredName;  // the name exactly as read from the archive
  // The stored name was longer than the reader keeps and StoredName is its beginning:
  // an output under it is not the file that was archived.
  bool NameCut = false;

  // The name the operations use: "/" turned into "\" on reading and converted in case
  // when a case option is set. A header is written from it (the case option applied
  // again), not from StoredName.
  std::string WorkingName;
};

}  // namespace qob
