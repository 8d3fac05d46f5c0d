// Entries compressed into a buffer (memory, or spilled to a temporary file) and then
// written by the archive's writer give the same archive, byte for byte, as entries
// streamed live: the seam that worker threads compress through.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "archive/format/qob_format.h"
#include "tests/operations/add/add_fixture.h"

namespace qob::test {
namespace {

struct BufferedCase {
  std::string Name;
  std::function<void(CommandData&)> Settings;
};

class AddBuffered : public AddTest, public ::testing::WithParamInterface<BufferedCase> {
 protected:
  // Adds the source files into a fresh folder's archive; the folder's files.
  std::map<std::string, std::string> AddInto(const std::string& folder, const AddPipeline& pipeline) {
    std::filesystem::create_directories(Dir / folder);
    EXPECT_EQ(Add(
                  [&](CommandData& cmd) {
                    cmd.ArchiveName = Dir / (folder + "/arc.qob");
                    GetParam().Settings(cmd);
                  },
                  pipeline),
              EXIT_SUCCESS_CODE);
    return FilesIn(folder);
  }
};

TEST_P(AddBuffered, BufferedEntriesGiveTheStreamedArchive) {
  WriteSource("text.txt", TextBytes(60000, 1));
  // Random bytes come out larger packed: stored instead where that is allowed.
  WriteSource("random.bin", RandomBytes(30000, 2));
  WriteSource("empty.txt", "");
  WriteSource("sub/small.txt", TextBytes(300, 3));

  const auto streamed = AddInto("streamed", {});
  ASSERT_FALSE(streamed.empty());
  const ReadArchiveResult archive = ReadArchive(Dir / "streamed/arc.qob", "secret");
  ASSERT_EQ(archive.Entries.size(), 5u);  // with the folder "sub"
  for (const ReadEntry& entry : archive.Entries) EXPECT_TRUE(entry.Intact) << entry.Name;
  // Volumes small enough that an entry is split over them.
  if (Op.Cmd.VolumesOn) {
    EXPECT_GT(streamed.size(), 2u);
  }

  const struct {
    const char* Folder;
    std::size_t MemoryBound;
  } bounds[] = {{"in_memory", AddPipeline::DEFAULT_MEMORY_BOUND}, {"spilled", 4096}, {"all_spilled", 0}};
  for (const auto& bound : bounds) {
    AddPipeline pipeline;
    pipeline.BufferEntries = true;
    pipeline.MemoryBound = bound.MemoryBound;
    const auto buffered = AddInto(bound.Folder, pipeline);
    EXPECT_TRUE(buffered == streamed) << bound.Folder;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, AddBuffered,
    ::testing::Values(BufferedCase{"plain", [](CommandData&) {}},
                      BufferedCase{"encrypted", [](CommandData& cmd) { cmd.Password = "secret"; }},
                      BufferedCase{"volumes",
                                   [](CommandData& cmd) {
                                     cmd.VolumesOn = 1;
                                     cmd.VolumeSize = 12000;
                                   }},
                      BufferedCase{"encrypted_volumes_with_recovery",
                                   [](CommandData& cmd) {
                                     cmd.Password = "secret";
                                     cmd.VolumesOn = 1;
                                     cmd.VolumeSize = 15000;
                                     cmd.RecoverySectors = 2;
                                   }},
                      BufferedCase{"recovery", [](CommandData& cmd) { cmd.RecoverySectors = -1; }}),
    [](const auto& info) { return info.param.Name; });

// TMPDIR set for one test, then as it was.
class TempFolderSetting {
 public:
  explicit TempFolderSetting(const std::string& folder) {
    if (const char* saved = std::getenv("TMPDIR")) Previous = saved;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TempFolderSetting() {
    if (Previous) {
      setenv("TMPDIR", Previous->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> Previous;
};

// No folder takes the temporary file: the update stops naming the folder, and the old
// archive stays as it was, with no work file beside it.
TEST_F(AddTest, BufferedEntriesThatCannotSpillLeaveTheOldArchive) {
  WriteSource("old.txt", TextBytes(2000, 6));
  ASSERT_EQ(Add(), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(Arc());
  WriteSource("new.txt", TextBytes(40000, 7));

  const std::string missing = Dir / "missing";
  TempFolderSetting temp(missing);
  AddPipeline pipeline;
  pipeline.BufferEntries = true;
  pipeline.MemoryBound = 100;
  pipeline.SpillFolder = missing;
  EXPECT_EQ(Add({}, pipeline), EXIT_FATAL);
  EXPECT_TRUE(Stopped);
  EXPECT_TRUE(Ui.Reported("Cannot create " + missing));
  EXPECT_TRUE(TempDir::Read(Arc()) == before);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

}  // namespace
}  // namespace qob::test
