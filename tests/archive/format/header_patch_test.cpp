// Patching one field of an encoded file header: what the decoder reads back afterwards.

#include "archive/format/header_patch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/file_header.h"

namespace qob {
namespace {

std::vector<std::uint8_t> EncodedEntry(std::int64_t packSize) {
  FileHeaderRecord header;
  header.Flags = 1 << 5;
  header.HostOS = HOST_WIN32;
  header.UnpVer = UNPACK_VERSION;
  header.Method = METHOD_NORMAL;
  header.PackSize = packSize;
  header.UnpSize = packSize * 2;
  header.StoredName = "folder\\name.txt";
  return *EncodeFileHeader(header);
}

TEST(HeaderPatchTest, PatchedFieldsDecodeAndTheRestStays) {
  struct Case {
    std::string Name;
    std::int64_t PackSize;      // as encoded; above 32 bits gives the 40-byte fixed part
    std::uint64_t NewPackSize;  // what the patch writes; its high half only where there is room
  };
  const std::vector<Case> cases = {
      {"32-bit sizes", 5000, 1234},
      {"64-bit sizes", (std::int64_t{3} << 32) + 7, (std::uint64_t{1} << 32) + 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> bytes = EncodedEntry(c.PackSize);
    FileHeaderRecord before;
    ASSERT_EQ(DecodeFileHeader(bytes, before), HEADER_OK);

    const std::uint16_t flags = WithDictionaryBits(before.Flags, 4 << 5);
    PatchBlockFlags(bytes, flags);
    PatchFilePackSize(bytes, c.NewPackSize);
    FileHeaderRecord after;
    // The fields changed under the checksum.
    EXPECT_EQ(DecodeFileHeader(bytes, after), HEADER_BAD_CHECKSUM);
    PatchFileHeaderChecksum(bytes);
    ASSERT_EQ(DecodeFileHeader(bytes, after), HEADER_OK);

    EXPECT_EQ(after.Flags, flags);
    EXPECT_EQ(DictionarySizeKB(after.Flags), 1024u);
    EXPECT_EQ(static_cast<std::uint64_t>(after.PackSize), c.NewPackSize);
    EXPECT_EQ(after.UnpSize, before.UnpSize);
    EXPECT_EQ(after.StoredName, before.StoredName);
    EXPECT_EQ(FileHeaderCoveredEnd(bytes), FileHeaderFixedSize(flags) + before.StoredName.size());
  }
}

}  // namespace
}  // namespace qob
