/*
 * Appends blocks to one growing byte vector through chained calls, so an archive is written front
 * to back in the order the test calls them. Each block method fills a record with fixed test
 * defaults, encodes it with the format's encoders, appends the result and then appends any data
 * the block carries. Str returns the finished bytes as a string.
 */
#pragma once
// Builds small QOB archives in memory for the reader's tests, with the format's own
// encoders, so that each test shows the layout it needs and nothing more.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format/qob_format.h"

namespace qob::test {

class ArchiveBuilder {
 public:
  std::vector<std::uint8_t> Bytes;

  // Raw filler bytes, used for whatever precedes the marker or for a recovery sector's contents.
  ArchiveBuilder& Stub(std::size_t size, std::uint8_t fill = 0) {
    Bytes.insert(Bytes.end(), size, fill);
    return *this;
  }
  ArchiveBuilder& Marker() {
    Bytes.insert(Bytes.end(), MARKER_BLOCK.begin(), MARKER_BLOCK.end());
    return *this;
  }
  ArchiveBuilder& MainHeader(std::uint16_t flags = 0, const CommentBlock* comment = nullptr) {
    ArchiveHeader header;
    header.Flags = flags;
    // The encoder's result is dereferenced directly, so the flags and comment given must form an
    // encodable header.
    return Append(*EncodeArchiveHeader(header, comment));
  }
  // Marker and archive header.
  ArchiveBuilder& Start(std::uint16_t flags = 0, const CommentBlock* comment = nullptr) {
    return Marker().MainHeader(flags, comment);
  }
  // A stored entry: packed and unpacked sizes both equal the data length, and the data bytes
  // follow the header unchanged.
  ArchiveBuilder& File(std::string_view name, std::string_view data, std::uint16_t flags = 0,
                       std::uint32_t time = 0x5A000000, const CommentBlock* comment = nullptr) {
    FileHeaderRecord header;
    header.Flags = flags;
    header.HostOS = HOST_WIN32;
    header.UnpVer = UNPACK_VERSION;
    header.Method = METHOD_STORE;
    header.FileTime = time;
    header.FileAttr = 0x20;
    header.PackSize = header.UnpSize = static_cast<std::int64_t>(data.size());
    header.StoredName = std::string(name);
    Append(*EncodeFileHeader(header, comment));
    return Text(data);
  }
  ArchiveBuilder& Subblock(std::string_view data) {
    SubBlock block;
    block.SubType = SUBBLOCK_MAC_INFO;
    // DataSize tells a reader how many data bytes follow the subblock header.
    block.DataSize = static_cast<std::uint32_t>(data.size());
    Append(*EncodeSubBlock(block));
    return Text(data);
  }
  ArchiveBuilder& Recovery() {
    RecoveryBlock block;
    block.RecSectors = 1;
    Append(EncodeRecoveryBlock(block));
    // One recovery sector is declared, so RECOVERY_SECTOR_SIZE bytes of 0xEE follow the header.
    return Stub(RECOVERY_SECTOR_SIZE, 0xEE);
  }
  ArchiveBuilder& Append(const std::vector<std::uint8_t>& bytes) {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  ArchiveBuilder& Text(std::string_view text) {
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return *this;
  }

  std::string Str() const { return std::string(Bytes.begin(), Bytes.end()); }
};

}  // namespace qob::test
