// Subblocks, the recovery record header and the two authenticity headers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/auth_block.h"
#include "archive/format/block_constants.h"
#include "archive/format/block_header.h"
#include "archive/format/header_checksum.h"
#include "archive/format/recovery_block.h"
#include "archive/format/subblock.h"
#include "core/bytes/little_endian.h"

namespace qob {
namespace {

// Every block starts with 7 common bytes (checksum, type at 2, flags at 3, size at 5), then the
// data size at 7 and the subtype at 11. The fields after that depend on the subtype: 14 bytes in
// all for an unknown subtype, 24 with the extended-attribute fields, 22 with the two Mac codes,
// and 18 plus both names for the owner form.
TEST(SubBlockTest, EverySubtypeLayoutRoundTripsAtItsDocumentedSize) {
  SubBlock ea;
  ea.SubType = SUBBLOCK_EA;
  ea.Level = 1;
  ea.DataSize = 300;
  ea.UnpSize = 1000;
  ea.UnpVer = 20;
  ea.Method = METHOD_GOOD;
  ea.EACRC = 0x01020304;
  SubBlock eaAlt = ea;
  eaAlt.SubType = SUBBLOCK_EA_ALT;
  SubBlock owner;
  owner.SubType = SUBBLOCK_OWNER;
  owner.OwnerName = "alice";
  owner.GroupName = "staff";
  SubBlock mac;
  mac.SubType = SUBBLOCK_MAC_INFO;
  mac.FileType = 0x54455854;
  mac.FileCreator = 0x74747874;
  // In every case the decoded flags come back with LONG_BLOCK added to whatever was set here.
  mac.Flags = LONG_BLOCK | SKIP_IF_UNKNOWN;
  SubBlock unknown;
  unknown.SubType = 0x1FF;
  unknown.DataSize = 5;

  struct Case {
    const SubBlock* block;
    std::size_t size;
  };
  // The owner size is 18 fixed bytes plus 5 bytes each for "alice" and "staff".
  const Case cases[] = {{&ea, 24}, {&eaAlt, 24}, {&owner, 18 + 5 + 5}, {&mac, 22}, {&unknown, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block->SubType);
    auto bytes = EncodeSubBlock(*c.block);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), c.size);
    EXPECT_EQ((*bytes)[2], BLOCK_SUBBLOCK);
    EXPECT_EQ(LoadLE16(bytes->data() + 11), c.block->SubType);  // behind the data size

    SubBlock decoded;
    ASSERT_EQ(DecodeSubBlock(*bytes, decoded), HEADER_OK);
    EXPECT_EQ(decoded.Flags, c.block->Flags | LONG_BLOCK);
    EXPECT_EQ(decoded.HeadSize, c.size);
    EXPECT_EQ(decoded.DataSize, c.block->DataSize);
    EXPECT_EQ(decoded.Level, c.block->Level);
    EXPECT_EQ(decoded.UnpSize, c.block->UnpSize);
    EXPECT_EQ(decoded.UnpVer, c.block->UnpVer);
    EXPECT_EQ(decoded.Method, c.block->Method);
    EXPECT_EQ(decoded.EACRC, c.block->EACRC);
    EXPECT_EQ(decoded.OwnerName, c.block->OwnerName);
    EXPECT_EQ(decoded.GroupName, c.block->GroupName);
    EXPECT_EQ(decoded.FileType, c.block->FileType);
    EXPECT_EQ(decoded.FileCreator, c.block->FileCreator);

    // Decoding only the common header is enough to pass over a subblock, since the next block lies
    // HeadSize + DataSize bytes on.
    BlockHeader common;  // what a reader that passes over subblocks sees
    ASSERT_EQ(DecodeBlockHeader(*bytes, common), HEADER_OK);
    EXPECT_EQ(NextBlockPosition(0, common), std::int64_t(c.size + c.block->DataSize));
  }
}

