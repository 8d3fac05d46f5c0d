// What a failure, a user break or a file that misbehaves leaves behind: the old archive
// exactly as it was and no work file; files that cannot be read are left out; files that
// change while they are read are stored as read.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "archive/format/qob_format.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/add/add_fixture.h"

namespace qob::test {
namespace {

class AddSafety : public AddTest {
 protected:
  AddSafety() {
    // The break check ignores the program's first 100 ms.
    Op.CheckUserBreak();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
};

struct FailureCase {
  std::string Name;
  bool Existing;
  bool Solid;
  bool Volumes;
  // Sets up how the second run fails; returns the exit code it must end with.
  std::function<int(const std::string& dir, AddUi&, Operation&, StopSource&)> Arrange;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.Name;
}

class AddFailure : public AddSafety, public ::testing::WithParamInterface<FailureCase> {};

int FailAtSecondFile(const std::string&, AddUi& ui, Operation& op, StopSource&) {
  auto files = std::make_shared<int>(0);
  ui.OnFileAction = [files, &op](const std::string& action, const std::string& name) {
    if (!name.empty() && ++*files == 2) op.StopOperation(EXIT_WRITE);
  };
  return EXIT_WRITE;
}

// The user's Cancel as later.bin, a file every case packs, comes up: the stop comes while
// it is packed, with the work archive (and, with volumes, finished volumes) written.
int BreakInTheMiddleOfAFile(const std::string&, AddUi& ui, Operation&, StopSource& stop) {
  ui.OnFileAction = [&stop](const std::string&, const std::string& name) {
    if (name.ends_with("later.bin")) stop.RequestStop();
  };
  return EXIT_USER_BREAK;
}

// The user's Cancel as the second volume is begun, in the middle of the file that
// filled the first.
int BreakAfterAFinishedVolume(const std::string&, AddUi& ui, Operation&, StopSource& stop) {
  ui.OnArchiveTitle = [&stop](const std::string& title) {
    if (title.find("arc.q01") != std::string::npos) stop.RequestStop();
  };
  return EXIT_USER_BREAK;
}

// The first entry of the solid stream gets a damaged byte: the repack that must decode
// it finds its CRC wrong.
int DamageTheFirstEntry(const std::string& dir, AddUi&, Operation&, StopSource&) {
  const std::string archive = dir + "/arc.qob";
  const std::string bytes = TempDir::Read(archive);
  const std::size_t at = bytes.find(ReadArchive(archive).Entries.at(0).Packed) + 40;
  std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(at));
  file.put(static_cast<char>(bytes[at] ^ 0x55));
  std::filesystem::remove(dir + "/src/big.bin");  // dropping an entry needs a repack
  return EXIT_CRC;
}

TEST_P(AddFailure, LeavesTheOldArchiveAsItWas) {
  const FailureCase& c = GetParam();
  WriteSource("first.txt", TextBytes(30000, 51));
  WriteSource("big.bin", RandomBytes(400000, 52));
  auto settings = [&](CommandData& cmd) {
    if (c.Solid) cmd.SolidFlags = SOLID_ON;
    if (c.Volumes) {
      cmd.VolumesOn = 1;
      cmd.VolumeSize = 30000;
    }
    cmd.Synchronize = 1;
    cmd.UpdateOnly = 1;
  };
  // The old archive is never a volume set: those are refused.
  if (c.Existing) {
    ASSERT_EQ(Add([&](CommandData& cmd) {
                settings(cmd);
                cmd.VolumesOn = 0;
              }),
              EXIT_SUCCESS_CODE);
  }
  WriteSource("later.bin", RandomBytes(200000, 53), 10);
  WriteSource("last.txt", TextBytes(200000, 54), 10);
  const auto before = std::filesystem::exists(Arc()) ? TempDir::Read(Arc()) : std::string();
  std::vector<std::string> filesBefore;
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
    filesBefore.push_back(entry.path().filename().string());

  const int expected = c.Arrange(Dir.Path().string(), Ui, Op, Stop);
  const std::string damaged = std::filesystem::exists(Arc()) ? TempDir::Read(Arc()) : std::string();
  EXPECT_EQ(Add(settings), expected);
  EXPECT_TRUE(Stopped);
  if (c.Volumes) {
    // The stop came after volumes had been finished.
    EXPECT_TRUE(std::any_of(Ui.OperationTexts.begin(), Ui.OperationTexts.end(), [](const std::string& text) {
      return text.find("arc.q01") != std::string::npos;
    }));
  }
  if (c.Existing) {
    EXPECT_TRUE(TempDir::Read(Arc()) == damaged);
    if (expected != EXIT_CRC) {
      EXPECT_TRUE(damaged == before);
    }
  } else {
    EXPECT_FALSE(std::filesystem::exists(Arc()));
  }
  std::vector<std::string> filesAfter;
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
    filesAfter.push_back(entry.path().filename().string());
  std::sort(filesBefore.begin(), filesBefore.end());
  std::sort(filesAfter.begin(), filesAfter.end());
  EXPECT_EQ(filesAfter, filesBefore);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddFailure,
    ::testing::Values(FailureCase{"FailureWhileUpdating", true, false, false, FailAtSecondFile},
                      FailureCase{"BreakWhileUpdating", true, false, false, BreakInTheMiddleOfAFile},
                      FailureCase{"BreakWhileUpdatingSolid", true, true, false, BreakInTheMiddleOfAFile},
                      FailureCase{"BreakWhileCreating", false, false, false, BreakInTheMiddleOfAFile},
                      FailureCase{"BreakWhileWritingVolumes", false, false, true, BreakAfterAFinishedVolume},
                      FailureCase{"BreakWhileUpdatingIntoVolumes", true, false, true,
                                  BreakAfterAFinishedVolume},
                      FailureCase{"BrokenEntryInARepack", true, true, false, DamageTheFirstEntry}),
    [](const auto& info) { return info.param.Name; });

TEST_F(AddSafety, AFileThatCannotBeOpenedIsLeftOut) {
  WriteSource("x.txt", "old x");
  ASSERT_EQ(Add(), EXIT_SUCCESS_CODE);
  const std::string x = WriteSource("x.txt", "new x", 100);
  const std::string y = WriteSource("y.txt", "new y", 100);
  // Whichever file comes first takes the other away before it is opened.
  std::string gone;
  Ui.OnFileAction = [&](const std::string&, const std::string& name) {
    if (name.empty() || !gone.empty()) return;
    gone = name == x ? y : x;
    std::filesystem::remove(gone);
  };
  EXPECT_EQ(Add(), EXIT_WARNING);
  EXPECT_FALSE(Stopped);
  EXPECT_TRUE(Ui.Reported(Text(TXT_CANNOT_OPEN, {gone})));
  // A file that was to replace an entry leaves the entry as it was.
  const std::map<std::string, std::string> expected =
      gone == x ? std::map<std::string, std::string>{{"x.txt", "old x"}, {"y.txt", "new y"}}
                : std::map<std::string, std::string>{{"x.txt", "new x"}};
  EXPECT_EQ(ExtractAll(Arc(), Dir / "out").Files, expected);
}

struct ChangeCase {
  std::string Name;
  int Method;
  std::int64_t NewSize;  // the size the file has when its turn comes, after the scan
};

class AddChangingFile : public AddSafety, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(AddChangingFile, IsStoredAsItWasRead) {
  const std::string original = TextBytes(300000, 61);
  const std::string path = WriteSource("moving.txt", original);
  bool changed = false;
  Ui.OnFileAction = [&](const std::string&, const std::string& name) {
    if (changed || !name.ends_with("moving.txt")) return;
    changed = true;
    if (GetParam().NewSize < static_cast<std::int64_t>(original.size())) {
      ASSERT_EQ(::truncate(path.c_str(), GetParam().NewSize), 0);
    } else {
      std::ofstream(path, std::ios::app | std::ios::binary)
          << std::string(GetParam().NewSize - original.size(), 'z');
    }
  };
  ASSERT_EQ(Add([](CommandData& cmd) { cmd.Method = GetParam().Method; }), EXIT_SUCCESS_CODE);
  ASSERT_TRUE(changed);
  const ReadArchiveResult archive = ReadArchive(Arc());
  ASSERT_EQ(archive.Entries.size(), 1u);
  const ReadEntry& entry = archive.Entries[0];
  EXPECT_TRUE(entry.Intact);
  const std::string now = TempDir::Read(path);
  EXPECT_EQ(entry.Data.size(), now.size());
  EXPECT_TRUE(entry.Data == now);
  EXPECT_EQ(ExtractAll(Arc(), Dir / "out").ExitCode, EXIT_SUCCESS_CODE);
}

INSTANTIATE_TEST_SUITE_P(Changes, AddChangingFile,
                         ::testing::Values(ChangeCase{"ShrinksStored", 0, 100000},
                                           ChangeCase{"ShrinksPacked", 3, 100000},
                                           ChangeCase{"GrowsStored", 0, 310000},
                                           ChangeCase{"GrowsPacked", 3, 310000}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(AddSafety, RefusedArchivesAreNotTouched) {
  WriteSource("a.txt", "contents");
  // Not an archive at all.
  const std::string text = Dir.Write("arc.qob", "just some text, no archive");
  EXPECT_EQ(Add(), EXIT_FATAL);
  EXPECT_EQ(TempDir::Read(text), "just some text, no archive");
  // A read-only archive.
  std::filesystem::remove(Arc());
  ASSERT_EQ(Add(), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(Arc());
  ASSERT_EQ(chmod(Arc().c_str(), 0444), 0);
  WriteSource("b.txt", "more");
  EXPECT_EQ(Add(), EXIT_OPEN);
  EXPECT_TRUE(Ui.Reported(Text(TXT_READ_ONLY, {Arc()})));
  EXPECT_TRUE(TempDir::Read(Arc()) == before);
  // A locked archive.
  ASSERT_EQ(chmod(Arc().c_str(), 0644), 0);
  std::vector<std::uint8_t> header(before.begin() + MARKER_SIZE,
                                   before.begin() + MARKER_SIZE + ARCHIVE_HEADER_SIZE);
  header[3] |= MHD_LOCK;
  StoreHeaderChecksum(header, ARCHIVE_HEADER_SIZE);
  std::string locked = before;
  std::copy(header.begin(), header.end(), locked.begin() + MARKER_SIZE);
  Dir.Write("arc.qob", locked);
  EXPECT_EQ(Add(), EXIT_LOCKED);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_CANNOT_MODIFY_LOCKED)));
  EXPECT_TRUE(TempDir::Read(Arc()) == locked);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

// A new archive is written under a work name and takes its own only when complete: a
// run killed half-way leaves nothing under the archive's name. A file that another
// process put there meanwhile is not overwritten.
TEST_F(AddSafety, ANewArchiveHasItsNameOnlyWhenComplete) {
  WriteSource("a.txt", TextBytes(20000, 61));
  WriteSource("b.txt", TextBytes(20000, 62));
  struct Case {
    const char* What;
    std::string PutMeanwhile;  // empty: nothing
    int ExitCode;
  };
  const Case cases[] = {{"alone", "", EXIT_SUCCESS_CODE},
                        {"another file appears", "someone else's", EXIT_LOCKED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(Arc());
    Ui.Rows.clear();
    bool looked = false;
    bool nameFreeWhileWriting = false;
    bool workFileWhileWriting = false;
    Ui.OnFileAction = [&](const std::string&, const std::string& name) {
      if (name.empty() || looked) return;
      looked = true;
      nameFreeWhileWriting = !std::filesystem::exists(Arc());
      workFileWhileWriting = !LeftoverWorkFiles().empty();
      if (!c.PutMeanwhile.empty()) Dir.Write("arc.qob", c.PutMeanwhile);
    };
    EXPECT_EQ(Add(), c.ExitCode);
    EXPECT_TRUE(nameFreeWhileWriting);
    EXPECT_TRUE(workFileWhileWriting);
    if (c.PutMeanwhile.empty()) {
      std::vector<std::string> names = EntryNames(ReadArchive(Arc()));
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
      // What any new file of the user gets, not the work file's owner-only bits.
      const mode_t mask = umask(022);
      umask(mask);
      struct stat st;
      ASSERT_EQ(stat(Arc().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    } else {
      EXPECT_EQ(TempDir::Read(Arc()), c.PutMeanwhile);
      EXPECT_TRUE(Ui.Reported(Text(TXT_ARCHIVE_CREATED_MEANWHILE, {Arc()})));
    }
    EXPECT_TRUE(LeftoverWorkFiles().empty());
    Ui.OnFileAction = nullptr;
  }
}

// Each volume of a set is written under a work name and takes its own when finished:
// while a later volume is being written, its name is free (or still holds the file the
// user agreed to replace), so a run killed there leaves a set whose last volume is
// missing, never a partial volume that looks complete.
TEST_F(AddSafety, AVolumeHasItsNameOnlyWhenFinished) {
  const std::string q00 = Dir / "arc.q00";
  struct Case {
    const char* What;
    bool Existing;      // an archive is turned into a set
    std::string Stale;  // an old "arc.q00" the user agrees to replace; empty: none
  };
  const Case cases[] = {
      {"new set", false, ""}, {"update into a set", true, ""}, {"over an old volume", false, "stale"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
      if (entry.path().filename() != "src") std::filesystem::remove_all(entry.path());
    std::filesystem::remove_all(Src());
    std::vector<std::string> names;
    if (c.Existing) {
      WriteSource("old.txt", TextBytes(3000, 70));
      ASSERT_EQ(Add(), EXIT_SUCCESS_CODE);
      names.push_back("old.txt");
    }
    for (int i = 0; i < 6; ++i) {
      names.push_back("f" + std::to_string(i) + ".bin");
      WriteSource(names.back(), RandomBytes(12000, 71 + i));
    }
    if (!c.Stale.empty()) Dir.Write("arc.q00", c.Stale);
    Ui.OverwriteReplies = {OverwriteReply{OverwriteButton::Yes, {}}};
    Ui.OverwriteQuestions.clear();

    int laterVolumeLooks = 0;
    Ui.OnFileAction = [&](const std::string&, const std::string& name) {
      const std::string volume = Op.CurrentArchiveName;
      if (name.empty() || volume == Arc()) return;
      ++laterVolumeLooks;
      if (volume == q00 && !c.Stale.empty()) {
        EXPECT_EQ(TempDir::Read(q00), c.Stale);
      } else {
        EXPECT_FALSE(std::filesystem::exists(volume)) << volume;
      }
      EXPECT_FALSE(LeftoverWorkFiles().empty());
    };
    EXPECT_EQ(Add([](CommandData& cmd) {
                cmd.VolumesOn = 1;
                cmd.VolumeSize = 20000;
              }),
              EXIT_SUCCESS_CODE);
    Ui.OnFileAction = nullptr;
    EXPECT_GT(laterVolumeLooks, 0);
    EXPECT_EQ(Ui.OverwriteQuestions.size(), c.Stale.empty() ? 0u : 1u);

    const ReadArchiveResult set = ReadArchive(Arc());
    std::vector<std::string> stored = EntryNames(set);
    std::sort(stored.begin(), stored.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(stored, names);
    for (const ReadEntry& entry : set.Entries) EXPECT_TRUE(entry.Intact) << entry.Name;
    EXPECT_TRUE(LeftoverWorkFiles().empty());
  }
}

// An archive name that stands for no regular file is refused before anything opens it:
// the open of a named pipe would wait for a writer for ever.
TEST_F(AddSafety, AnArchiveNameThatIsNoRegularFileIsRefused) {
  WriteSource("a.txt", "data");
  ASSERT_EQ(mkfifo(Arc().c_str(), 0600), 0);
  EXPECT_EQ(Add(), EXIT_OPEN);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_NOT_A_REGULAR_FILE)));
  struct stat st;
  ASSERT_EQ(lstat(Arc().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

}  // namespace
}  // namespace qob::test
