// Extraction and test through ExtractArchives: archives made by the test-side builder
// in, files and diagnostics out.

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/file/dos_time.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/extract/extract_fixture.h"

namespace qob::test {
namespace {

using Names = std::vector<std::string>;

// The umask can only be read by setting it, so the mask is set to 0 and put back at once; the
// returned value is the mask the process had before.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Returns the permission bits that stat reports (07777 keeps setuid, setgid and sticky along with
// rwx) with the file-type bits masked off; a failed stat fails the test and leaves st zeroed, so
// the result is then 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets both the access and the modification time of path to the DOS time, converted by
// FromDosTime, so that an existing output can be made older than an entry or as old as it.
void SetModTime(const std::string& path, DosTime time) {
  const utimbuf times{FromDosTime(time), FromDosTime(time)};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

TEST_F(ExtractTest, ExtractsFilesFoldersTimesAndAttributes) {
  // DOS times keep seconds in two-second steps; 8 is even, so the exact mtime comparison below can
  // hold.
  const DosTime time = MakeDosTime(2019, 3, 4, 5, 6, 8);
  const std::string text = SampleText(40000, 1);
  Build("a.qob",
        {{.Name = "docs", .Folder = true, .Attributes = FILE_ATTR_FOLDER},
         {.Name = "docs\\packed.txt", .Data = text, .Compressed = true, .Time = time},
         {.Name = "docs/sub/stored.bin", .Data = "stored bytes"},
         {.Name = "readonly.txt", .Data = "keep", .Attributes = FILE_ATTR_ARCHIVE | FILE_ATTR_READONLY},
         {.Name = "empty", .Folder = true}});

  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_SUCCESS_CODE);
  // Not even an unnumbered row: a clean extraction reports nothing at all.
  EXPECT_TRUE(Ui.Rows.empty());
  EXPECT_EQ(TempDir::Read(OutFile("docs/packed.txt")), text);
  EXPECT_EQ(TempDir::Read(OutFile("docs/sub/stored.bin")), "stored bytes");
  EXPECT_TRUE(std::filesystem::is_directory(OutFile("empty")));

  struct stat st {};
  ASSERT_EQ(stat(OutFile("docs/packed.txt").c_str(), &st), 0);
  // The packed entry's stored time becomes the output's modification time.
  EXPECT_EQ(st.st_mtime, FromDosTime(time));
  const mode_t mask = CurrentUmask();
  // Outputs get the usual creation modes less the umask: with umask 022, 0666 gives 0644.
  EXPECT_EQ(ModeOf(OutFile("docs/packed.txt")), 0666 & ~mask);
  // The read-only attribute also clears every write bit: 0644 & ~0222 is 0444.
  EXPECT_EQ(ModeOf(OutFile("readonly.txt")), 0666 & ~mask & ~0222);
  // A folder entry gets 0777 less the umask, for example 0755 with umask 022.
  EXPECT_EQ(ModeOf(OutFile("empty")), 0777 & ~mask);
}

TEST_F(ExtractTest, CommandEPutsEveryFileIntoTheDestinationAndMakesNoFolders) {
  Build("a.qob", {{.Name = "docs", .Folder = true},
                  {.Name = "docs\\sub\\a.txt", .Data = "a"},
                  {.Name = "b.txt", .Data = "b"}});
  // E drops the stored paths, so docs\sub\a.txt lands as out/a.txt, and the folder entry docs is
  // never created.
  Op.EditCommand().Command = CommandKind::Extract;
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_SUCCESS_CODE);
  EXPECT_EQ(Files(), (Names{"a.qob", "d1/d2/out/a.txt", "d1/d2/out/b.txt"}));
  EXPECT_FALSE(std::filesystem::exists(OutFile("docs")));
}

TEST_F(ExtractTest, FolderEntryAloneWithCommandEIsNotCounted) {
  Build("a.qob", {{.Name = "docs", .Folder = true}});
  Op.EditCommand().Command = CommandKind::Extract;
  // The only match is a folder, which E does not make, so nothing counts as extracted: the run
  // ends as a warning with the no-files message, and the destination itself is never created.
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_WARNING);
  EXPECT_EQ(Errors(), Names{LoadText(TXT_NO_FILES_TO_EXTRACT)});
  EXPECT_FALSE(std::filesystem::exists(Out()));
}

