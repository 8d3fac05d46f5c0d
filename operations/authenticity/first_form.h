#pragma once
// The first form of the authenticity block (type 0x76), which the program only reads:
// a 305-byte record enciphered under a fixed key and stored or packed for the older
// decoder, carrying the CRC-32 of the archive before the block.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/format/auth_block.h"

namespace qob {

inline constexpr std::size_t FIRST_FORM_RECORD_SIZE = 305;
// Versions above this are of a later layout this program does not know: ignored.
inline constexpr std::uint8_t MAX_FIRST_FORM_VERSION = 20;

struct FirstFormRecord {
  std::string DateText;  // 30 bytes, zero-terminated
  std::uint32_t ArchiveCrc = 0;
  std::string ArchiveName;  // 80 bytes, OEM
  std::string Creator;      // 160 bytes, OEM
};

// The record laid out as stored before enciphering, and read back from those bytes.
std::array<std::uint8_t, FIRST_FORM_RECORD_SIZE> EncodeFirstFormRecord(const FirstFormRecord& record);
FirstFormRecord DecodeFirstFormRecord(std::span<const std::uint8_t, FIRST_FORM_RECORD_SIZE> bytes);

// The block's data enciphered (data in place) or deciphered for its format version:
// version 0 the method-15 stream cipher with its built-in keys, any other version the
// block cipher keyed from the fixed first-form key, over the first 19 whole blocks.
void EncipherFirstFormData(std::vector<std::uint8_t>& data, std::uint8_t version);
void DecipherFirstFormData(std::vector<std::uint8_t>& data, std::uint8_t version);

// The record of a block: deciphered and, unless its method is "0" (stored), decoded with
// the older decoder. Nothing when the data is too short or does not decode.
std::optional<FirstFormRecord> ReadFirstFormRecord(const AuthOldBlock& block);

}  // namespace qob
