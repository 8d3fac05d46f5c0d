/*
 * Tests File, a descriptor wrapper bound to an Operation. Outputs made by Create register with the
 * Operation. An output still open when its File is destroyed, when a stop unwinds through it, or
 * when the Operation cleans up is deleted; Close takes it off that list. Other tests cover
 * reading, writing, copying, positioning, error reports with exit codes through the recording UI,
 * and how links, pipes, devices and folders are treated. The FileTest fixture supplies a temporary
 * folder, a recording UI and an Operation.
 */
#include "core/file/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
protected:
  test::TempDir dir;
  test::RecordingUi ui;
  Operation op{ui};
};

TEST_F(FileTest, UnclosedOutputIsDeletedAndClosedOneStays) {
  std::string kept = dir / "kept.bin";
  std::string dropped = dir / "dropped.bin";
  {
    File closed(op), unfinished(op);
    // Only the closed output survives when both objects are destroyed at the brace.
    ASSERT_TRUE(closed.Create(kept));
    ASSERT_TRUE(unfinished.Create(dropped));
    closed.Write("done", 4);
    unfinished.Write("half", 4);
    closed.Close();
  }
  EXPECT_EQ(test::TempDir::Read(kept), "done");
  EXPECT_FALSE(fs::exists(dropped));
}

TEST_F(FileTest, CreateNeverWritesThroughASymbolicLink) {
  std::string target = dir.Write("target.txt", "keep me");
  std::string link = dir / "link.txt";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  File file(op);
  // Create refuses a final symbolic link with ELOOP instead of truncating the link's target.
  EXPECT_FALSE(file.Create(link));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(test::TempDir::Read(target), "keep me");
}

TEST_F(FileTest, StopUnwindingThroughTheScopeDeletesTheUnfinishedOutput) {
  std::string name = dir / "out.bin";
  try {
    File out(op);
    out.CreateOrStop(name);
    out.Write("partial", 7);
    // StopOperation throws, and out's destructor runs during the unwinding and deletes the partial
    // file.
    op.StopOperation(EXIT_CRC);
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_CRC);
  }
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(FileTest, OperationCleanUpDeletesWhatIsStillRegistered) {
  File out(op);
  ASSERT_TRUE(out.Create(dir / "a.bin"));
  // EndOperation both deletes registered outputs and leaves their File objects closed.
  op.EndOperation();
  EXPECT_FALSE(fs::exists(dir / "a.bin"));
  EXPECT_FALSE(out.IsOpen());
}

TEST_F(FileTest, SeventeenthCreateWorksButIsLeftToItsOwner) {
  std::vector<std::unique_ptr<File>> files;
  // The loop makes one more output than the table holds. The extra Create still succeeds but is
  // not registered, so DeleteCreatedFiles skips it and only its own destructor removes it.
  for (int i = 0; i <= static_cast<int>(Operation::MAX_CREATED_OUTPUTS); ++i) {
    files.push_back(std::make_unique<File>(op));
    ASSERT_TRUE(files.back()->Create(dir / ("f" + std::to_string(i))));
  }
  std::string last = files.back()->Name();
  op.DeleteCreatedFiles();
  for (int i = 0; i < static_cast<int>(Operation::MAX_CREATED_OUTPUTS); ++i)
    EXPECT_FALSE(fs::exists(dir / ("f" + std::to_string(i)))) << i;
  ASSERT_TRUE(fs::exists(last));
  files.clear();
  EXPECT_FALSE(fs::exists(last));
}

TEST_F(FileTest, ClosedAndDestroyedOutputsGiveTheirTableSlotsBack) {
  struct Placeholder : CreatedOutput {
    void DeleteUnfinished() override {}
  } others[Operation::MAX_CREATED_OUTPUTS];  // alive throughout: no address is reused
  {
    File destroyed(op);
    ASSERT_TRUE(destroyed.Create(dir / "destroyed.bin"));
  }
  File closed(op);
  ASSERT_TRUE(closed.Create(dir / "closed.bin"));
  closed.Close();
  // A slot kept by either would leave the table one short, and a slot of the
  // destroyed object would point at freed memory at the clean-up.
  for (auto& other : others) EXPECT_TRUE(op.RegisterCreated(&other));
}

TEST_F(FileTest, CopyDataToTheEndCopiesEveryByte) {
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  std::string source = dir.Write("source.bin", content);
  File in(op), out(op);
  in.OpenOrStop(source);
  out.CreateOrStop(dir / "copy.bin");
  // CopyData returns the number of bytes copied; with COPY_TO_END it copies until the source ends.
  EXPECT_EQ(CopyData(in, out, COPY_TO_END), 200000);
  out.Close();
  EXPECT_EQ(test::TempDir::Read(dir / "copy.bin"), content);
}

