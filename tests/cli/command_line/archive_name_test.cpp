/*
 * Checks how a typed archive name is completed. CompleteArchiveName either adds an archive
 * extension or leaves the name as it is, and the choice depends on the extension the name already
 * has and on what already exists on disk. The second test checks that ParseCommandLine applies the
 * same completion to the archive word it records.
 */
#include "cli/command_line/archive_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/command_line/command_line_parser.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

// The cases show the order of choice. "both" has both a .qob and a .zip beside it and gets .qob,
// so .qob is tried before .zip. "zipped" only has a .zip, "new" has neither and gets .qob, and the
// existing file "plain" stays as it is.
TEST(ArchiveNameTest, ANameWithoutArchiveExtensionFindsOrGetsOne) {
  test::TempDir dir;
  dir.Write("both.qob", "");
  dir.Write("both.zip", "");
  dir.Write("zipped.zip", "");
  dir.Write("plain", "");
  dir.Write("boxed.qob", "");
  // A folder named "boxed" lies beside boxed.qob and the archive wins, while "folder" has no such
  // neighbour and stays a folder.
  std::filesystem::create_directories(dir.Path() / "boxed");
  std::filesystem::create_directories(dir.Path() / "folder");
  std::filesystem::create_directories(dir.Path() / "dotted.dir");
  struct Case {
    std::string name, completed;
  };
  // ".ZIP", ".Exe" and ".run" are kept without regard to case, but ".tar" still gets ".qob". The
  // dot in "dotted.dir" is not taken as an extension, "back*" is completed while "*.qob" is not,
  // and "." and "" pass through unchanged.
  const Case cases[] = {
      {dir / "new", dir / "new.qob"},
      {dir / "zipped", dir / "zipped.zip"},
      {dir / "both", dir / "both.qob"},
      {dir / "plain", dir / "plain"},
      // A folder is the folder, unless an archive of its name lies beside it.
      {dir / "folder", dir / "folder"},
      {dir / "boxed", dir / "boxed.qob"},
      {dir / "new.ZIP", dir / "new.ZIP"},
      {dir / "new.Exe", dir / "new.Exe"},
      {dir / "new.run", dir / "new.run"},
      {dir / "new.tar", dir / "new.tar.qob"},
      {dir / "dotted.dir/new", dir / "dotted.dir/new.qob"},
      {dir / "*.qob", dir / "*.qob"},
      {dir / "back*", dir / "back*.qob"},
      {".", "."},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompleteArchiveName(c.name), c.completed);
  }
}

// The first call has only the archive word; in the second, "a" comes first as the command and
// "new" as the archive. Both are completed, to the existing old.zip and to a new .qob.
TEST(ArchiveNameTest, TheParserCompletesTheNameAfterEverySource) {
  test::TempDir dir;
  dir.Write("old.zip", "");
  const ParsedCommandLine parsed = ParseCommandLine({dir / "old"}, std::nullopt);
  EXPECT_EQ(parsed.Record.ArchiveName, dir / "old.zip");
  EXPECT_EQ(ParseCommandLine({"a", dir / "new"}, std::nullopt).Record.ArchiveName, dir / "new.qob");
}

}  // namespace
}  // namespace qob
