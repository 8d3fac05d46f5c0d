#pragma once
// Writes archives that only older programs made, for tests of reading them and of
// refusing to change them:
// - the 1.x layout: the "KV~^" signature, the 7-byte archive header with an optional
//   comment (plain, or packed: a 2-byte unpacked length, then version-15 data enciphered
//   with the method-13 stream cipher under its built-in keys), 21-byte file headers with
//   their names, and entries stored or packed with version 15 (one solid stream when
//   asked), each with the 16-bit checksum of its data;
// - current-format archives whose entries carry packed bytes given as they are, with any
//   version needed to extract (15 for entries of the older generation).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/dos_time.h"

namespace qob::test {

struct OldEntry {
  std::string Name = {};  // at most 80 bytes, as the 1.x layout allows
  std::string Data = {};
  bool Packed = false;          // version-15 stream; otherwise stored
  std::uint8_t OldVersion = 2;  // the header's version: 2 reads as version 13, the others as 10
  std::string Password = {};    // the data is enciphered with the method-13 cipher when not empty
  bool WrongChecksum = false;   // the header's 16-bit checksum does not match the data
  DosTime Time = 0x52CF63CA;    // 2021-06-15 12:30:20
  std::uint8_t Attributes = 0x20;
};

struct OldArchiveOptions {
  std::string Comment = {};  // none when empty
  bool PackComment = false;
  bool Solid = false;  // packed entries form one solid stream; the archive is marked solid
  bool Locked = false;
};

// The archive's bytes, and the same written to path.
std::vector<std::uint8_t> OldArchiveBytes(const std::vector<OldEntry>& entries,
                                          const OldArchiveOptions& options = {});
void WriteOldArchive(const std::string& path, const std::vector<OldEntry>& entries,
                     const OldArchiveOptions& options = {});

// The comment area of a packed old comment (what follows the comment's own length).
std::vector<std::uint8_t> PackOldComment(std::string_view text);

struct RawEntry {
  std::string Name = {};
  std::vector<std::uint8_t> Packed = {};  // the entry's data exactly as stored
  std::string Unpacked = {};              // its checksum and size go into the header
  std::uint8_t Version = 15;
  std::uint8_t Method = 0x33;  // 0x30 stores
};

// A current-format archive (marker, archive header, file headers with checksums);
// solid marks the archive solid, so that its version-15 entries continue one stream.
void WriteRawArchive(const std::string& path, const std::vector<RawEntry>& entries, bool solid = false);

}  // namespace qob::test