TEST_F(FileTest, CopyDataWithALengthStopsThere) {
  std::string source = dir.Write("source.bin", std::string(70000, 'x') + "tail");
  File in(op), out(op);
  in.OpenOrStop(source);
  out.CreateOrStop(dir / "copy.bin");
  EXPECT_EQ(CopyData(in, out, 70000), 70000);
  // The source is left positioned just after the copied part, so the next copy starts at byte
  // 70000 and only 4 bytes remain.
  EXPECT_EQ(in.Tell(), 70000);
  EXPECT_EQ(CopyData(in, out, 100), 4);  // the source ends first
  out.Close();
  EXPECT_EQ(test::TempDir::Read(dir / "copy.bin"), std::string(70000, 'x') + "tail");
}

TEST_F(FileTest, WriteFailureReportsAndStopsWithWriteError) {
  op.CurrentArchiveName = "backup.qob";
  File full(op);
  // Every write to /dev/full fails with ENOSPC, which exercises the write-error path.
  ASSERT_TRUE(full.Open("/dev/full", true));
  try {
    full.Write("x", 1);
    FAIL() << "the write did not stop";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_WRITE);
  }
  // The failure reports a message tagged with the current archive name and then the system error
  // text, and records EXIT_WRITE in the Operation before throwing.
  EXPECT_EQ(op.ExitCode, EXIT_WRITE);
  ASSERT_FALSE(ui.Rows.empty());
  EXPECT_EQ(ui.Rows[0].Text, "Write error. Probably the disk is full");
  EXPECT_EQ(ui.Rows[0].Archive, "backup.qob");
  EXPECT_TRUE(ui.Reported("No space left on device"));
}

TEST_F(FileTest, ReadingPastTheEndGivesWhatIsThere) {
  std::string name = dir.Write("small.bin", "abc");
  File in(op);
  in.OpenOrStop(name);
  char buffer[10];
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 0u);
  // At end of data, Read returns 0 and ReadByte returns 0.
  EXPECT_EQ(in.ReadByte(), 0);
}

TEST_F(FileTest, MissingFileIsReportedAndOpenOrStopStopsWithOpenError) {
  std::string name = dir / "missing.qob";
  File in(op);
  // The failed open still records the name and reports two rows: the message, then the unnumbered
  // system error text.
  EXPECT_FALSE(in.OpenReporting(name));
  EXPECT_EQ(in.Name(), name);
  ASSERT_GE(ui.Rows.size(), 2u);
  EXPECT_EQ(ui.Rows[0].Text, "Cannot open " + name);
  EXPECT_EQ(ui.Rows[1].Text, "No such file or directory");
  EXPECT_FALSE(ui.Rows[1].Numbered);
  try {
    in.OpenOrStop(name);
    FAIL() << "the open did not stop";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_OPEN);
  }
}

TEST_F(FileTest, PipeWithoutWriterOpensAndReadsAsEmpty) {
  std::string pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  File in(op);
  ASSERT_TRUE(in.Open(pipe));  // a blocking open would never return
  char buffer[4];
  // With no writer on the pipe, Read returns 0, as at end of file.
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 0u);
}

TEST_F(FileTest, FolderIsNotOpenedAsAFile) {
  File in(op);
  EXPECT_FALSE(in.Open(dir.Path().string()));
  // Opening a folder fails with EISDIR.
  EXPECT_EQ(errno, EISDIR);
}

TEST_F(FileTest, CreateOrStopInAMissingFolderStopsWithFatalError) {
  std::string name = dir / "no/such/folder/out.bin";
  File out(op);
  try {
    // A create that fails stops with EXIT_FATAL, unlike the EXIT_OPEN of a failed open.
    out.CreateOrStop(name);
    FAIL() << "the create did not stop";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_FATAL);
  }
  ASSERT_FALSE(ui.Rows.empty());
  EXPECT_EQ(ui.Rows[0].Text, "Cannot create " + name);
}

TEST_F(FileTest, FailedCloseOfAnOutputStopsAndDeletesIt) {
  std::string name = dir / "out.bin";
  File out(op);
  ASSERT_TRUE(out.Create(name));
  out.Write("data", 4);
  ::close(out.Descriptor());  // the descriptor fails under the object, as a lost network disk would
  try {
    // The failed close reports "File close error", deletes the output, leaves the object closed
    // and stops with EXIT_FATAL.
    out.Close();
    FAIL() << "the close did not stop";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_FATAL);
  }
  EXPECT_TRUE(ui.Reported("File close error"));
  EXPECT_FALSE(fs::exists(name));
  EXPECT_FALSE(out.IsOpen());
}

