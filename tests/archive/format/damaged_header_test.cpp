// Every decoder against damaged input: each shorter prefix of a valid header, and each
// changed byte that the header checksum covers. The prefixes are copied into buffers of
// exactly their size, so that a read past the end shows under the address sanitizer.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/format/qob_format.h"

namespace qob {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Decoder = std::function<HeaderResult(std::span<const std::uint8_t>)>;

// Pairs a decoder with a valid input it must accept. Each lambda owns its output record, so a case
// reports only a HeaderResult.
struct DecoderCase {
  std::string name;
  Bytes valid;
  Decoder decode;
  std::size_t checksumEnd;  // bytes [0, checksumEnd) are the stored checksum and what it covers; 0: none
  std::size_t plainField;   // a byte whose change only the checksum notices
};

std::vector<DecoderCase> AllDecoders() {
  std::vector<DecoderCase> cases;

  FileHeaderRecord file;
  file.StoredName = "dir\\name.txt";
  file.PackSize = file.UnpSize = std::int64_t{1} << 33;
  CommentBlock fileComment = MakeStoredComment("file comment");
  Bytes fileBytes = *EncodeFileHeader(file, &fileComment);
  cases.push_back({"file header", fileBytes,
                   [](auto bytes) {
                     FileHeaderRecord out;
                     return DecodeFileHeader(bytes, out);
                   },
                   40 + file.StoredName.size(), 16});
  FileHeaderRecord fileForComment = file;
  cases.push_back({"file comment", fileBytes,
                   [fileForComment](auto bytes) {
                     CommentBlock out;
                     return DecodeFileComment(bytes, fileForComment, out);
                   },
                   0, 0});

  ArchiveHeader archive;
  archive.SetAuthPosition(0x123456789A);
  CommentBlock archiveComment = MakeStoredComment("archive comment");
  Bytes archiveBytes = *EncodeArchiveHeader(archive, &archiveComment);
  cases.push_back({"archive header", archiveBytes,
                   [](auto bytes) {
                     ArchiveHeader out;
                     return DecodeArchiveHeader(bytes, out);
                   },
                   13, 9});
  cases.push_back({"archive comment", archiveBytes,
                   [archive](auto bytes) {
                     CommentBlock out;
                     return DecodeArchiveComment(bytes, archive, out);
                   },
                   0, 0});

  cases.push_back({"comment block", *EncodeCommentBlock(MakeStoredComment("text")),
                   [](auto bytes) {
                     CommentBlock out;
                     return DecodeCommentBlock(bytes, out);
                   },
                   13, 11});

  SubBlock owner;
  owner.SubType = SUBBLOCK_OWNER;
  owner.OwnerName = "owner";
  owner.GroupName = "group";
  Bytes ownerBytes = *EncodeSubBlock(owner);
  cases.push_back({"owner subblock", ownerBytes,
                   [](auto bytes) {
                     SubBlock out;
                     return DecodeSubBlock(bytes, out);
                   },
                   ownerBytes.size(), 13});
  SubBlock ea;
  ea.SubType = SUBBLOCK_EA;
  cases.push_back({"extended attribute subblock", *EncodeSubBlock(ea),
                   [](auto bytes) {
                     SubBlock out;
                     return DecodeSubBlock(bytes, out);
                   },
                   24, 20});

  RecoveryBlock recovery;
  recovery.RecSectors = 4;
  cases.push_back({"recovery record", EncodeRecoveryBlock(recovery),
                   [](auto bytes) {
                     RecoveryBlock out;
                     return DecodeRecoveryBlock(bytes, out);
                   },
                   26, 14});

  AuthOldBlock authOld;
  authOld.Data = {9, 8, 7};
  cases.push_back({"authenticity, first form", *EncodeAuthOldBlock(authOld),
                   [](auto bytes) {
                     AuthOldBlock out;
                     return DecodeAuthOldBlock(bytes, out);
                   },
                   14, 10});

  AuthBlock auth;
  auth.ArcName = "a.qob";
  auth.UserName = "user";
  auth.Signature.assign(AUTH_SIGNATURE_SIZE, 0x5A);
  cases.push_back({"authenticity, signed form", *EncodeAuthBlock(auth),
                   [](auto bytes) {
                     AuthBlock out;
                     return DecodeAuthBlock(bytes, out);
                   },
                   15, 8});

  OldArchiveHeader oldArchive;
  oldArchive.Flags = MHD_COMMENT;
  oldArchive.Comment = {'o', 'l', 'd'};
  cases.push_back({"old archive header", *EncodeOldArchiveHeader(oldArchive),
                   [](auto bytes) {
                     OldArchiveHeader out;
                     return DecodeOldArchiveHeader(bytes, out);
                   },
                   0, 0});

  OldFileHeader oldFile;
  oldFile.UnpVer = 1;
  oldFile.Flags = LHD_COMMENT;
  oldFile.Name = "OLD.TXT";
  oldFile.Comment = {'c'};
  cases.push_back({"old file header", *EncodeOldFileHeader(oldFile),
                   [](auto bytes) {
                     FileHeaderRecord out;
                     return DecodeOldFileHeader(bytes, out);
                   },
                   0, 0});
  return cases;
}

TEST(DamagedHeaderTest, EveryDecoderRefusesEveryTruncation) {
  for (const DecoderCase& c : AllDecoders()) {
    SCOPED_TRACE(c.name);
    // The untouched input must decode first, or the failures below would prove nothing.
    ASSERT_EQ(c.decode(c.valid), HEADER_OK);
    // Length runs from 0 to size - 1; every strict prefix, even an empty one, must give
    // HEADER_TOO_SHORT rather than HEADER_BROKEN or a checksum failure.
    for (std::size_t length = 0; length < c.valid.size(); ++length) {
      Bytes prefix(c.valid.begin(), c.valid.begin() + static_cast<std::ptrdiff_t>(length));
      ASSERT_EQ(c.decode(prefix), HEADER_TOO_SHORT) << "length " << length;
    }
  }
}

TEST(DamagedHeaderTest, NoChangedByteThatTheChecksumCoversPassesAsValid) {
  for (const DecoderCase& c : AllDecoders()) {
    // A case with checksumEnd 0 has no covered range to flip.
    if (c.checksumEnd == 0) continue;
    SCOPED_TRACE(c.name);
    for (std::size_t offset = 0; offset < c.checksumEnd; ++offset) {
      // Flips the lowest and highest bit of each covered byte. Any failure is accepted, not only a
      // checksum one, since a changed size or type byte can be refused before the checksum is
      // checked.
      for (std::uint8_t bit : {0x01, 0x80}) {
        Bytes damaged = c.valid;
        damaged[offset] ^= bit;
        ASSERT_NE(c.decode(damaged), HEADER_OK) << "offset " << offset << " bit " << int(bit);
      }
    }
    Bytes damaged = c.valid;
    // Setting 0x10 in a byte that no size or type depends on leaves only the checksum to notice,
    // so the result must be exactly HEADER_BAD_CHECKSUM.
    damaged[c.plainField] ^= 0x10;
    EXPECT_EQ(c.decode(damaged), HEADER_BAD_CHECKSUM);
  }
}

}  // namespace
}  // namespace qob
