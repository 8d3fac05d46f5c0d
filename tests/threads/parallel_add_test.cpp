// Adding with worker threads: every thread count gives the archive one thread gives, byte
// for byte, whatever the archive carries (volumes, a password, a recovery record, a
// self-extracting module); and a Cancel, a failing write or a source that cannot be read
// stops the add on the writer's thread as it stops one thread, leaving the old archive as
// it was and no work file.

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/add/add_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_bytes.h"

namespace qob::test {
namespace {

// The sources' large files (tens of KB here) start ahead of the list's order, as a real
// add's largest files do.
AddPipeline Threads(int threads, std::size_t memoryBound = AddPipeline::DEFAULT_MEMORY_BOUND) {
  AddPipeline pipeline;
  pipeline.Threads = threads;
  pipeline.MemoryBound = memoryBound;
  pipeline.EarlyJobLeast = 30000;
  return pipeline;
}

class ParallelAdd : public AddTest {
 protected:
  ParallelAdd() {
    // Break checks in the program's first 100 ms do nothing; step past them.
    Op.CheckUserBreak();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }

  // Many small files, empty ones, an empty folder and a few large enough to spill past
  // a small memory bound, one of them packing larger than it is.
  void WriteVariedSources() {
    for (int i = 0; i < 24; ++i)
      WriteSource("small/" + std::to_string(i) + ".txt",
                  TextBytes(100 + 211 * i, static_cast<std::uint32_t>(i)));
    WriteSource("empty.txt", "");
    WriteSource("sub/deeper/empty.bin", "");
    std::filesystem::create_directories(Src() + "/empty_folder");
    WriteSource("big/text1.txt", TextBytes(80000, 100));
    WriteSource("big/random.bin", RandomBytes(40000, 101));
    WriteSource("big/text2.txt", TextBytes(50000, 102));
  }