TEST_F(FileTest, CleanUpNeverDeletesWhatIsNotARegularFile) {
  // A create that opens an existing device or pipe did not make it; an unfinished
  // "output" there must not take the node away.
  std::string pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  {
    File out(op);
    ASSERT_TRUE(out.Create(pipe));
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(FileTest, CleanUpDoesNotDeleteAFileThatTookTheNameOfARenamedOutput) {
  std::string name = dir / "out.bin";
  File out(op);
  ASSERT_TRUE(out.Create(name));
  fs::rename(name, dir / "moved.bin");
  dir.Write("out.bin", "someone else's");
  // Clean-up must find that the file now at the name is not the one it created, and leave it.
  op.DeleteCreatedFiles();
  EXPECT_EQ(test::TempDir::Read(name), "someone else's");
}

TEST_F(FileTest, PositionLengthAndTruncate) {
  File f(op);
  ASSERT_TRUE(f.Create(dir / "pos.bin"));
  f.Write("0123456789", 10);
  f.Seek(4, SEEK_FROM_START);
  {
    // SaveFilePos puts the position back to 4 when the scope ends. Seeking 2 back from the end of
    // 10 bytes reads the byte at index 8.
    SaveFilePos saved(f);
    EXPECT_EQ(f.Length(), 10);
    f.Seek(-2, SEEK_FROM_END);
    EXPECT_EQ(f.ReadByte(), '8');
  }
  EXPECT_EQ(f.Tell(), 4);
  // The position moves from 4 to 6, and Truncate cuts the file there, leaving "012345".
  f.Seek(2, SEEK_FROM_CURRENT);
  EXPECT_TRUE(f.Truncate());
  EXPECT_EQ(f.Length(), 6);
  EXPECT_TRUE(f.Flush());
  f.Close();
  EXPECT_EQ(test::TempDir::Read(dir / "pos.bin"), "012345");
}

TEST_F(FileTest, SeekBeforeTheStartStopsWithFatalErrorAndNoMessage) {
  File f(op);
  ASSERT_TRUE(f.Create(dir / "seek.bin"));
  try {
    // A seek before the start stops with EXIT_FATAL and writes no row to the UI.
    f.Seek(-1, SEEK_FROM_START);
    FAIL() << "the seek did not stop";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_FATAL);
  }
  EXPECT_TRUE(ui.Rows.empty());
}

TEST_F(FileTest, AdoptedOutputIsDeletedByTheAdopterOnly) {
  std::string name = dir / "adopted.bin";
  auto adopter = std::make_unique<File>(op);
  {
    File first(op);
    ASSERT_TRUE(first.Create(name));
    first.Write("abc", 3);
    // AdoptHandle moves the descriptor, the created and written flags and the table slot, so
    // destroying the giver neither closes nor deletes the file.
    adopter->AdoptHandle(first);
  }  // the giver ends first: the file stays, the descriptor stays open
  ASSERT_TRUE(fs::exists(name));
  EXPECT_TRUE(adopter->WasCreated());
  EXPECT_TRUE(adopter->WasWritten());
  adopter->Write("def", 3);
  EXPECT_EQ(test::TempDir::Read(name), "abcdef");
  op.DeleteCreatedFiles();  // reaches the adopter through the table
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(FileTest, CreateTempMakesAFreshTemporaryNameInTheTempFolder) {
  op.EditCommand().TempFolder = dir.Path().string();  // without the final separator
  File a(op), b(op);
  // Each CreateTemp makes a new file named "__qob_..." in TempFolder and registers it, so clean-up
  // removes it.
  a.CreateTemp();
  b.CreateTemp();
  EXPECT_NE(a.Name(), b.Name());
  for (File* f : {&a, &b}) {
    EXPECT_EQ(fs::path(f->Name()).parent_path(), dir.Path());
    EXPECT_EQ(fs::path(f->Name()).filename().string().substr(0, 6), "__qob_");
    EXPECT_TRUE(fs::exists(f->Name()));
  }
  std::string name = a.Name();
  op.DeleteCreatedFiles();
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(FileTest, DeleteRemovesAnOpenFile) {
  File f(op);
  ASSERT_TRUE(f.Create(dir / "del.bin"));
  // Delete closes and removes the file; a second call finds nothing open and returns false.
  EXPECT_TRUE(f.Delete());
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(fs::exists(dir / "del.bin"));
  EXPECT_FALSE(f.Delete());
}

TEST_F(FileTest, CharacterDeviceIsRecognised) {
  File dev(op), plain(op);
  ASSERT_TRUE(dev.Open("/dev/null"));
  ASSERT_TRUE(plain.Create(dir / "plain.bin"));
  // /dev/null is a character device, while a plain created file is not.
  EXPECT_TRUE(dev.IsCharDevice());
  EXPECT_FALSE(plain.IsCharDevice());
}

}  // namespace
}  // namespace qob
