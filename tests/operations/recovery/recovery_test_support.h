#pragma once
// What the recovery record and repair tests share: archives made with the test archive
// builder, the record appended to them as the writers append it, an independent
// computation of the record's bytes, damage done to a file, and the extraction
// operation's test command as the judge of an archive.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/reader/archive.h"
#include "codec/checksum/crc32.h"
#include "core/bytes/little_endian.h"
#include "tests/support/run_extraction.h"
#include "operations/recovery/recovery_record.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {

inline std::string ReadWhole(const std::string& path) {
  return TempDir::Read(path);
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that do not compress, the same for the same seed.
inline std::string NoiseBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A stored archive of exactly `size` bytes: marker, archive header and entries of
// incompressible data whose sizes fill it (each entry at most `entrySize` bytes).
inline void BuildArchiveOfSize(const std::string& path, std::size_t size, std::size_t entrySize = 1 << 30) {
  constexpr std::size_t HEAD = 7 + 13;
  constexpr std::size_t ENTRY_HEADER = 32 + 9;  // names "entry_NNN"
  std::vector<BuildEntry> entries;
  std::size_t left = size - HEAD;
  for (int i = 0; left > 0; ++i) {
    EXPECT_GT(left, ENTRY_HEADER) << "no room for another entry";
    std::size_t data = std::min(left - ENTRY_HEADER, entrySize);
    char name[32];
    std::snprintf(name, sizeof name, "entry_%03d", i % 1000);
    entries.push_back({.Name = name, .Data = NoiseBytes(data, static_cast<std::uint32_t>(i + size))});
    left -= ENTRY_HEADER + data;
  }
  BuildArchive(path, entries);
  EXPECT_EQ(ReadWhole(path).size(), size);
}

// Appends the record to an existing archive as the writers do at the end of an update.
inline void Protect(const std::string& path, int recoverySectors) {
  RecordingUi ui;
  Operation op(ui);
  op.BeginOperation();
  op.EditCommand().RecoverySectors = recoverySectors;
  Archive archive(op);
  ASSERT_TRUE(archive.Open(path, true));
  ASSERT_TRUE(archive.CheckFormat(false));
  AddRecoveryRecord(op, archive, recoverySectors);
  archive.Close();
  op.EndOperation();
}

// The record for `protectedBytes` computed from the layout alone: header, the low 16
// bits of the uncomplemented CRC-32 of each zero-padded sector, N parity sectors.
inline std::string ExpectedRecord(const std::string& protectedBytes, int n) {
  std::size_t sectors = (protectedBytes.size() + 511) / 512;
  std::string padded = protectedBytes;
  padded.resize(sectors * 512, '\0');
  std::vector<std::uint8_t> out(26);
  out[2] = 0x78;
  StoreLE16(&out[3], 0xC000);
  StoreLE16(&out[5], 26);
  StoreLE32(&out[7], static_cast<std::uint32_t>(2 * sectors + 512 * n));
  out[11] = 20;
  StoreLE16(&out[12], static_cast<std::uint16_t>(n));
  StoreLE32(&out[14], static_cast<std::uint32_t>(sectors));
  std::copy_n("Protect!", 8, out.begin() + 18);
  StoreLE16(&out[0], static_cast<std::uint16_t>(~Crc32Update(0xFFFFFFFF, &out[2], 24)));
  std::vector<std::uint8_t> parity(512 * static_cast<std::size_t>(n), 0);
  for (std::size_t i = 0; i < sectors; ++i) {
    const auto* sector = reinterpret_cast<const std::uint8_t*>(padded.data() + i * 512);
    std::uint16_t sum = static_cast<std::uint16_t>(Crc32Update(0xFFFFFFFF, sector, 512));
    out.push_back(static_cast<std::uint8_t>(sum));
    out.push_back(static_cast<std::uint8_t>(sum >> 8));
    for (std::size_t b = 0; b < 512; ++b) parity[(i % static_cast<std::size_t>(n)) * 512 + b] ^= sector[b];
  }
  out.insert(out.end(), parity.begin(), parity.end());
  return std::string(out.begin(), out.end());
}

// The archive's bytes with the recovery flag set in its archive header (which then
// carries a new checksum), as the record protects them. sfxSize: bytes before the marker.
inline std::string WithProtectFlag(std::string bytes, std::size_t sfxSize = 0) {
  auto* header = reinterpret_cast<std::uint8_t*>(bytes.data() + sfxSize + 7);
  StoreLE16(header + 3, static_cast<std::uint16_t>(LoadLE16(header + 3) | 0x40));
  StoreLE16(header, static_cast<std::uint16_t>(~Crc32Update(0xFFFFFFFF, header + 2, 11)));
  return bytes;
}

// XORs `length` bytes from offset with non-zero values (every byte really changes).
inline void DamageBytes(std::string& bytes, std::size_t offset, std::size_t length, std::uint32_t seed = 7) {
  std::string noise = NoiseBytes(length, seed);
  for (std::size_t i = 0; i < length; ++i) {
    auto x = static_cast<std::uint8_t>(noise[i]);
    bytes[offset + i] = static_cast<char>(static_cast<std::uint8_t>(bytes[offset + i]) ^ (x ? x : 0x5A));
  }
}

}  // namespace qob::test