TEST(SubBlockTest, OwnerNamesArePartOfTheHeaderAndMustFitIt) {
  SubBlock owner;
  owner.SubType = SUBBLOCK_OWNER;
  owner.OwnerName = "bob";
  owner.GroupName = "users";
  auto bytes = EncodeSubBlock(owner);
  ASSERT_TRUE(bytes);

  auto renamed = *bytes;
  // The last byte belongs to the group name, which the header checksum covers.
  renamed.back() ^= 1;  // a byte of the group name
  SubBlock decoded;
  EXPECT_EQ(DecodeSubBlock(renamed, decoded), HEADER_BAD_CHECKSUM);

  auto overlong = *bytes;
  // Offset 16 is the group name length. With the checksum resealed and one byte added past the
  // header, only the rule that names must fit the header can reject it.
  StoreLE16(overlong.data() + 16, 6);  // group name one byte longer than the header holds
  StoreLE16(overlong.data(), HeaderChecksum(std::span(overlong).subspan(2)));
  overlong.push_back('!');
  EXPECT_EQ(DecodeSubBlock(overlong, decoded), HEADER_BROKEN);
}

TEST(SubBlockTest, ExtendedAttributeHeaderShorterThanItsFieldsIsBroken) {
  SubBlock ea;
  ea.SubType = SUBBLOCK_EA;
  auto bytes = EncodeSubBlock(ea);
  ASSERT_TRUE(bytes);
  // A header size of 20 is four bytes short of the 24 the extended-attribute fields need. The
  // checksum is resealed over offsets 2 to 19, so the size alone decides.
  StoreLE16(bytes->data() + 5, 20);
  StoreLE16(bytes->data(), HeaderChecksum(std::span(*bytes).subspan(2, 18)));
  SubBlock decoded;
  EXPECT_EQ(DecodeSubBlock(*bytes, decoded), HEADER_BROKEN);
}

TEST(RecoveryBlockTest, RoundTripsWithTheDocumentedFixedFields) {
  RecoveryBlock block;
  block.RecSectors = 3;
  block.DataBlocks = 4000;
  auto bytes = EncodeRecoveryBlock(block);
  // The block is 26 bytes: the common part, data size at 7, the version byte at 11, and the mark
  // in the last eight bytes.
  ASSERT_EQ(bytes.size(), 26u);
  EXPECT_EQ(bytes[2], BLOCK_RECOVERY);
  EXPECT_EQ(LoadLE16(bytes.data() + 3), 0xC000);
  // The data size comes from the counts, 2 bytes per data block plus 512 per recovery sector: 8000
  // + 1536 = 9536.
  EXPECT_EQ(LoadLE32(bytes.data() + 7), 2u * 4000 + 3u * 512);
  EXPECT_EQ(bytes[11], 20);
  EXPECT_EQ(std::string(bytes.begin() + 18, bytes.end()), "Protect!");

  RecoveryBlock decoded;
  ASSERT_EQ(DecodeRecoveryBlock(bytes, decoded), HEADER_OK);
  EXPECT_EQ(decoded.DataSize, 8000u + 1536u);
  EXPECT_EQ(decoded.RecSectors, 3);
  EXPECT_EQ(decoded.DataBlocks, 4000u);
  EXPECT_EQ(decoded.Version, RECOVERY_VERSION);
}

TEST(RecoveryBlockTest, MissingMarkOrDataSizeOtherThanTheCountsIsBroken) {
  RecoveryBlock block;
  block.RecSectors = 2;
  block.DataBlocks = 5;
  auto good = EncodeRecoveryBlock(block);
  // Each change reseals the checksum, so the decoder must fail on the content rule and not on the
  // checksum.
  auto withChange = [&](std::size_t offset, std::uint32_t value, int width) {
    auto bytes = good;
    if (width == 1) bytes[offset] = static_cast<std::uint8_t>(value);
    if (width == 4) StoreLE32(bytes.data() + offset, value);
    StoreLE16(bytes.data(), HeaderChecksum(std::span(bytes).subspan(2)));
    return bytes;
  };
  RecoveryBlock decoded;
  // Offset 25 is the last byte of the mark.
  EXPECT_EQ(DecodeRecoveryBlock(withChange(25, '?', 1), decoded), HEADER_BROKEN);
  // With 2 sectors and 5 blocks the data size must be 2*512 + 2*5 = 1034; one more, the block part
  // left out, and zero are each rejected.
  EXPECT_EQ(DecodeRecoveryBlock(withChange(7, 2 * 512 + 2 * 5 + 1, 4), decoded), HEADER_BROKEN);
  EXPECT_EQ(DecodeRecoveryBlock(withChange(7, 2 * 512, 4), decoded), HEADER_BROKEN);
  EXPECT_EQ(DecodeRecoveryBlock(withChange(7, 0, 4), decoded), HEADER_BROKEN);
}

