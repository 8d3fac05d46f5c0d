// Adding to an archive of the 1.x layout is refused, and the archive stays as it was.

#include <filesystem>
#include <fstream>

#include "tests/operations/add/add_fixture.h"
#include "tests/support/old_archive_writer.h"

namespace qob::test {
namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST_F(AddTest, OldFormatArchiveIsNotChanged) {
  WriteSource("new.txt", "to be added");
  WriteOldArchive(Arc(), {{.Name = "OLD.TXT", .Data = TextBytes(5000, 1), .Packed = true}},
                  {.Comment = "kept", .PackComment = true});
  const std::vector<std::uint8_t> before = ReadBytes(Arc());

  EXPECT_EQ(Add(), 4);
  EXPECT_TRUE(Ui.Reported("Cannot modify old format (QOB 1.40) archive"));
  EXPECT_EQ(ReadBytes(Arc()), before);
  EXPECT_EQ(LeftoverWorkFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qob::test
