// Nothing an archive holds can create or change anything outside the destination
// folder: names that climb out or start at a root, and output names that already lead
// somewhere else (links, devices, pipes).

#include <sys/resource.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/extract/extract_fixture.h"

namespace qob::test {
namespace {

using Names = std::vector<std::string>;
using namespace std::string_literals;

TEST_F(ExtractTest, EntryNamesCannotLeaveTheDestination) {
  struct Case {
    std::string Stored;
    std::string Output;  // below the destination; empty: nothing is extracted
  };
  const Case cases[] = {
      {"..\\..\\x.txt", "x.txt"},
      {"a\\..\\..\\x.txt", "a/x.txt"},
      {"../../../x.txt", "x.txt"},
      {"a/..\\../b/./x.txt", "a/b/x.txt"},
      {"/etc/x.txt", "etc/x.txt"},
      {"\\x.txt", "x.txt"},
      {"C:\\dir\\x.txt", "dir/x.txt"},
      {"C:..\\x.txt", "x.txt"},
      {"\\\\server\\share\\x.txt", "x.txt"},
      {"a\\\\\\x.txt", "a/x.txt"},
      {"x.txt\0\\..\\..\\..\\y"s, "x.txt"},
      {"..", ""},
      {"a\\..\\..", "a"},
      {"\\\\..\\..", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored);
    StartOver();
    const std::string archive = Build("a.qob", {{.Name = c.Stored, .Data = "data"}});
    const bool extracted = !c.Output.empty();
    EXPECT_EQ(Extract({archive}), extracted ? EXIT_SUCCESS_CODE : EXIT_WARNING);
    Names expected = {"a.qob"};
    if (extracted) expected.push_back("d1/d2/out/" + c.Output);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
  }
}

TEST_F(ExtractTest, FolderEntriesCannotLeaveTheDestination) {
  Build("a.qob", {{.Name = "..\\..\\up", .Folder = true}, {.Name = "/abs", .Folder = true}});
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_SUCCESS_CODE);
  EXPECT_TRUE(std::filesystem::is_directory(OutFile("up")));
  EXPECT_TRUE(std::filesystem::is_directory(OutFile("abs")));
  EXPECT_FALSE(std::filesystem::exists(Dir / "d1/up"));
}

// An output name that leads to another file is replaced; the file it led to, here
// outside the destination, stays as it was.
TEST_F(ExtractTest, OutputNamesThatLeadElsewhereAreReplacedNotWrittenThrough) {
  enum class Kind { Symlink, DanglingSymlink, HardLink };
  for (Kind kind : {Kind::Symlink, Kind::DanglingSymlink, Kind::HardLink}) {
    SCOPED_TRACE(static_cast<int>(kind));
    StartOver();
    std::filesystem::remove(Dir / "outside.txt");
    std::filesystem::create_directories(Out());
    const std::string outside = Dir / "outside.txt";
    if (kind != Kind::DanglingSymlink) Dir.Write("outside.txt", "precious");
    if (kind == Kind::HardLink)
      ASSERT_EQ(link(outside.c_str(), OutFile("x.txt").c_str()), 0);
    else
      ASSERT_EQ(symlink(outside.c_str(), OutFile("x.txt").c_str()), 0);
    const std::string archive = Build("a.qob", {{.Name = "x.txt", .Data = "from the archive"}});

    EXPECT_EQ(Extract({archive}), EXIT_SUCCESS_CODE);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(OutFile("x.txt"))));
    EXPECT_EQ(TempDir::Read(OutFile("x.txt")), "from the archive");
    if (kind == Kind::DanglingSymlink)
      EXPECT_FALSE(std::filesystem::exists(outside));
    else
      EXPECT_EQ(TempDir::Read(outside), "precious");
  }
}

TEST_F(ExtractTest, LinkOutputIsKeptWhenTheUserSaysNo) {
  std::filesystem::create_directories(Out());
  Dir.Write("outside.txt", "precious");
  ASSERT_EQ(symlink((Dir / "outside.txt").c_str(), OutFile("x.txt").c_str()), 0);
  Build("a.qob", {{.Name = "x.txt", .Data = "from the archive"}});
  Op.EditCommand().OverwriteMode = OVERWRITE_ASK;
  Ui.OverwriteReplies = {{OverwriteButton::No, ""}};
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_WARNING);  // nothing extracted
  ASSERT_EQ(Ui.OverwriteQuestions.size(), 1u);
  EXPECT_TRUE(Ui.OverwriteQuestions[0].Replace);
  EXPECT_TRUE(std::filesystem::is_symlink(OutFile("x.txt")));
  EXPECT_EQ(TempDir::Read(Dir / "outside.txt"), "precious");
}

// A device or a pipe is no file to extract to: the operation stops with the write error
// before a byte is written, and leaves the name alone.
TEST_F(ExtractTest, DeviceOrPipeAsOutputStopsWithTheWriteError) {
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "named pipe" : "link to /dev/null");
    StartOver();
    std::filesystem::create_directories(Out());
    if (pipe)
      ASSERT_EQ(mkfifo(OutFile("x.txt").c_str(), 0600), 0);
    else
      ASSERT_EQ(symlink("/dev/null", OutFile("x.txt").c_str()), 0);
    const std::string archive = Build("a.qob", {{.Name = "x.txt", .Data = std::string(200000, 'x')}});

    EXPECT_EQ(Extract({archive}), EXIT_WRITE);
    EXPECT_TRUE(Stopped);
    EXPECT_EQ(Errors(), Names{LoadText(TXT_WRITE_ERROR)});
    struct stat st {};
    ASSERT_EQ(lstat(OutFile("x.txt").c_str(), &st), 0);
    EXPECT_TRUE(pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
  }
}

TEST_F(ExtractTest, OutputThatCannotBeCreatedIsReportedAndTheRestGoesOn) {
  Dir.Write("d1/d2/out/blocked", "a file where a folder should be");
  Build("a.qob", {{.Name = "blocked\\x.txt", .Data = "x"}, {.Name = "y.txt", .Data = "y"}});
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_WARNING);
  EXPECT_EQ(Errors(), Names{Text(TXT_CANNOT_CREATE, {OutFile("blocked/x.txt")})});
  EXPECT_EQ(TempDir::Read(OutFile("y.txt")), "y");
}

// A file system that fills up in the middle of an output: the size limit of the process
// makes every write past 100 KB fail as a full disk would.
TEST_F(ExtractTest, WriteFailureStopsWithTheWriteErrorAndLeavesNoPartialOutput) {
  const std::string archive =
      Build("a.qob", {{.Name = "small.txt", .Data = "fits"}, {.Name = "big.txt", .Data = SampleText(400000, 3)}});
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int code = Extract({archive});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(code, EXIT_WRITE);
  EXPECT_TRUE(Stopped);
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0], LoadText(TXT_WRITE_ERROR));
  EXPECT_EQ(Files(), (Names{"a.qob", "d1/d2/out/small.txt"}));
}

}  // namespace
}  // namespace qob::test
