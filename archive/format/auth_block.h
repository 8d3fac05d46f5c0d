#pragma once
// The two authenticity block headers. Their contents and checks belong to the
// authenticity operation; here are only the layouts.
//
// First form (type 0x76): the common header without data size, version needed, method,
// authenticity format version and the checksum of the authenticity data: 14 fixed
// bytes, the data following inside the header size.
//
// Signed form (type 0x79, flags SKIP_IF_UNKNOWN): the common header, creation time and
// the lengths of the archive name and the user name: 15 fixed bytes; then the two names
// and the signature data, all inside the header size, which is the names plus 182.
//
// In both forms the header checksum covers only the fixed bytes: what follows them is
// checked by the authenticity operation itself.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/header_result.h"

namespace qob {

struct AuthOldBlock {
  std::uint16_t HeadCRC = 0;
  std::uint16_t Flags = 0;
  std::uint16_t HeadSize = 0;
  std::uint8_t UnpVer = 0;
  std::uint8_t Method = 0;
  std::uint8_t AuthVersion = 0;
  std::uint32_t AuthCRC = 0;
  std::vector<std::uint8_t> Data;
};

struct AuthBlock {
  std::uint16_t HeadCRC = 0;
  std::uint16_t Flags = SKIP_IF_UNKNOWN;
  std::uint16_t HeadSize = 0;
  std::uint32_t CreationTime = 0;  // DosTime
  std::string ArcName;             // OEM code page
  std::string UserName;
  std::vector<std::uint8_t> Signature;  // AUTH_SIGNATURE_SIZE bytes
};

// Decode the whole header (HeadSize bytes).
HeaderResult DecodeAuthOldBlock(std::span<const std::uint8_t> bytes, AuthOldBlock& out);
// A header size other than the names plus 182 is HEADER_BROKEN.
HeaderResult DecodeAuthBlock(std::span<const std::uint8_t> bytes, AuthBlock& out);

// The header's bytes with size and checksum filled in. Empty when the data or the names
// do not fit the 16-bit header size, or the signature is not AUTH_SIGNATURE_SIZE bytes.
std::optional<std::vector<std::uint8_t>> EncodeAuthOldBlock(const AuthOldBlock& block);
std::optional<std::vector<std::uint8_t>> EncodeAuthBlock(const AuthBlock& block);

}  // namespace qob
