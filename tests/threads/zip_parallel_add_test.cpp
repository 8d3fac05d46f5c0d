// ZIP adds whose entries are deflated on worker threads: every thread count gives the
// archive one thread gives, byte for byte, which the ZIP tools read back (with the
// password when there is one); and a Cancel or a failing write during libzip's writing
// stops the add, leaving the old archive as it was and no work file.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "core/operation/operation_stopped.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/zip/zip_update.h"
#include "tests/formats/zip/zip_test_support.h"
#include "tests/operations/add/add_fixture.h"
#include "tests/support/file_size_limit.h"

namespace qob::test {
namespace {

AddPipeline Threads(int threads, std::size_t memoryBound) {
  AddPipeline pipeline;
  pipeline.Threads = threads;
  pipeline.MemoryBound = memoryBound;
  return pipeline;
}

// Buffers past this bound spill: the large files below go through their temporary file.
constexpr std::size_t SMALL_BOUND = 16384;

class ZipParallelAdd : public AddTest {
 protected:
  ZipParallelAdd() {
    // Break checks in the program's first 100 ms do nothing; step past them.
    Op.CheckUserBreak();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }

  std::string Zip() const { return Dir / "arc.zip"; }

  // Small, empty and large files (one that does not pack), an empty folder and a link.
  void WriteVariedSources() {
    for (int i = 0; i < 12; ++i)
      WriteSource("small/" + std::to_string(i) + ".txt",
                  TextBytes(100 + 311 * i, static_cast<std::uint32_t>(i)));
    WriteSource("empty.txt", "");
    std::filesystem::create_directories(Src() + "/empty_folder");
    WriteSource("big/text.txt", TextBytes(90000, 100));
    WriteSource("big/random.bin", RandomBytes(40000, 101));
    WriteSource("big/random2.bin", RandomBytes(40000, 102));
    std::filesystem::create_symlink("text.txt", Src() + "/big/link");
  }

  // Adds every file below "src" to archive (as the ZIP command adapter does), the
  // links kept as links.
  int AddZip(const std::string& archive, const AddPipeline& pipeline, const std::string& password = "") {
    Op.BeginOperation();
    CommandData& cmd = Op.EditCommand();
    cmd.Command = CommandKind::Add;
    cmd.ArchiveName = archive;
    cmd.FileMasks.Add(Src() + "/*");
    cmd.RecurseMode = RECURSE_ALWAYS;
    cmd.PathMode = PATHS_NO_BASE;
    cmd.StoreLinks = 1;
    cmd.Password = password;
    Stopped = false;
    try {
      AddToZipArchiveWith(Op, pipeline);
    } catch (const OperationStopped& stop) {
      EXPECT_EQ(stop.ExitCode(), Op.ExitCode);
      Stopped = true;
    }
    Op.EndOperation();
    return Op.ExitCode;
  }

  // The engine's work files, "ziXXXXXX".
  std::vector<std::string> LeftoverZipWorkFiles() const {
    std::vector<std::string> found;
    static const std::regex WORK_NAME(R"(zi.{6})");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir.Path()))
      if (std::regex_match(entry.path().filename().string(), WORK_NAME))
        found.push_back(entry.path().filename().string());
    return found;
  }
};

TEST_F(ZipParallelAdd, EveryThreadCountGivesTheArchiveOfOneThread) {
  WriteVariedSources();
  ASSERT_EQ(AddZip(Dir / "t1.zip", Threads(1, SMALL_BOUND)), EXIT_SUCCESS_CODE);
  const std::string one = TempDir::Read(Dir / "t1.zip");
  for (const int threads : {2, 8}) {
    const std::string name = Dir / ("t" + std::to_string(threads) + ".zip");
    ASSERT_EQ(AddZip(name, Threads(threads, SMALL_BOUND)), EXIT_SUCCESS_CODE) << threads;
    EXPECT_TRUE(TempDir::Read(name) == one) << threads;
  }
  const ToolRun test = RunTool(Dir.Path(), "unzip -t t8.zip");
  EXPECT_EQ(test.ExitCode, 0) << test.Out;
  EXPECT_NE(test.Out.find("big/random.bin"), std::string::npos) << test.Out;

  // The traditional cipher's headers are random: the archives differ, but each is
  // enciphered over the packed data and opens with its password only. The cipher's check
  // byte comes from the entry's time, which for the link (no deflated entry) is older
  // than the add.
  const struct timespec old[2] = {{1577880000, 0}, {1577880000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (Src() + "/big/link").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  for (const int threads : {1, 8}) {
    const std::string name = "p" + std::to_string(threads) + ".zip";
    ASSERT_EQ(AddZip(Dir / name, Threads(threads, SMALL_BOUND), "secret"), EXIT_SUCCESS_CODE) << threads;
    const ToolRun right = RunTool(Dir.Path(), "unzip -P secret -t " + name);
    EXPECT_EQ(right.ExitCode, 0) << right.Out;
    const ToolRun wrong = RunTool(Dir.Path(), "unzip -P wrong -t " + name);
    EXPECT_NE(wrong.ExitCode, 0) << wrong.Out;
  }
}

TEST_F(ZipParallelAdd, AStopOrAFailingWriteLeavesTheOldArchiveAndNoWorkFile) {
  WriteSource("old.txt", TextBytes(5000, 1));
  ASSERT_EQ(AddZip(Zip(), Threads(4, SMALL_BOUND)), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(Zip());
  WriteVariedSources();

  // The Cancel as the last file's line is shown: the workers start on the new entries
  // and meet it while libzip writes.
  Ui.OnFileAction = [this](const std::string&, const std::string& name) {
    if (name.ends_with("big/random2.bin")) Stop.RequestStop();
  };
  EXPECT_EQ(AddZip(Zip(), Threads(4, SMALL_BOUND)), EXIT_USER_BREAK);
  EXPECT_TRUE(Stopped);
  EXPECT_TRUE(TempDir::Read(Zip()) == before);
  EXPECT_TRUE(LeftoverZipWorkFiles().empty());
  Ui.OnFileAction = nullptr;
  Stop.Clear();
  Op.UserBreak = false;

  // The work file cannot grow past 60 KB: the two random files do not pack.
  {
    FileSizeLimit limit(60000);
    EXPECT_EQ(AddZip(Zip(), Threads(4, SMALL_BOUND)), EXIT_WRITE);
  }
  EXPECT_TRUE(Stopped);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_WRITE_ERROR)));
  EXPECT_TRUE(TempDir::Read(Zip()) == before);
  EXPECT_TRUE(LeftoverZipWorkFiles().empty());
}

}  // namespace
}  // namespace qob::test
