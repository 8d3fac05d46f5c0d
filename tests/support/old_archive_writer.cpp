/*
 * Builds the old-layout test archives byte by byte. OldArchiveBytes encodes the archive header
 * (with a plain or packed comment). Then, for each entry, it packs or copies the data, optionally
 * enciphers it, and appends the encoded file header followed by the data. A single
 * Version15Encoder serves all entries, so in a solid archive each packed entry after the first
 * continues the previous stream. WriteRawArchive instead wraps caller-supplied packed bytes in the
 * current-format layout.
 */
#include "tests/support/old_archive_writer.h"

#include <fstream>
#include <stdexcept>

#include "archive/format/qob_format.h"
#include "codec/checksum/checksum16.h"
#include "codec/checksum/crc32.h"
#include "codec/cipher/cipher_state.h"
#include "core/bytes/little_endian.h"
#include "tests/support/v15_encoder.h"

namespace qob::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write the test archive " + path);
}

Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

void Append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

Bytes PackOldComment(std::string_view text) {
  // The unpacked length is stored in 16 bits, so longer text cannot be represented.
  if (text.size() > 0xFFFF) throw std::invalid_argument("an old comment holds at most 65535 bytes");
  Bytes packed = EncodeVersion15(BytesOf(text));
  CipherState cipher;
  // Packed comments use the built-in method-13 key, not a password; the 2-byte length put in front
  // stays unenciphered.
  cipher.SetFixedKey13();
  cipher.EncryptStream13(packed.data(), packed.size());
  std::uint8_t length[2];
  StoreLE16(length, static_cast<std::uint16_t>(text.size()));
  packed.insert(packed.begin(), length, length + 2);
  return packed;
}

Bytes OldArchiveBytes(const std::vector<OldEntry>& entries, const OldArchiveOptions& options) {
  OldArchiveHeader main;
  if (options.Solid) main.Flags |= MHD_SOLID;
  if (options.Locked) main.Flags |= MHD_LOCK;
  if (!options.Comment.empty()) {
    main.Flags |= MHD_COMMENT;
    if (options.PackComment) {
      main.Flags |= OLD_MHD_PACKED_COMMENT;
      main.Comment = PackOldComment(options.Comment);
    } else {
      main.Comment = BytesOf(options.Comment);
    }
  }
  auto archive = EncodeOldArchiveHeader(main);
  if (!archive) throw std::invalid_argument("the old archive header cannot be encoded");

  Version15Encoder encoder;
  bool streamStarted = false;
  for (const OldEntry& entry : entries) {
    Bytes data;
    if (entry.Packed) {
      // Only the first packed entry, or every one when the archive is not solid, starts a fresh
      // stream; stored entries leave streamStarted unchanged.
      encoder.StartFile(options.Solid && streamStarted);
      encoder.Encode(BytesOf(entry.Data));
      data = encoder.FinishFile();
      streamStarted = true;
    } else {
      data = BytesOf(entry.Data);
    }
    OldFileHeader header;
    // Each encrypted entry gets its own cipher keyed from its password and applied after packing;
    // enciphering in place keeps the length.
    if (!entry.Password.empty()) {
      CipherState cipher;
      cipher.SetKey(entry.Password);
      cipher.EncryptStream13(data.data(), data.size());
      header.Flags |= LHD_PASSWORD;
    }
    header.PackSize = static_cast<std::uint32_t>(data.size());
    header.UnpSize = static_cast<std::uint32_t>(entry.Data.size());
    // The checksum covers the entry's plain data, never the packed or enciphered bytes.
    header.FileCRC = Checksum16(entry.Data);
    if (entry.WrongChecksum) header.FileCRC ^= 1;
    header.FileTime = entry.Time;
    header.FileAttr = entry.Attributes;
    header.UnpVer = entry.OldVersion;
    header.Method = entry.Packed ? 3 : 0;
    header.Name = entry.Name;
    auto bytes = EncodeOldFileHeader(header);
    if (!bytes) throw std::invalid_argument("the old file header cannot be encoded: " + entry.Name);
    Append(*archive, *bytes);
    Append(*archive, data);
  }
  return *archive;
}

void WriteOldArchive(const std::string& path, const std::vector<OldEntry>& entries,
                     const OldArchiveOptions& options) {
  WriteFile(path, OldArchiveBytes(entries, options));
}

void WriteRawArchive(const std::string& path, const std::vector<RawEntry>& entries, bool solid) {
  Bytes archive(MARKER_BLOCK.begin(), MARKER_BLOCK.end());
  ArchiveHeader main;
  main.Flags = solid ? MHD_SOLID : 0;
  main.HeadSize = ARCHIVE_HEADER_SIZE;
  Append(archive, *EncodeArchiveHeader(main));
  for (const RawEntry& entry : entries) {
    // Time, attributes and host are fixed; the CRC comes from Unpacked and is never checked
    // against Packed, so mismatched pairs are written as given.
    FileHeaderRecord header;
    header.HeadType = BLOCK_FILE;
    header.HostOS = HOST_WIN32;
    header.FileTime = 0x52CF63CA;
    header.UnpVer = entry.Version;
    header.Method = entry.Method;
    header.FileAttr = 0x20;
    header.PackSize = static_cast<std::int64_t>(entry.Packed.size());
    header.UnpSize = static_cast<std::int64_t>(entry.Unpacked.size());
    header.FileCRC = Crc32(entry.Unpacked);
    header.StoredName = entry.Name;
    auto bytes = EncodeFileHeader(header);
    if (!bytes) throw std::invalid_argument("the file header cannot be encoded: " + entry.Name);
    Append(archive, *bytes);
    Append(archive, entry.Packed);
  }
  WriteFile(path, archive);
}

}  // namespace qob::test