// The third file repeats the first: decoding it needs the two before it in the stream.
TEST_F(ExtractTest, SolidArchiveDecodesEarlierEntriesWithoutOutput) {
  const std::string first = SampleText(30000, 2);
  Build("solid.qob",
        {{.Name = "one.txt", .Data = first, .Compressed = true},
         {.Name = "two.txt", .Data = SampleText(20000, 3), .Compressed = true, .WrongCrc = true},
         {.Name = "dir\\three.txt", .Data = first + "tail", .Compressed = true}},
        {.Solid = true});
  Op.EditCommand().Command = CommandKind::Extract;
  // Only dir\three.txt is selected, yet one.txt and two.txt must still be decoded, because the
  // solid stream runs through them; two.txt's wrong checksum must not show, since it is not
  // output.
  EXPECT_EQ(Extract({Dir / "solid.qob"}, {"three.txt", "dir\\three.txt"}), EXIT_SUCCESS_CODE);
  // E drops the folder, so three.txt lands directly in the destination and nothing else is
  // written.
  EXPECT_EQ(Files(), (Names{"d1/d2/out/three.txt", "solid.qob"}));
  EXPECT_EQ(TempDir::Read(OutFile("three.txt")), first + "tail");
  // Skipped entries get no checksum message, even a broken one.
  EXPECT_TRUE(Ui.Rows.empty());
  // The earlier entries appear as skipping, in stream order, before the one extracted.
  EXPECT_EQ(Ui.FileActions, (Names{"skipping one.txt", "skipping two.txt", "extracting dir\\three.txt"}));
}

TEST_F(ExtractTest, NonSolidArchivePassesOverUnselectedEntriesWithoutDecoding) {
  // A decoded skip.bin would fail its checksum and say so.
  Build("a.qob", {{.Name = "skip.bin", .Data = std::string(7777, 's'), .Compressed = true, .WrongCrc = true},
                  {.Name = "take.txt", .Data = std::string(333, 't')}});
  // Unlike the solid case, an unselected entry here leaves no row in FileActions at all, as the
  // next lines check.
  EXPECT_EQ(Extract({Dir / "a.qob"}, {"*.txt"}), EXIT_SUCCESS_CODE);
  EXPECT_EQ(Files(), (Names{"a.qob", "d1/d2/out/take.txt"}));
  EXPECT_TRUE(Ui.Rows.empty());
  EXPECT_EQ(Ui.FileActions, Names{"extracting take.txt"});
}

// The archive ends in a cut header: only reading on to the end reports it.
TEST_F(ExtractTest, NamedFilesEndTheWalkOnceAllAreFound) {
  const std::string archive =
      Build("a.qob", {{.Name = "a.txt", .Data = "a"}, {.Name = "b.txt", .Data = "b"}});
  {
    // Four bytes are appended after the last entry; the inner scope closes the stream so they are
    // on disk before any walk starts.
    std::ofstream cut(archive, std::ios::binary | std::ios::app);
    cut.write("\x01\x02\x74\x00", 4);
  }
  const std::string unexpectedEnd = LoadText(TXT_UNEXPECTED_END);
  struct Case {
    Names Masks;
    bool ReadsToTheEnd;
  };
  // Masks that name files exactly let the walk stop once each is found, in any order, before the
  // tail is reached; a wildcard could still match later entries, so that walk reads to the end.
  for (const Case& c : {Case{{"a.txt"}, false}, Case{{"b.txt", "a.txt"}, false}, Case{{"a.tx?"}, true}}) {
    SCOPED_TRACE(c.Masks.front());
    StartOver(CommandKind::Test);
    // EXIT_CRC appears only when the walk reached the damaged tail.
    EXPECT_EQ(Extract({archive}, c.Masks) == EXIT_CRC, c.ReadsToTheEnd);
    EXPECT_EQ(Ui.Reported(unexpectedEnd), c.ReadsToTheEnd);
  }
}

