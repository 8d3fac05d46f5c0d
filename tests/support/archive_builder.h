#pragma once
// Builds QOB archives for tests from a list of entries, with the format's own encoders
// and codec: stored or compressed data (through Pack, one solid stream when asked),
// the block cipher keyed afresh for each encrypted file, folder entries, names stored
// exactly as given (any separators, prefixes or bytes), a header checksum of the data
// that does not match, and volume sets split at a chosen size.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "core/file/dos_time.h"
#include "core/file/file_attributes.h"

namespace qob::test {

// A DOS time from its parts (year from 1980), as archive headers store it.
constexpr DosTime MakeDosTime(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<DosTime>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 |
                              second / 2);
}

struct BuildEntry {
  std::string Name = {};  // stored exactly as given
  std::string Data = {};
  bool Compressed = false;    // through Pack with the archive's method; else stored
  std::string Password = {};  // encrypted with the block cipher when not empty
  bool Folder = false;        // a folder entry: no data, dictionary code 7
  bool WrongCrc = false;      // the header's file checksum does not match the data
  DosTime Time = MakeDosTime(2021, 6, 15, 12, 30, 20);
  std::uint32_t Attributes = FILE_ATTR_ARCHIVE;  // a folder entry gets FILE_ATTR_FOLDER as well
  std::uint8_t Version = UNPACK_VERSION;         // version needed to extract
  std::uint8_t HostOS = HOST_WIN32;
};

struct BuildOptions {
  // The compressed entries form one solid stream, and the archive is marked solid.
  bool Solid = false;
  int Method = 3;  // 1..5, for compressed entries
  // Above 0: a volume set whose volumes hold at most this many bytes each (at least
  // one byte of data goes into every part, so a tiny size still ends). An entry that
  // does not fit is split: each part carries the checksum of its packed bytes, the last
  // one the file's own.
  std::int64_t VolumeSize = 0;
};

// Writes the archive (for a volume set: its first volume) to path and returns the
// names of the files written, in order.
std::vector<std::string> BuildArchive(const std::string& path, const std::vector<BuildEntry>& entries,
                                      const BuildOptions& options = {});

}  // namespace qob::test
