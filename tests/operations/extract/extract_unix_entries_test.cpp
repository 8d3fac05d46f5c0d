// Entries stored on Unix: permissions restored less the umask (never setuid, setgid or
// sticky), symbolic links made as links and never followed afterwards; and what every
// extraction finishes last: folder times and modes, and the warning for a cut name.

#include <sys/stat.h>
#include <unistd.h>

#include "core/file/dos_time.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/extract/extract_fixture.h"

namespace qob::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Every test here runs under a known umask.
class UnixEntryTest : public ExtractTest {
 protected:
  UnixEntryTest() : SavedMask(umask(022)) {}
  ~UnixEntryTest() override {
    umask(SavedMask);
    // A folder extracted without write permission would keep the test folder.
    for (const auto& entry : fs::recursive_directory_iterator(Dir.Path()))
      if (entry.is_directory() && !entry.is_symlink())
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
  }

  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  mode_t SavedMask;
};

BuildEntry UnixEntry(std::string name, std::uint32_t mode, std::string data = "data") {
  return {.Name = std::move(name), .Data = std::move(data), .Attributes = mode, .HostOS = HOST_UNIX};
}

BuildEntry UnixFolder(std::string name, std::uint32_t mode) {
  return {.Name = std::move(name), .Folder = true, .Attributes = mode, .HostOS = HOST_UNIX};
}

TEST_F(UnixEntryTest, PermissionsAreRestoredLessTheUmask) {
  struct Case {
    BuildEntry Entry;
    std::string Output;
    mode_t Expected;
  };
  const Case cases[] = {
      {UnixEntry("run.sh", S_IFREG | 0775), "run.sh", 0755},
      {UnixEntry("private", S_IFREG | 0600), "private", 0600},
      {UnixEntry("suid", S_IFREG | 06755), "suid", 0755},
      {UnixFolder("shared", S_IFDIR | 01777), "shared", 0755},
      {UnixFolder("closed", S_IFDIR | 0700), "closed", 0700},
      // Other hosts keep their rule: read-only loses the write bits.
      {{.Name = "ro.txt", .Data = "x", .Attributes = FILE_ATTR_READONLY | FILE_ATTR_ARCHIVE}, "ro.txt", 0444},
      {{.Name = "plain.txt", .Data = "x", .Attributes = 0xFFFF, .HostOS = HOST_MACOS}, "plain.txt", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Output);
    StartOver();
    const std::string archive = Build("a.qob", {c.Entry});
    EXPECT_EQ(Extract({archive}), EXIT_SUCCESS_CODE);
    EXPECT_EQ(ModeOf(OutFile(c.Output)), c.Expected);
  }
}