// Damage to the second of ten entries' headers: a walk that cannot go on past it, or
// that goes on past a header whose checksum fails, has met a damaged archive and never
// ends as a success.
TEST_F(ExtractTest, DamagedHeaderMakesTheWalkFailWhereverItEnds) {
  std::vector<BuildEntry> entries;
  for (int i = 0; i < 10; ++i) entries.push_back({.Name = "f" + std::to_string(i) + ".txt", .Data = "data"});
  // The clean archive's bytes stay in memory; each case writes its own damaged copy over
  // damaged.qob.
  const std::string clean = TempDir::Read(Build("clean.qob", entries));
  // The second file header starts 32 bytes (its fixed part) before its name.
  const std::size_t second = clean.find("f1.txt") - 32;
  // Returns a copy of clean with bytes overwritten in place at offset, keeping the length, so
  // every later offset stays where it was.
  const auto damaged = [&](std::size_t offset, std::string bytes) {
    std::string archive = clean;
    archive.replace(offset, bytes.size(), bytes);
    return archive;
  };
  struct Case {
    const char* Label;
    std::string Archive;
    std::string Message;
    std::int64_t Tested;
  };
  // The broken-header message carries the offset of the second header, computed as second above.
  const std::string brokenAt = Text(TXT_BROKEN_HEADER_AT, {std::to_string(second)});
  // In the first three cases the walk cannot go past the second header, so only f0.txt is tested
  // (Tested 1); a wrong header checksum is reported, but the walk goes on through all ten entries.
  const Case cases[] = {
      {"name longer than its header", damaged(second + 26, "\xff\x7f"), brokenAt, 1},
      {"header size below a block header's", damaged(second + 5, std::string("\x03\x00", 2)), brokenAt, 1},
      {"cut inside the header", clean.substr(0, second + 10), LoadText(TXT_UNEXPECTED_END), 1},
      {"header checksum wrong", damaged(second, std::string(2, '\0')),
       Text(TXT_FILE_HEADER_BROKEN, {"f1.txt"}), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    StartOver(CommandKind::Test);
    Dir.Write("damaged.qob", c.Archive);
    EXPECT_EQ(Extract({Dir / "damaged.qob"}), EXIT_CRC);
    EXPECT_EQ(Errors(), Names{c.Message});
    // FileActions holds one row per entry the walk tested.
    EXPECT_EQ(static_cast<std::int64_t>(Ui.FileActions.size()), c.Tested);
  }
}

TEST_F(ExtractTest, BrokenEntryIsReportedAndDeletedWhileTheOthersExtract) {
  // Both layouts must give the same result: a broken middle entry does not stop the one after it,
  // even when the stream is solid.
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "not solid");
    StartOver();
    const std::string archive =
        Build("a.qob",
              {{.Name = "a.txt", .Data = "first", .Compressed = true},
               {.Name = "b.txt", .Data = SampleText(5000, 4), .Compressed = true, .WrongCrc = true},
               {.Name = "c.txt", .Data = "third", .Compressed = true}},
              {.Solid = solid});
    EXPECT_EQ(Extract({archive}), EXIT_CRC);
    // The literal text also pins the message's wording.
    EXPECT_EQ(Errors(), Names{"CRC failed in b.txt. File is broken"});
    // The diagnostic row records the path of the archive it came from.
    EXPECT_EQ(Ui.Rows.front().Archive, archive);
    // b.txt's output was made and then deleted, as KeepBrokenFiles is left off.
    EXPECT_EQ(Files(), (Names{"a.qob", "d1/d2/out/a.txt", "d1/d2/out/c.txt"}));
  }
}