// Names of 10 and 12 bytes, and a signature of exactly AUTH_SIGNATURE_SIZE bytes.
AuthBlock SampleAuthBlock() {
  AuthBlock block;
  block.CreationTime = 0x5A8E1234;
  block.ArcName = "backup.qob";
  block.UserName = "Example User";
  block.Signature.resize(AUTH_SIGNATURE_SIZE);
  for (std::size_t i = 0; i < block.Signature.size(); ++i) block.Signature[i] = static_cast<std::uint8_t>(i);
  return block;
}

TEST(AuthBlockTest, SignedFormIsNamesPlus182AndItsChecksumCoversTheFixedBytesOnly) {
  AuthBlock block = SampleAuthBlock();
  auto bytes = EncodeAuthBlock(block);
  ASSERT_TRUE(bytes);
  // The header size is the name lengths plus 182: 10 + 12 + 182 = 204.
  ASSERT_EQ(bytes->size(), 10u + 12u + 182u);
  EXPECT_EQ((*bytes)[2], BLOCK_AUTH);
  EXPECT_EQ(LoadLE16(bytes->data() + 3), SKIP_IF_UNKNOWN);
  // The checksum covers only offsets 2 to 14, the fixed bytes before the archive name, which
  // starts at 15.
  EXPECT_EQ(LoadLE16(bytes->data()), HeaderChecksum(std::span(*bytes).subspan(2, 13)));

  AuthBlock decoded;
  ASSERT_EQ(DecodeAuthBlock(*bytes, decoded), HEADER_OK);
  EXPECT_EQ(decoded.CreationTime, block.CreationTime);
  EXPECT_EQ(decoded.ArcName, block.ArcName);
  EXPECT_EQ(decoded.UserName, block.UserName);
  EXPECT_EQ(decoded.Signature, block.Signature);

  // The names and the signature are checked by the signature, not the header checksum.
  auto renamed = *bytes;
  // Flipping 0x20 in the first byte of the archive name turns 'b' into 'B'.
  renamed[15] ^= 0x20;
  ASSERT_EQ(DecodeAuthBlock(renamed, decoded), HEADER_OK);
  EXPECT_EQ(decoded.ArcName, "Backup.qob");

  auto resized = *bytes;  // header size no longer names + 182
  // One byte less than names + 182 with the checksum resealed, so only the size rule can fail.
  StoreLE16(resized.data() + 5, static_cast<std::uint16_t>(resized.size() - 1));
  StoreLE16(resized.data(), HeaderChecksum(std::span(resized).subspan(2, 13)));
  EXPECT_EQ(DecodeAuthBlock(resized, decoded), HEADER_BROKEN);

  block.Signature.pop_back();
  // A signature one byte short of AUTH_SIGNATURE_SIZE cannot be encoded.
  EXPECT_FALSE(EncodeAuthBlock(block));
}

TEST(AuthBlockTest, FirstFormRoundTripsWithItsDataOutsideTheChecksum) {
  AuthOldBlock block;
  block.UnpVer = 20;
  block.Method = METHOD_STORE;
  block.AuthVersion = 1;
  block.AuthCRC = 0xA1B2C3D4;
  block.Data = {1, 2, 3, 4, 5};
  auto bytes = EncodeAuthOldBlock(block);
  ASSERT_TRUE(bytes);
  // There are 14 fixed bytes, then the data, and the header size of 19 includes both.
  ASSERT_EQ(bytes->size(), 14u + 5u);
  EXPECT_EQ((*bytes)[2], BLOCK_AUTH_OLD);

  AuthOldBlock decoded;
  ASSERT_EQ(DecodeAuthOldBlock(*bytes, decoded), HEADER_OK);
  EXPECT_EQ(decoded.HeadSize, 19);
  EXPECT_EQ(decoded.UnpVer, 20);
  EXPECT_EQ(decoded.Method, METHOD_STORE);
  EXPECT_EQ(decoded.AuthVersion, 1);
  EXPECT_EQ(decoded.AuthCRC, 0xA1B2C3D4u);
  EXPECT_EQ(decoded.Data, block.Data);

  auto changedData = *bytes;
  changedData.back() ^= 1;
  // The flipped last data byte comes back as read, 5 ^ 1 = 4, with no checksum failure.
  ASSERT_EQ(DecodeAuthOldBlock(changedData, decoded), HEADER_OK);
  EXPECT_EQ(decoded.Data.back(), 4);
}

}  // namespace
}  // namespace qob