// A folder's own time and mode come last: its files change its time as they are
// written, and a folder without write permission could not take them.
TEST_F(UnixEntryTest, FoldersAreFinishedAfterTheirFiles) {
  const DosTime folderTime = MakeDosTime(2001, 2, 3, 4, 5, 6);
  const DosTime innerTime = MakeDosTime(2002, 2, 3, 4, 5, 6);
  BuildEntry readOnly = UnixFolder("kept", S_IFDIR | 0500);
  readOnly.Time = folderTime;
  const std::string archive = Build("a.qob", {{.Name = "docs", .Folder = true, .Time = folderTime},
                                              {.Name = "docs\\inner", .Folder = true, .Time = innerTime},
                                              {.Name = "docs\\inner\\a.txt", .Data = "a"},
                                              {.Name = "docs\\b.txt", .Data = "b"},
                                              readOnly,
                                              UnixEntry("kept\\c.txt", S_IFREG | 0644, "c")});
  EXPECT_EQ(Extract({archive}), EXIT_SUCCESS_CODE);
  struct stat st {};
  ASSERT_EQ(stat(OutFile("docs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, FromDosTime(folderTime));
  ASSERT_EQ(stat(OutFile("docs/inner").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, FromDosTime(innerTime));
  EXPECT_EQ(TempDir::Read(OutFile("kept/c.txt")), "c");
  EXPECT_EQ(ModeOf(OutFile("kept")), 0500u);
}

TEST_F(UnixEntryTest, LinkEntriesBecomeLinksThatAreNeverFollowed) {
  fs::create_directories(Dir / "elsewhere");
  const std::string elsewhere = Dir / "elsewhere";
  const std::string archive = Build("a.qob", {{.Name = "target.txt", .Data = "t"},
                                              UnixEntry("near", S_IFLNK | 0777, "target.txt"),
                                              UnixEntry("far", S_IFLNK | 0777, elsewhere),
                                              UnixEntry("up", S_IFLNK | 0777, "../../.."),
                                              UnixEntry("far\\evil.txt", S_IFREG | 0644, "evil"),
                                              UnixEntry("up\\evil.txt", S_IFREG | 0644, "evil")});
  EXPECT_EQ(Extract({archive}), EXIT_WARNING);
  EXPECT_EQ(fs::read_symlink(OutFile("near")), "target.txt");
  EXPECT_EQ(fs::read_symlink(OutFile("far")), elsewhere);
  EXPECT_EQ(fs::read_symlink(OutFile("up")), "../../..");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_FALSE(fs::exists(Dir / "evil.txt"));
  EXPECT_EQ(Errors(), (Names{Text(TXT_LINK_IN_OUTPUT_PATH, {"far\\evil.txt", OutFile("far")}),
                             Text(TXT_LINK_IN_OUTPUT_PATH, {"up\\evil.txt", OutFile("up")})}));

  // Testing only checks them; the overwrite rules apply to them as to files.
  StartOver(CommandKind::Test);
  EXPECT_EQ(Extract({archive}, {"near", "far"}), EXIT_SUCCESS_CODE);
  StartOver();
  Op.EditCommand().OverwriteMode = OVERWRITE_SKIP;
  Dir.Write("d1/d2/out/near", "already here");
  EXPECT_EQ(Extract({archive}, {"near"}), EXIT_WARNING);  // nothing extracted
  EXPECT_EQ(TempDir::Read(OutFile("near")), "already here");
  StartOver();
  Dir.Write("d1/d2/out/near", "already here");
  EXPECT_EQ(Extract({archive}, {"near"}), EXIT_SUCCESS_CODE);
  EXPECT_TRUE(fs::is_symlink(OutFile("near")));
}

TEST_F(UnixEntryTest, LinkTargetsThatNoLinkCanHaveAreRefused) {
  for (const std::string& target : {std::string(), std::string("a\0b", 3), std::string(PATH_MAX, 'x')}) {
    SCOPED_TRACE(target.size());
    StartOver();
    const std::string archive = Build("a.qob", {UnixEntry("bad", S_IFLNK | 0777, target)});
    EXPECT_EQ(Extract({archive}), EXIT_WARNING);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0], Text(TXT_BAD_LINK_TARGET, {OutFile("bad")}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(OutFile("bad"))));
  }
}

// The reader keeps 1023 bytes of a name: the output is made under the cut name, which
// the warning shows.
TEST_F(ExtractTest, ACutNameIsReported) {
  std::string name;
  for (int i = 0; i < 5; ++i) name += std::string(200, 'a') + "\\";
  const std::string archive = Build("a.qob", {{.Name = name + std::string(100, 'b'), .Data = "long"}});
  std::string output = name + std::string(1023 - name.size(), 'b');
  std::replace(output.begin(), output.end(), '\\', '/');

  EXPECT_EQ(Extract({archive}), EXIT_WARNING);
  // The reader has said the header is broken; the warning names what was made.
  const Names errors = Errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(), Text(TXT_NAME_CUT, {OutFile(output)})), errors.end());
  EXPECT_EQ(TempDir::Read(OutFile(output)), "long");
}

}  // namespace
}  // namespace qob::test
