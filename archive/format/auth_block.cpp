/*
 * Decodes and encodes the two authenticity block layouts. Each decoder checks the common prefix,
 * the type and a minimum size, and then that the whole header is present. It reads through a
 * reader bounded to HeadSize, so bytes beyond the header are ignored. Each encoder writes the
 * common header with size and checksum slots, then the fixed fields, then the header checksum over
 * those fixed bytes, and finally the variable part.
 */
#include "archive/format/auth_block.h"

#include "archive/format/block_header.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"

namespace qob {

HeaderResult DecodeAuthOldBlock(std::span<const std::uint8_t> bytes, AuthOldBlock& out) {
  BlockHeader prefix;
  HeaderResult result = DecodeBlockPrefix(bytes, prefix);
  if (result != HEADER_OK) return result;
  if (prefix.HeadType != BLOCK_AUTH_OLD || prefix.HeadSize < AUTH_OLD_HEADER_SIZE) return HEADER_BROKEN;
  if (bytes.size() < prefix.HeadSize) return HEADER_TOO_SHORT;
  if (!HeaderChecksumMatches(bytes, AUTH_OLD_HEADER_SIZE)) return HEADER_BAD_CHECKSUM;

  ByteReader reader(bytes.first(prefix.HeadSize));
  reader.Skip(BLOCK_HEADER_SIZE);
  AuthOldBlock block;
  block.HeadCRC = prefix.HeadCRC;
  block.Flags = prefix.Flags;
  block.HeadSize = prefix.HeadSize;
  // The fixed part is the 7 prefix bytes, then the version, method and format version at 7 to 9,
  // and the data checksum at 10 to 13.
  block.UnpVer = reader.U8();
  block.Method = reader.U8();
  block.AuthVersion = reader.U8();
  block.AuthCRC = reader.U32();
  // Everything from byte 14 up to HeadSize is the authenticity data, which may be empty.
  auto data = reader.Take(reader.Remaining());
  block.Data.assign(data.begin(), data.end());
  out = std::move(block);
  return HEADER_OK;
}

HeaderResult DecodeAuthBlock(std::span<const std::uint8_t> bytes, AuthBlock& out) {
  BlockHeader prefix;
  HeaderResult result = DecodeBlockPrefix(bytes, prefix);
  if (result != HEADER_OK) return result;
  if (prefix.HeadType != BLOCK_AUTH || prefix.HeadSize < AUTH_HEADER_SIZE + AUTH_SIGNATURE_SIZE)
    return HEADER_BROKEN;
  if (bytes.size() < prefix.HeadSize) return HEADER_TOO_SHORT;

  ByteReader reader(bytes.first(prefix.HeadSize));
  reader.Skip(BLOCK_HEADER_SIZE);
  AuthBlock block;
  block.HeadCRC = prefix.HeadCRC;
  block.Flags = prefix.Flags;
  block.HeadSize = prefix.HeadSize;
  block.CreationTime = reader.U32();
  std::uint16_t arcNameSize = reader.U16();
  std::uint16_t userNameSize = reader.U16();
  // The name lengths must account for the header exactly. For example, names of 10 and 5 bytes
  // need HeadSize 15 + 10 + 5 + 167 = 197. The sum is taken in size_t so it cannot wrap. This is
  // checked before the checksum, so a mismatch reports broken.
  if (std::size_t{arcNameSize} + userNameSize + AUTH_HEADER_SIZE + AUTH_SIGNATURE_SIZE != block.HeadSize)
    return HEADER_BROKEN;
  if (!HeaderChecksumMatches(bytes, AUTH_HEADER_SIZE)) return HEADER_BAD_CHECKSUM;
  block.ArcName = reader.Text(arcNameSize);
  block.UserName = reader.Text(userNameSize);
  // The size check above leaves exactly 167 bytes here.
  auto signature = reader.Take(AUTH_SIGNATURE_SIZE);
  block.Signature.assign(signature.begin(), signature.end());
  out = std::move(block);
  return HEADER_OK;
}

std::optional<std::vector<std::uint8_t>> EncodeAuthOldBlock(const AuthOldBlock& block) {
  std::size_t size = AUTH_OLD_HEADER_SIZE + block.Data.size();
  if (size > 0xFFFF) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  // LONG_BLOCK is masked off, because with it AppendBlockHeader would write a 4-byte data size
  // that this layout lacks, shifting every field.
  AppendBlockHeader(bytes, {0, BLOCK_AUTH_OLD, static_cast<std::uint16_t>(block.Flags & ~LONG_BLOCK),
                            static_cast<std::uint16_t>(size), 0});
  ByteWriter writer(bytes);
  writer.U8(block.UnpVer);
  writer.U8(block.Method);
  writer.U8(block.AuthVersion);
  writer.U32(block.AuthCRC);
  // The checksum is stored over the 14 fixed bytes before the data is appended, since the data
  // lies outside what it covers.
  StoreHeaderChecksum(bytes, AUTH_OLD_HEADER_SIZE);
  writer.Bytes(block.Data);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> EncodeAuthBlock(const AuthBlock& block) {
  // A signature of any other length would break the names-plus-182 size rule that DecodeAuthBlock
  // enforces.
  if (block.Signature.size() != AUTH_SIGNATURE_SIZE) return std::nullopt;
  std::size_t size = AUTH_HEADER_SIZE + block.ArcName.size() + block.UserName.size() + AUTH_SIGNATURE_SIZE;
  if (size > 0xFFFF) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  AppendBlockHeader(bytes, {0, BLOCK_AUTH, static_cast<std::uint16_t>(block.Flags & ~LONG_BLOCK),
                            static_cast<std::uint16_t>(size), 0});
  ByteWriter writer(bytes);
  writer.U32(block.CreationTime);
  writer.U16(static_cast<std::uint16_t>(block.ArcName.size()));
  writer.U16(static_cast<std::uint16_t>(block.UserName.size()));
  StoreHeaderChecksum(bytes, AUTH_HEADER_SIZE);
  writer.Text(block.ArcName);
  writer.Text(block.UserName);
  writer.Bytes(block.Signature);
  return bytes;
}

}  // namespace qob