TEST_F(ExtractTest, WrongPasswordFailsTheCheckAndLeavesNoOutputUnlessKept) {
  for (bool keep : {false, true}) {
    for (bool compressed : {false, true}) {
      SCOPED_TRACE(std::string(keep ? "kept" : "not kept") + (compressed ? ", compressed" : ", stored"));
      StartOver();
      Op.EditCommand().Password = "wrong";
      Op.EditCommand().KeepBrokenFiles = keep;
      const std::string archive = Build("a.qob", {{.Name = "secret.txt",
                                                   .Data = SampleText(1000, 5),
                                                   .Compressed = compressed,
                                                   .Password = "right"}});
      // A wrong password shows up as a checksum failure, for stored and compressed data alike.
      EXPECT_EQ(Extract({archive}), EXIT_CRC);
      EXPECT_EQ(Errors(), Names{"CRC failed in the encrypted file secret.txt (wrong password ?)"});
      // The failed output stays only when KeepBrokenFiles is set.
      EXPECT_EQ(std::filesystem::exists(OutFile("secret.txt")), keep);
    }
  }
}

TEST_F(ExtractTest, PasswordIsAskedOncePerArchive) {
  const std::string text = SampleText(3000, 6);
  const std::vector<BuildEntry> entries = {
      {.Name = "a.txt", .Data = text, .Compressed = true, .Password = "pw"},
      {.Name = "b.txt", .Data = "stored", .Password = "pw"}};
  const std::string first = Build("one.qob", entries);
  const std::string second = Build("two.qob", entries);
  // One scripted answer for each archive.
  Ui.Passwords = {"pw", "pw"};
  Op.EditCommand().Command = CommandKind::Test;
  EXPECT_EQ(Extract({first, second}), EXIT_SUCCESS_CODE);
  // Each question names the entry that prompted it: the first encrypted entry of each archive, so
  // b.txt in the same archive needs no second one.
  EXPECT_EQ(Ui.Questions, (Names{"a.txt", "a.txt"}));
  EXPECT_TRUE(Ui.Rows.empty());
  EXPECT_EQ(Ui.UnscriptedDialogs, 0);
}

// A password refused (Cancel, the end of the input, an empty line) is asked once per
// archive; every encrypted entry is then skipped by name and counted, and so is every
// entry of a solid stream after one. What was skipped was not extracted: never a success.
TEST_F(ExtractTest, EntriesSkippedForWantOfAPasswordAreNamedCountedAndNoSuccess) {
  for (bool solid : {false, true}) {
    for (const CommandKind command : {CommandKind::ExtractWithPaths, CommandKind::Test}) {
      SCOPED_TRACE(std::string(command == CommandKind::Test ? "T" : "X") +
                   (solid ? ", solid" : ", not solid"));
      StartOver(command);
      // One empty answer, which refuses the password.
      Ui.Passwords = {std::string()};
      // StartOver clears Rows and FileActions but not Questions, so they are cleared here.
      Ui.Questions.clear();
      const std::string archive =
          Build("a.qob",
                {{.Name = "plain.txt", .Data = "open", .Compressed = true},
                 {.Name = "one.txt", .Data = SampleText(2000, 3), .Compressed = true, .Password = "pw"},
                 {.Name = "two.txt", .Data = "secret", .Compressed = true, .Password = "pw"},
                 {.Name = "after.txt", .Data = "open again", .Compressed = true}},
                {.Solid = solid});
      EXPECT_EQ(Extract({archive}), EXIT_CRC);
      // Asked once, on the first encrypted entry; two.txt reuses the refusal.
      EXPECT_EQ(Ui.Questions, Names{"one.txt"});
      Names expected = {Text(TXT_SKIPPED_NO_PASSWORD, {"one.txt"}),
                        Text(TXT_SKIPPED_NO_PASSWORD, {"two.txt"})};
      // In a solid stream after.txt lies behind the encrypted entries and cannot be decoded
      // without them, so it is skipped too and the count becomes 3 instead of 2.
      if (solid) expected.push_back(Text(TXT_SKIPPED_NO_PASSWORD, {"after.txt"}));
      expected.push_back(Text(TXT_SKIPPED_NO_PASSWORD_COUNT, {solid ? 3 : 2}));
      EXPECT_EQ(Errors(), expected);
      // Only extraction writes files: plain.txt in both layouts, after.txt only when not solid.
      if (command == CommandKind::ExtractWithPaths) {
        Names files = {"a.qob", "d1/d2/out/plain.txt"};
        if (!solid) files.push_back("d1/d2/out/after.txt");
        std::sort(files.begin(), files.end());
        EXPECT_EQ(Files(), files);
      }
    }
  }
}

