/*
 * Tests the pieces every block header shares. These are the header checksum, marker and
 * old-signature recognition, decoding of the seven common bytes and of the whole header with its
 * optional data size, and the bounds NextBlockPosition sets on where the next block may start.
 */
#include "archive/format/block_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/header_checksum.h"
#include "archive/format/marker_block.h"
#include "core/bytes/little_endian.h"

namespace qob {
namespace {

TEST(HeaderChecksumTest, IsTheLowHalfOfTheComplementedCrc) {
  EXPECT_EQ(HeaderChecksum("abc"), 0x41C2u);  // CRC-32 of "abc" is 0x352441C2

  // Offsets 0 and 1 hold the checksum itself and are never covered.
  std::vector<std::uint8_t> header = {0xAA, 0xBB, 'a', 'b', 'c', 'x'};
  // The covered range is offsets 2 to 4 of the first 5 bytes, the abc, so the result equals the
  // checksum of abc and the trailing x is left out; it lands little-endian in offsets 0 and 1.
  EXPECT_EQ(StoreHeaderChecksum(header, 5), 0x41C2u);
  EXPECT_EQ(header[0], 0xC2);
  EXPECT_EQ(header[1], 0x41);
  EXPECT_TRUE(HeaderChecksumMatches(header, 5));
  header[4] ^= 1;
  EXPECT_FALSE(HeaderChecksumMatches(header, 5));
}

TEST(MarkerBlockTest, ComparesEveryByteAndNeedsAllSeven) {
  std::vector<std::uint8_t> marker = {'Q', 'o', 'b', '!', 0x1A, 0x07, 0x00, 0x55};
  // A byte beyond the marker does not stop a match.
  EXPECT_TRUE(IsMarkerBlock(marker));
  // Six bytes are one short, so even a matching start is not a marker.
  EXPECT_FALSE(IsMarkerBlock(std::span(marker).first(6)));
  for (std::size_t i = 0; i < MARKER_SIZE; ++i) {
    auto changed = marker;
    changed[i] ^= 0x20;
    EXPECT_FALSE(IsMarkerBlock(changed)) << "byte " << i;
  }

  std::vector<std::uint8_t> old = {'K', 'V', '~', '^'};
  EXPECT_TRUE(IsOldSignature(old));
  EXPECT_FALSE(IsOldSignature(std::span(old).first(3)));
  EXPECT_FALSE(IsMarkerBlock(old));
  EXPECT_FALSE(IsOldSignature(marker));
}

// Builds the seven common bytes with an arbitrary checksum value, which DecodeBlockPrefix accepts
// as is in the test below.
std::vector<std::uint8_t> CommonHeader(std::uint16_t flags, std::uint16_t headSize) {
  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  writer.U16(0x1234);
  writer.U8(0x7A);
  writer.U16(flags);
  writer.U16(headSize);
  return bytes;
}

TEST(BlockHeaderTest, PrefixGivesTheHeaderSizeFromSevenBytes) {
  BlockHeader header;
  ASSERT_EQ(DecodeBlockPrefix(CommonHeader(LONG_BLOCK | 0x0003, 20), header), HEADER_OK);
  EXPECT_EQ(header.HeadCRC, 0x1234);
  EXPECT_EQ(header.HeadType, 0x7A);
  EXPECT_EQ(header.Flags, LONG_BLOCK | 0x0003);
  EXPECT_EQ(header.HeadSize, 20);
  EXPECT_EQ(header.DataSize, 0u);
}

TEST(BlockHeaderTest, HeaderSizesThatCannotHoldTheCommonFieldsAreBroken) {
  struct Case {
    std::uint16_t flags;
    std::uint16_t headSize;
    HeaderResult expected;
  };
  const Case cases[] = {
      {0, 0, HEADER_BROKEN},           {0, 6, HEADER_BROKEN},       {0, 7, HEADER_OK},
      {LONG_BLOCK, 7, HEADER_BROKEN},  // the data size would lie outside the header
      {LONG_BLOCK, 10, HEADER_BROKEN}, {LONG_BLOCK, 11, HEADER_OK},
  };
  for (const Case& c : cases) {
    BlockHeader header;
    EXPECT_EQ(DecodeBlockPrefix(CommonHeader(c.flags, c.headSize), header), c.expected)
        << "flags " << c.flags << " size " << c.headSize;
  }
}

TEST(BlockHeaderTest, WholeHeaderAddsTheDataSizeOnlyWithLongBlock) {
  auto bytes = CommonHeader(LONG_BLOCK, 12);
  ByteWriter writer(bytes);
  writer.U32(0xCAFEF00D);
  writer.U8(0);
  BlockHeader header;
  ASSERT_EQ(DecodeBlockHeader(bytes, header), HEADER_OK);
  EXPECT_EQ(header.DataSize, 0xCAFEF00Du);
  // 100 plus the 12-byte header plus 0xCAFEF00D data bytes, summed in 64 bits.
  EXPECT_EQ(NextBlockPosition(100, header), 100 + 12 + std::int64_t{0xCAFEF00D});

  std::vector<std::uint8_t> appended;
  AppendBlockHeader(appended, header);
  // Only 11 bytes come back, because the trailing byte added above lies beyond what
  // AppendBlockHeader writes.
  EXPECT_EQ(appended, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 11));

  // The same 12 bytes now decode with no data size, so the next block follows the header directly
  // at 100 + 12 = 112.
  StoreLE16(bytes.data() + 3, 0);  // same bytes without the flag: no data size
  ASSERT_EQ(DecodeBlockHeader(bytes, header), HEADER_OK);
  EXPECT_EQ(header.DataSize, 0u);
  EXPECT_EQ(NextBlockPosition(100, header), 112);

  // The header size promises 12 bytes; 11 are not the whole header.
  EXPECT_EQ(DecodeBlockHeader(std::span(bytes).first(11), header), HEADER_TOO_SHORT);
}

TEST(BlockHeaderTest, NextPositionMustLieBeyondTheBlockStart) {
  constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t start;
    std::uint16_t headSize;
    std::int64_t dataSize;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {20, 32, 100, 152},
      {0, 7, 0, 7},
      {20, 6, 100, std::nullopt},         // header size below 7
      {20, 0, 0, std::nullopt},           // would not move at all
      {20, 32, -1, std::nullopt},         // a damaged 64-bit packed size
      {MAX - 40, 32, 100, std::nullopt},  // would wrap around
      {10, 32, MAX - 20, std::nullopt},
      {10, 32, MAX - 42, MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextBlockPosition(c.start, c.headSize, c.dataSize), c.expected)
        << c.start << " + " << c.headSize << " + " << c.dataSize;
  }
}

}  // namespace
}  // namespace qob