  // Adds the sources into a fresh folder's archive; the folder's files.
  std::map<std::string, std::string> AddInto(const std::string& folder,
                                             const std::function<void(CommandData&)>& settings,
                                             const AddPipeline& pipeline) {
    std::filesystem::create_directories(Dir / folder);
    EXPECT_EQ(Add(
                  [&](CommandData& cmd) {
                    cmd.ArchiveName = Dir / (folder + "/arc.qob");
                    settings(cmd);
                  },
                  pipeline),
              EXIT_SUCCESS_CODE)
        << folder;
    return FilesIn(folder);
  }
};

struct ArchiveKind {
  std::string Name;
  std::function<void(CommandData&, const std::string& module)> Settings;
  std::string Password;
};

TEST_F(ParallelAdd, EveryThreadCountGivesTheArchiveOfOneThread) {
  WriteVariedSources();
  const std::string module = Dir.Write("module.sfx", AsProgram(TextBytes(3000, 7)));
  const ArchiveKind kinds[] = {
      {"plain", [](CommandData&, const std::string&) {}, ""},
      // Method 5 prices its parse by the tables of the worker's last entry unless every
      // entry starts afresh; method 1 has a finder of its own.
      {"best", [](CommandData& cmd, const std::string&) { cmd.Method = 5; }, ""},
      {"fastest", [](CommandData& cmd, const std::string&) { cmd.Method = 1; }, ""},
      {"encrypted", [](CommandData& cmd, const std::string&) { cmd.Password = "secret"; }, "secret"},
      {"volumes",
       [](CommandData& cmd, const std::string&) {
         cmd.VolumesOn = 1;
         cmd.VolumeSize = 30000;
       },
       ""},
      {"recovery", [](CommandData& cmd, const std::string&) { cmd.RecoverySectors = -1; }, ""},
      {"encrypted_volumes_with_recovery",
       [](CommandData& cmd, const std::string&) {
         cmd.Password = "secret";
         cmd.VolumesOn = 1;
         cmd.VolumeSize = 40000;
         cmd.RecoverySectors = 2;
       },
       "secret"},
      {"self_extracting",
       [](CommandData& cmd, const std::string& sfx) {
         cmd.SfxWanted = 1;
         cmd.SfxModule = sfx;
       },
       ""},
  };
  // A memory bound of 16 KB spills the large files; 4 MB keeps every one in memory.
  const struct {
    int Threads;
    std::size_t MemoryBound;
  } runs[] = {{2, 16384}, {3, AddPipeline::DEFAULT_MEMORY_BOUND}, {8, 16384}};

  for (const ArchiveKind& kind : kinds) {
    const auto settings = [&](CommandData& cmd) { kind.Settings(cmd, module); };
    const auto single = AddInto(kind.Name + "_1", settings, Threads(1));
    // The first volume has the archive's name; the self-extracting one ends in ".run".
    const std::string first =
        Dir / (kind.Name + "_1/" + (single.contains("arc.run") ? "arc.run" : "arc.qob"));
    const ReadArchiveResult archive = ReadArchive(first, kind.Password);
    ASSERT_EQ(archive.Entries.size(), 34u) << kind.Name;  // 29 files and 5 folders
    for (const ReadEntry& entry : archive.Entries)
      EXPECT_TRUE(entry.Intact) << kind.Name << " " << entry.Name;

    for (const auto& run : runs) {
      const std::string folder = kind.Name + "_" + std::to_string(run.Threads);
      const auto parallel = AddInto(folder, settings, Threads(run.Threads, run.MemoryBound));
      EXPECT_TRUE(parallel == single) << folder;
    }
  }
}

// How the second add of a failure case stops; returns the exit code it must end with.
struct FailureCase {
  std::string Name;
  std::function<int(ParallelAdd&, AddUi&, StopSource&)> Arrange;
};

TEST_F(ParallelAdd, AStopLeavesTheOldArchiveAndNoWorkFile) {
  WriteSource("old.txt", TextBytes(5000, 1));
  ASSERT_EQ(Add({}, Threads(4)), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(Arc());
  WriteVariedSources();

  // The Cancel as the writer reaches one of the small files, while workers pack the
  // files after it.
  Ui.OnFileAction = [this](const std::string&, const std::string& name) {
    if (name.ends_with("small/11.txt")) Stop.RequestStop();
  };
  EXPECT_EQ(Add({}, Threads(4)), EXIT_USER_BREAK);
  EXPECT_TRUE(Stopped);
  EXPECT_TRUE(TempDir::Read(Arc()) == before);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
  Ui.OnFileAction = nullptr;
  Stop.Clear();
  Op.UserBreak = false;

  // The work archive cannot grow past 60 KB: the writer's write fails, with the large
  // random file, which does not pack, in the workers' hands or already written.
  {
    FileSizeLimit limit(60000);
    EXPECT_EQ(Add({}, Threads(4, 16384)), EXIT_WRITE);
  }
  EXPECT_TRUE(Stopped);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_WRITE_ERROR)));
  EXPECT_TRUE(TempDir::Read(Arc()) == before);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

// A file whose data cannot be read (reading the process's memory at address 0 fails
// with EIO) stops the add with the read error and its cause, reported by the writer in
// entry order: the same rows whichever thread read it.
TEST_F(ParallelAdd, AReadErrorOnAWorkerIsReportedAsOneThreadReportsIt) {
  WriteSource("old.txt", TextBytes(5000, 1));
  ASSERT_EQ(Add({}, Threads(1)), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(Arc());
  WriteVariedSources();
  std::filesystem::create_symlink("/proc/self/mem", Src() + "/small/5b.txt");

  std::map<int, std::vector<std::string>> rows;
  for (const int threads : {1, 4}) {
    Ui.Rows.clear();
    EXPECT_EQ(Add({}, Threads(threads)), EXIT_FATAL) << threads;
    EXPECT_TRUE(Stopped);
    for (const Diagnostic& row : Ui.Rows) rows[threads].push_back(row.Text);
    EXPECT_TRUE(TempDir::Read(Arc()) == before) << threads;
    EXPECT_TRUE(LeftoverWorkFiles().empty()) << threads;
  }
  ASSERT_FALSE(rows[1].empty());
  EXPECT_EQ(rows[1].front(), LoadText(TXT_READ_ERROR));
  EXPECT_EQ(rows[4], rows[1]);
}

}  // namespace
}  // namespace qob::test