TEST_F(ExtractTest, UpdateAndFreshenCompareWithTheExistingFile) {
  const DosTime entryTime = MakeDosTime(2020, 1, 1, 10, 0, 0);
  const std::string archive = Build("a.qob", {{.Name = "f.txt", .Data = "new", .Time = entryTime}});
  enum class Existing { None, Older, Same };
  struct Case {
    const char* Label;
    bool Update;
    Existing Before;
    const char* After;  // the file's contents afterwards; nullptr: it does not exist
  };
  const Case cases[] = {
      {"update, same time", true, Existing::Same, "old"},
      {"update, older file", true, Existing::Older, "new"},
      {"update, no file", true, Existing::None, "new"},
      {"freshen, no file", false, Existing::None, nullptr},
      {"freshen, older file", false, Existing::Older, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    StartOver();
    (c.Update ? Op.EditCommand().UpdateOnly : Op.EditCommand().FreshenOnly) = 1;
    if (c.Before != Existing::None) {
      // Dir.Write takes a path relative to the test folder, so the output path is made relative
      // first.
      Dir.Write(std::filesystem::relative(OutFile("f.txt"), Dir.Path()).string(), "old");
      SetModTime(OutFile("f.txt"),
                 c.Before == Existing::Same ? entryTime : MakeDosTime(2019, 1, 1, 10, 0, 0));
    }
    // Only the cases ending with "new" extracted anything; the others end as a warning with the
    // no-files message.
    const bool extracted = c.After != nullptr && std::string(c.After) == "new";
    EXPECT_EQ(Extract({archive}), extracted ? EXIT_SUCCESS_CODE : EXIT_WARNING);
    EXPECT_EQ(Ui.Reported(LoadText(TXT_NO_FILES_TO_EXTRACT)), !extracted);
    if (c.After == nullptr)
      EXPECT_FALSE(std::filesystem::exists(OutFile("f.txt")));
    else
      EXPECT_EQ(TempDir::Read(OutFile("f.txt")), c.After);
  }
}

TEST_F(ExtractTest, ArchivePathPrefixIsTakenOffTheNamesInsideIt) {
  Build("a.qob", {{.Name = "Docs", .Folder = true},
                  {.Name = "docs\\a.txt", .Data = "a"},
                  {.Name = "docs\\sub\\b.txt", .Data = "b"},
                  {.Name = "docsold\\c.txt", .Data = "c"}});
  // docs\a.txt becomes a.txt and docs\sub\b.txt becomes sub/b.txt; docsold\c.txt only starts with
  // the same letters and keeps its whole name.
  Op.EditCommand().ArchivePathPrefix = "docs";
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_SUCCESS_CODE);
  EXPECT_EQ(Files(), (Names{"a.qob", "d1/d2/out/a.txt", "d1/d2/out/docsold/c.txt", "d1/d2/out/sub/b.txt"}));
  // The folder entry Docs, which differs from the prefix only in case, is not created.
  EXPECT_FALSE(std::filesystem::exists(OutFile("Docs")));
}

TEST_F(ExtractTest, EntryEqualToThePrefixIsNotExtracted) {
  Build("a.qob", {{.Name = "docs", .Data = "a file named like the prefix"}});
  // With the separator given, the entry docs leaves nothing after the prefix, so nothing is
  // written and the run ends as a warning.
  Op.EditCommand().ArchivePathPrefix = "docs\\";
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_WARNING);
  EXPECT_EQ(Files(), Names{"a.qob"});
}

TEST_F(ExtractTest, TestWritesNothingAndCountsTestedEntries) {
  Build("a.qob", {{.Name = "dir", .Folder = true},
                  {.Name = "dir\\a.txt", .Data = SampleText(9000, 7), .Compressed = true},
                  {.Name = "b.txt", .Data = "b", .WrongCrc = true}});
  Op.EditCommand().Command = CommandKind::Test;
  // The one failed checksum makes the exit CRC, even in test mode.
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_CRC);
  EXPECT_EQ(Files(), Names{"a.qob"});
  // Testing does not create the destination folder either.
  EXPECT_FALSE(std::filesystem::exists(Out()));
  EXPECT_EQ(Errors(), Names{"CRC failed in b.txt. File is broken"});
  // The folder entry is listed as tested along with the files.
  EXPECT_EQ(Ui.FileActions, (Names{"testing dir", "testing dir\\a.txt", "testing b.txt"}));
}

TEST_F(ExtractTest, UnknownVersionIsReportedAndPassedOver) {
  // An entry version the reader does not accept.
  Build("a.qob", {{.Name = "future.txt", .Data = "x", .Version = 29}, {.Name = "now.txt", .Data = "y"}});
  // It counts as a warning, not as a checksum failure, and the next entry still extracts.
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_WARNING);
  EXPECT_EQ(Errors(), Names{"Unknown method in future.txt"});
  EXPECT_EQ(Files(), (Names{"a.qob", "d1/d2/out/now.txt"}));
}

TEST_F(ExtractTest, ExclusionMasksLeaveEntriesOut) {
  Build("a.qob", {{.Name = "keep.txt", .Data = "k"},
                  {.Name = "x.tmp", .Data = "t"},
                  {.Name = "sub\\y.tmp", .Data = "t"},
                  {.Name = "build\\out.o", .Data = "o"},
                  {.Name = "src\\build\\out.o", .Data = "o"},
                  {.Name = "src\\rebuild\\keep.o", .Data = "o"}});
  Op.EditCommand().ExclusionMasks.Add("*.tmp");
  Op.EditCommand().ExclusionMasks.Add("build/*");  // at any depth, as when adding
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_SUCCESS_CODE);
  EXPECT_EQ(Files(), (Names{"a.qob", "d1/d2/out/keep.txt", "d1/d2/out/src/rebuild/keep.o"}));
}

TEST_F(ExtractTest, ArchivesThatCannotBeReadGiveNothingToExtract) {
  Dir.Write("not-an-archive.qob", "plain text, no marker");
  // The plain-text file yields no message of its own; with no archive read, the run ends with the
  // no-files warning after the cannot-open message for the missing one.
  EXPECT_EQ(Extract({Dir / "missing.qob", Dir / "not-an-archive.qob"}), EXIT_WARNING);
  EXPECT_EQ(Errors(),
            (Names{Text(TXT_CANNOT_OPEN, {Dir / "missing.qob"}), LoadText(TXT_NO_FILES_TO_EXTRACT)}));
}

TEST_F(ExtractTest, UserBreakWhileAFileIsWrittenLeavesNoOutput) {
  // Break checks in the program's first 100 ms do nothing.
  Op.CheckUserBreak();
  // Waiting past that window lets the stop requested below take effect.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  Build("a.qob",
        {{.Name = "done.txt", .Data = "complete"}, {.Name = "big.bin", .Data = std::string(300000, 'b')}});
  // The user lets big.bin be replaced and presses Cancel while it is written: the
  // output has been created and is then deleted, the replaced file with it.
  Dir.Write("d1/d2/out/big.bin", "old");
  Op.EditCommand().OverwriteMode = OVERWRITE_ASK;
  Ui.OverwriteReplies.push_back({OverwriteButton::Yes, ""});
  // The stop is requested from within the dialog, after Yes was answered and before any of big.bin
  // is written.
  Ui.AfterOverwriteDialog = [this] { Stop.RequestStop(); };
  // The stop reaches Extract as OperationStopped, which it catches and records in Stopped.
  EXPECT_EQ(Extract({Dir / "a.qob"}), EXIT_USER_BREAK);
  EXPECT_TRUE(Stopped);
  EXPECT_EQ(Ui.OverwriteQuestions.size(), 1u);
  // done.txt, finished before the break, stays; big.bin is gone, neither the old contents nor a
  // partial output left.
  EXPECT_EQ(Files(), (Names{"a.qob", "d1/d2/out/done.txt"}));
}

}  // namespace
}  // namespace qob::test
