// The ZIP engine through ZipCommand, against the ZIP tools people use: archives they
// make come out of Ambrix with the same names, contents, modes and times; archives
// Ambrix makes pass their tests and come out of them the same way; damage, wrong
// passwords, hostile names and a user break leave nothing behind that should not be.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_store.h"
#include "formats/zip/zip_archive_handle.h"
#include "formats/zip/zip_command.h"
#include "tests/formats/zip/zip_test_support.h"
#include "tests/support/program_bytes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

namespace fs = std::filesystem;

// Odd seconds: a reader that keeps only the DOS time (2-second steps) gets them wrong.
constexpr std::int64_t FILE_TIME = 1700000001;
// A second odd time, different from the files' time, so that folder times are checked apart from
// file times.
constexpr std::int64_t FOLDER_TIME = 1600000003;
// The only name with bytes outside ASCII, so the language-encoding flag can be checked on it and
// shown to be absent on the plain names.
const std::string UNICODE_NAME =
    "\xC3\xBCn\xC3\xAF c\xC3\xB6"
    "d\xC3\xA9.txt";  // "ünï cödé.txt"

// Keeps every row that RecordingUi records, then hands the file name to OnFileAction when one is
// set. A test can then act, such as asking for a break, at the moment the engine reports working
// on a file.
class BreakingUi : public RecordingUi {
 public:
  void ShowFileAction(const std::string& action, const std::string& name) override {
    RecordingUi::ShowFileAction(action, name);
    if (OnFileAction) OnFileAction(name);
  }
  // Empty by default, so tests that don't set it only record.
  std::function<void(const std::string&)> OnFileAction;
};

class ZipEngineTest : public ::testing::Test {
 protected:
  // Builds src with three files of different modes and a folder of mode 0750. The folder's time is
  // set last because writing b.bin into sub changes sub's modification time, so an earlier
  // SetModified would be lost.
  void SetUp() override {
    std::string random(20000, '\0');
    std::mt19937 generator(7);
    // The fixed seed gives the same 20000 letters, 'a' to 'g', on every run. The data compresses,
    // but not to nothing.
    for (char& c : random) c = static_cast<char>(generator() % 7 + 'a');
    Make("src/a.txt", "alpha\n", 0640);
    Make("src/sub/b.bin", random, 0755);
    Make("src/" + UNICODE_NAME, "unicode\n", 0600);
    chmod((Dir / "src/sub").c_str(), 0750);
    SetModified(Dir / "src/sub", FOLDER_TIME);
  }

  // Writes the file, then sets its mode, then its time. The time comes last so that nothing done
  // to the file afterwards moves it.
  void Make(const std::string& name, const std::string& content, mode_t mode) {
    const std::string path = Dir.Write(name, content);
    chmod(path.c_str(), mode);
    SetModified(path, FILE_TIME);
  }

  // Extracts every entry ("*") with its folders into destination. With test set, it only tests the
  // archive. Returns Command.Extract's exit code.
  int Extract(const std::string& archive, const std::string& destination, const std::string& password = "",
              bool test = false) {
    ExtractRequest request;
    request.Archive = archive;
    request.Format = FMT_ZIP;
    request.Items = {ItemNamed("*")};
    request.DestinationFolder = destination;
    request.WithPaths = true;
    request.Test = test;
    request.Password = password;
    return Command.Extract(request);
  }

  // Adds the named items to the archive, recursing, with an optional password, and in update mode
  // when update is set. Returns Command.Add's exit code.
  int Add(const std::string& archive, std::vector<std::string> names, const std::string& password = "",
          bool update = false) {
    AddRequest request;
    request.Archive = archive;
    request.Qob = false;
    request.Recurse = 1;
    request.Password = password;
    request.Update = update;
    for (std::string& name : names) request.Items.push_back(ItemNamed(std::move(name)));
    // Names relative to the test's folder: the scan takes the current folder.
    const fs::path before = fs::current_path();
    // The scan reads names against the current folder. The old folder is put back after the call
    // so that later relative paths behave as before.
    fs::current_path(Dir.Path());
    const int code = Command.Add(request);
    fs::current_path(before);
    return code;
  }

  // Every file, folder and link of the source came out at `root` with its contents,
  // mode and time (exact, or to the 2 seconds of a DOS time).
  void ExpectSameTree(const std::string& source, const std::string& root, bool exactTimes, bool folderModes) {
    // recursive_directory_iterator doesn't follow links by default, so a link in the source is
    // compared as a link, not as the file it names.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
      const std::string relative = entry.path().lexically_relative(source).string();
      SCOPED_TRACE(relative);
      const std::string out = root + "/" + relative;
      // symlink_status counts a link that came out even when its target is missing. The ASSERT
      // ends this helper at the first missing item.
      ASSERT_TRUE(fs::exists(fs::symlink_status(out)));
      const unsigned mode = ModeOf(entry.path().string());
      // Without folderModes a folder is checked only for being there. The continue also skips its
      // time.
      if (S_ISDIR(mode) && !folderModes) continue;
      // Whole modes are compared, type bits included, so a file that came out as a link or folder
      // fails here.
      EXPECT_EQ(ModeOf(out), mode);
      if (S_ISREG(mode)) {
        EXPECT_EQ(TempDir::Read(out), TempDir::Read(entry.path().string()));
      }
      if (S_ISLNK(mode)) {
        EXPECT_EQ(fs::read_symlink(out), fs::read_symlink(entry.path()));
      }
      // Example: FILE_TIME ends in an odd second, and a DOS time holds only even seconds. A reader
      // that keeps just the DOS time lands one second off, which passes only when exactTimes is
      // false.
      const std::int64_t time = ModifiedOf(entry.path().string());
      // A DOS time keeps even seconds only.
      EXPECT_LE(std::abs(ModifiedOf(out) - time), exactTimes ? 0 : 2);
    }
  }

  // Lists the entries directly in folder whose names start with "zi"; rfind at position 0 is a
  // starts-with test. The tests use it to show that no such file is left after a command ends,
  // breaks or fails.
  std::vector<std::string> WorkFilesIn(const std::string& folder) const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("zi", 0) == 0) found.push_back(entry.path().string());
    return found;
  }

  // Members are built in this order: Settings needs Dir's path, Host needs Ui and Settings, and
  // Command needs Host. Moving a line up would hand an unbuilt object to the next.
  TempDir Dir;
  SettingsStore Settings{Dir / "ambrix.ini"};
  BreakingUi Ui;
  CommandHost Host{Ui, Settings};
  ZipCommand Command{Host};
};

TEST_F(ZipEngineTest, ArchivesOfTheZipToolsExtractWithNamesContentsModesAndTimes) {
  // The relative link to a.txt exists only in this test, so the archives made here also hold a
  // link.
  symlink("a.txt", (Dir / "src/link").c_str());
  SetModified(Dir / "src/link", FILE_TIME);
  // The 7-Zip case is added only when SevenZip() gives a command that is not empty.
  const std::string sevenZip = SevenZip();
  // ExactTimes says whether the tool stores more than the DOS time. KeepsLinks says whether it
  // stores links as links.
  struct Case {
    const char* What;
    std::string Make;  // run in the test's folder; makes arc.zip from src
    std::string Password;
    bool ExactTimes;
    bool KeepsLinks;
  };
  // 5000 random bytes with every 'P' deleted, so the stub can't hold a ZIP signature by chance.
  // Such a signature could be taken for the start of the archive.
  const std::string stub = "head -c 5000 /dev/urandom | tr -d 'P' > stub && ";
  // Python's zipfile walks src and skips links. It writes folders through z.write, and each file
  // through ZipInfo.from_file with force_zip64, so every file entry carries Zip64 fields although
  // it is small. Its ZipInfo keeps only the DOS time, so this case is not held to exact times.
  const std::string python =
      "python3 -c \"import zipfile,os\n"
      "with zipfile.ZipFile('arc.zip','w',zipfile.ZIP_DEFLATED) as z:\n"
      "  for r,ds,fs in os.walk('src'):\n"
      "    for n in ds+fs:\n"
      "      p=os.path.join(r,n)\n"
      "      if os.path.islink(p): continue\n"
      "      z.write(p) if os.path.isdir(p) else "
      "z.open(zipfile.ZipInfo.from_file(p),'w',force_zip64=True).write(open(p,'rb').read())\"";
  // zip without -y follows links and stores the file behind them. The module cases put random
  // bytes in front, with the offsets left as made or corrected by zip -A.
  std::vector<Case> cases = {
      {"zip", "zip -qr arc.zip src", "", true, false},
      {"zip -e", "zip -qr -P s3cret arc.zip src", "s3cret", true, false},
      {"zip -y", "zip -qry arc.zip src", "", true, true},
      {"zip behind a module, not adjusted", stub + "zip -qry z.zip src && cat stub z.zip > arc.zip", "", true,
       true},
      {"zip behind a module, adjusted by zip -A",
       stub + "zip -qry z.zip src && cat stub z.zip > arc.zip && zip -qA arc.zip", "", true, true},
      {"python zipfile with Zip64 fields", python, "", false, false},
  };
  if (!sevenZip.empty())
    cases.push_back({"7-Zip", sevenZip + " a -tzip -snl arc.zip src >/dev/null", "", true, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts without the previous case's archive and output.
    fs::remove(Dir / "arc.zip");
    fs::remove_all(Dir / "out");
    const ToolRun made = RunTool(Dir / "", c.Make);
    ASSERT_EQ(made.ExitCode, 0) << made.Out;
    Ui.Rows.clear();
    // Test first, then extract, both with the case's password. No message may be recorded by
    // either.
    EXPECT_EQ(Extract(Dir / "arc.zip", Dir / "out", c.Password, true), EXIT_SUCCESS_CODE);
    EXPECT_EQ(Extract(Dir / "arc.zip", Dir / "out", c.Password), EXIT_SUCCESS_CODE);
    // gtest builds the streamed text only when the check fails, and then Rows is not empty, so
    // front() is safe to call there.
    EXPECT_TRUE(Ui.Rows.empty()) << Ui.Rows.front().Text;
    // A tool that follows links stored the link's file: the link is left out of the comparison.
    if (!c.KeepsLinks) fs::rename(Dir / "src/link", Dir / "link.kept");
    ExpectSameTree(Dir / "src", Dir / "out/src", c.ExactTimes, true);
    if (!c.KeepsLinks) fs::rename(Dir / "link.kept", Dir / "src/link");
  }
}

TEST_F(ZipEngineTest, ArchivesAmbrixMakesPassTheToolsAndComeOutTheSame) {
  ASSERT_EQ(Add(Dir / "arc.zip", {"src"}), EXIT_SUCCESS_CODE);
  ASSERT_EQ(Add(Dir / "enc.zip", {"src"}, "pa55"), EXIT_SUCCESS_CODE);

  const ToolRun tested = RunTool(Dir / "", "unzip -t arc.zip");
  EXPECT_EQ(tested.ExitCode, 0) << tested.Out;
  const ToolRun info = RunTool(Dir / "", "zipinfo arc.zip");
  // zipinfo shows the mode, the host system and the size of each entry. b.bin is 0755 and 20000
  // bytes, and sub is 0750.
  EXPECT_NE(info.Out.find("-rwxr-xr-x"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("unx    20000"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("drwxr-x---"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("src/" + UNICODE_NAME), std::string::npos) << info.Out;
  // The language-encoding flag marks the name that is not plain ASCII, and only that one.
  const ToolRun flags =
      RunTool(Dir / "",
              "python3 -c \"import zipfile; print(sorted((i.filename, i.flag_bits & 0x800) for i in "
              "zipfile.ZipFile('arc.zip').infolist()))\"");
  EXPECT_NE(flags.Out.find("('src/" + UNICODE_NAME + "', 2048)"), std::string::npos) << flags.Out;
  EXPECT_NE(flags.Out.find("('src/a.txt', 0)"), std::string::npos) << flags.Out;
  if (const std::string sevenZip = SevenZip(); !sevenZip.empty()) {
    const ToolRun seven = RunTool(Dir / "", sevenZip + " t arc.zip");
    EXPECT_EQ(seven.ExitCode, 0) << seven.Out;
  }

  // Compared with exact times and folder modes, so unzip must find in the archive more than the
  // DOS time, and the folders' modes.
  const ToolRun plain = RunTool(Dir / "", "mkdir u1 && cd u1 && unzip -q ../arc.zip");
  ASSERT_EQ(plain.ExitCode, 0) << plain.Out;
  ExpectSameTree(Dir / "src", Dir / "u1/src", true, true);

  // A wrong password must make unzip's test fail, not pass quietly.
  EXPECT_NE(RunTool(Dir / "", "unzip -P wrong -t enc.zip").ExitCode, 0);
  const ToolRun encrypted = RunTool(Dir / "", "mkdir u2 && cd u2 && unzip -q -P pa55 ../enc.zip");
  ASSERT_EQ(encrypted.ExitCode, 0) << encrypted.Out;
  ExpectSameTree(Dir / "src", Dir / "u2/src", true, true);
  // And back through Ambrix.
  EXPECT_EQ(Extract(Dir / "enc.zip", Dir / "back", "pa55"), EXIT_SUCCESS_CODE);
  ExpectSameTree(Dir / "src", Dir / "back/src", true, true);
}

TEST_F(ZipEngineTest, WrongPasswordAndBrokenDataReportAndLeaveNoOutput) {
  // An archive encrypted by zip -P. A wrong password gives EXIT_CRC, a report naming the entry
  // with a backslash, and no file.
  ASSERT_EQ(RunTool(Dir / "", "zip -qr -P right enc.zip src/a.txt").ExitCode, 0);
  EXPECT_EQ(Extract(Dir / "enc.zip", Dir / "out1", "wrong"), EXIT_CRC);
  EXPECT_TRUE(Ui.Reported(Text(TXT_WRONG_PASSWORD, {"src\\a.txt"})));
  EXPECT_FALSE(fs::exists(Dir / "out1/src/a.txt"));

  std::string bytes =
      BuildZip({{.Name = "a.txt", .Data = std::string(100, 'A')}, {.Name = "b.txt", .Data = "b"}});
  // Changing the 51st of the hundred A's spoils a.txt's CRC, while b.txt's data stays sound.
  bytes[bytes.find(std::string(100, 'A')) + 50] = 'X';
  Dir.Write("broken.zip", bytes);
  // Test and extract both end in EXIT_CRC with the same report. Only extract can write, and it
  // keeps the sound b.txt while leaving no damaged a.txt.
  for (bool test : {true, false}) {
    SCOPED_TRACE(test ? "test" : "extract");
    Ui.Rows.clear();
    EXPECT_EQ(Extract(Dir / "broken.zip", Dir / "out2", "", test), EXIT_CRC);
    EXPECT_TRUE(Ui.Reported(Text(TXT_CRC_FAILED, {"a.txt"})));
  }
  EXPECT_FALSE(fs::exists(Dir / "out2/a.txt"));
  EXPECT_EQ(TempDir::Read(Dir / "out2/b.txt"), "b");

  // A directory that cannot be read to its end: nothing is written at all.
  std::string directory = BuildZip({{.Name = "a.txt", .Data = "a"}, {.Name = "b.txt", .Data = "b"}});
  // rfind finds the last central-directory header, which is b.txt's. Changing its fourth signature
  // byte stops the directory from being read to its end, so not even the sound a.txt may be
  // written.
  directory[directory.rfind("PK\x01\x02") + 3] = 'X';
  Dir.Write("directory.zip", directory);
  Ui.Rows.clear();
  EXPECT_EQ(Extract(Dir / "directory.zip", Dir / "out3"), EXIT_FATAL);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_ZIP_MULTIPART_OR_BROKEN)));
  EXPECT_FALSE(fs::exists(Dir / "out3/a.txt"));
}

TEST_F(ZipEngineTest, HostileNamesAndLinksWriteNothingOutsideTheDestination) {
  fs::create_directories(Dir / "outside");
  const std::string outside = Dir / "outside";
  const std::string link(1, '\0');
  Dir.Write("dest/.keep", "");
  // A link entry (Unix mode 0120777) pointing outside, then an entry through it.
  Dir.Write("hostile.zip", BuildZip({{.Name = "../up.txt", .Data = "up"},
                                     {.Name = "/abs.txt", .Data = "abs"},
                                     {.Name = "l", .Data = outside, .External = 0120777u << 16},
                                     {.Name = "l/through.txt", .Data = "through"},
                                     {.Name = "suid", .Data = "s", .External = 0104755u << 16}}));
  // The exit code is left unchecked; only what lands on disk is checked.
  Extract(Dir / "hostile.zip", Dir / "dest");
  // The "../" and "/" names come out inside dest. The link itself is made, but nothing is written
  // through it, and the 07000 mask shows the set-ID and sticky bits are cleared.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(Dir / "up.txt"));
  EXPECT_EQ(TempDir::Read(Dir / "dest/up.txt"), "up");
  EXPECT_EQ(TempDir::Read(Dir / "dest/abs.txt"), "abs");
  EXPECT_TRUE(fs::is_symlink(Dir / "dest/l"));
  EXPECT_EQ(ModeOf(Dir / "dest/suid") & 07000, 0u);
}

TEST_F(ZipEngineTest, UserBreakDuringAddLeavesTheOldArchiveAndNoWorkFile) {
  ASSERT_EQ(Add(Dir / "arc.zip", {"src/a.txt"}), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(Dir / "arc.zip");
  // The break is asked for at the first file the engine reports, so the update stops partway
  // through.
  Ui.OnFileAction = [&](const std::string&) { Host.RequestBreak(); };
  EXPECT_EQ(Add(Dir / "arc.zip", {"src"}), EXIT_USER_BREAK);
  // The break stays set until it is cleared; otherwise the next command would stop at once.
  Host.ClearBreak();
  EXPECT_EQ(TempDir::Read(Dir / "arc.zip"), before);
  EXPECT_TRUE(WorkFilesIn(Dir / "").empty());
  // A new archive broken off is not made at all.
  EXPECT_EQ(Add(Dir / "new.zip", {"src"}), EXIT_USER_BREAK);
  Host.ClearBreak();
  EXPECT_FALSE(fs::exists(Dir / "new.zip"));
  EXPECT_TRUE(WorkFilesIn(Dir / "").empty());
}

TEST_F(ZipEngineTest, FullDiskLeavesTheOldArchiveAndNoPartialOutput) {
  ASSERT_EQ(Add(Dir / "arc.zip", {"src/a.txt"}), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(Dir / "arc.zip");
  // 200000 random bytes barely compress, so big.bin is stored at well over the 50000-byte limit
  // set below.
  std::string noise(200000, '\0');
  std::mt19937 generator(3);
  for (char& c : noise) c = static_cast<char>(generator());
  Make("src/big.bin", noise, 0644);
  // big.zip is made before the limit, so that extracting it can meet the limit later.
  ASSERT_EQ(Add(Dir / "big.zip", {"src/big.bin"}), EXIT_SUCCESS_CODE);
  // Files may grow to 50000 bytes, as on a disk that is nearly full: writes beyond fail.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto restore = [&] { setrlimit(RLIMIT_FSIZE, &old); };
  // Without ignoring SIGXFSZ, a write past RLIMIT_FSIZE would kill the test process. With it
  // ignored, the write fails with an error that the engine must handle.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 50000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Ui.Rows.clear();
  // Both commands run under the limit, and the old limit is put back before any check, so a
  // failing check can't leave it set.
  const int added = Add(Dir / "arc.zip", {"src/big.bin"});
  const int extracted = Extract(Dir / "big.zip", Dir / "out");
  restore();
  EXPECT_EQ(added, EXIT_WRITE);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_WRITE_ERROR)));
  EXPECT_EQ(TempDir::Read(Dir / "arc.zip"), before);
  EXPECT_TRUE(WorkFilesIn(Dir / "").empty());
  EXPECT_EQ(extracted, EXIT_WRITE);
  EXPECT_FALSE(fs::exists(Dir / "out/src/big.bin"));
}

TEST_F(ZipEngineTest, UpdateReplacesOnlyNewerFilesAndDeleteAndCommentRewrite) {
  ASSERT_EQ(Add(Dir / "arc.zip", {"src"}), EXIT_SUCCESS_CODE);
  // a.txt gets new content with an older time, and b.bin new content with a newer time. An update
  // must take only b.bin.
  Make("src/a.txt", "older\n", 0640);
  SetModified(Dir / "src/a.txt", FILE_TIME - 100);
  Make("src/sub/b.bin", "newer\n", 0755);
  SetModified(Dir / "src/sub/b.bin", FILE_TIME + 100);
  ASSERT_EQ(Add(Dir / "arc.zip", {"src"}, "", true), EXIT_SUCCESS_CODE) << Ui.Rows.front().Text;
  EXPECT_EQ(Extract(Dir / "arc.zip", Dir / "out"), EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(Dir / "out/src/a.txt"), "alpha\n");
  EXPECT_EQ(TempDir::Read(Dir / "out/src/sub/b.bin"), "newer\n");

  DeleteRequest remove;
  remove.Archive = Dir / "arc.zip";
  // A folder item: deleting it removes sub and everything below it. The engine's names use
  // backslashes.
  remove.Items = {ItemNamed("src\\sub", 0x10)};
  ASSERT_EQ(Command.Delete(remove), EXIT_SUCCESS_CODE);
  ZipListing listing;
  ASSERT_TRUE(ListZipArchive(Dir / "arc.zip", listing));
  std::vector<std::string> names;
  for (const ZipListedEntry& entry : listing.Entries) names.push_back(entry.Item.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"src", "src\\a.txt", "src\\" + UNICODE_NAME}));
  EXPECT_EQ(RunTool(Dir / "", "unzip -tq arc.zip").ExitCode, 0);

  MaintainRequest comment;
  comment.Archive = Dir / "arc.zip";
  comment.Format = FMT_ZIP;
  // Dir.Write returns the path of the file it wrote, which is the file the comment is read from.
  comment.CommentFile = Dir.Write("comment.txt", "the comment");
  ASSERT_EQ(Command.SetComment(comment), EXIT_SUCCESS_CODE);
  EXPECT_EQ(Command.GetComment(Dir / "arc.zip"), "the comment");
  EXPECT_NE(RunTool(Dir / "", "unzip -z arc.zip").Out.find("the comment"), std::string::npos);
  EXPECT_TRUE(WorkFilesIn(Dir / "").empty());

  // Deleting every entry removes the archive file itself.
  remove.Items = {ItemNamed("*")};
  ASSERT_EQ(Command.Delete(remove), EXIT_SUCCESS_CODE);
  EXPECT_FALSE(fs::exists(Dir / "arc.zip"));
}

TEST_F(ZipEngineTest, UpdatingASelfExtractingArchiveKeepsItsModuleAndAdjustsItsOffsets) {
  // 7000 'M' bytes hold no "PK", so no header signature turns up in the module.
  const std::string module(7000, 'M');
  for (const bool adjusted : {false, true}) {
    SCOPED_TRACE(adjusted ? "adjusted" : "not adjusted");
    fs::remove(Dir / "sfx.zip");
    // Each pass starts from a fresh z.zip holding only sub, with the module put in front by hand.
    ASSERT_EQ(RunTool(Dir / "", "rm -f z.zip && zip -qr z.zip src/sub").ExitCode, 0);
    Dir.Write("sfx.zip", module + TempDir::Read(Dir / "z.zip"));
    if (adjusted) {
      ASSERT_EQ(RunTool(Dir / "", "zip -qA sfx.zip").ExitCode, 0);
    }
    ASSERT_EQ(Add(Dir / "sfx.zip", {"src/a.txt"}), EXIT_SUCCESS_CODE);
    // The add must copy the module unchanged and place the entries behind it.
    EXPECT_EQ(TempDir::Read(Dir / "sfx.zip").substr(0, module.size()), module);
    // unzip says 1 for a warning, such as offsets that need correcting.
    const ToolRun tested = RunTool(Dir / "", "unzip -t sfx.zip");
    EXPECT_EQ(tested.ExitCode, 0) << tested.Out;
    EXPECT_NE(tested.Out.find("src/a.txt"), std::string::npos);
    EXPECT_NE(tested.Out.find("src/sub/b.bin"), std::string::npos);
  }
}

TEST_F(ZipEngineTest, RebuildRecoversEverySoundEntryAndReportsTheDamagedOnes) {
  // A stored file between two compressed ones: damage in its data hits it alone.
  Make("src/m.txt", std::string(3000, 'm'), 0644);
  struct Case {
    const char* What;
    std::string Make;  // run in the test's folder; makes arc.zip
    std::vector<std::string> Recovered;
    std::string Lost;  // the entry reported as damaged
    int ExitCode;
  };
  const std::string files = "src/a.txt src/m.txt src/sub/b.bin";
  // Keeps z.zip only up to its first central-directory signature, so arc.zip holds the local
  // entries alone.
  const std::string cutDirectory =
      "python3 -c \"d=open('z.zip','rb').read(); open('arc.zip','wb').write(d[:d.find(b'PK\\x01\\x02')])\"";
  // Flips the low bit of the byte 100 places after the first "mmmm" in m.txt's data. It is stored
  // as-is under -n .txt, so only m.txt is hit.
  const std::string damageMiddle =
      "python3 -c \"d=bytearray(open('z.zip','rb').read()); i=d.find(b'mmmm'); d[i+100]^=1; "
      "open('arc.zip','wb').write(d)\"";
  // Output written to a pipe puts the sizes in a data descriptor after each entry's data. The -q0
  // case stores the data, so the end of each entry must be found without sizes from the local
  // header.
  const std::vector<Case> cases = {
      {"directory cut off",
       "zip -q z.zip " + files + " && " + cutDirectory,
       {"a.txt", "m.txt", "b.bin"},
       "",
       0},
      {"damaged entry in the middle",
       "zip -q -n .txt z.zip " + files + " && " + damageMiddle,
       {"a.txt", "b.bin"},
       "src/m.txt",
       EXIT_CRC},
      {"data descriptors (zip from a pipe)",
       "zip -q - " + files + " > arc.zip",
       {"a.txt", "m.txt", "b.bin"},
       "",
       0},
      {"stored data with data descriptors",
       "zip -q0 - " + files + " > arc.zip",
       {"a.txt", "m.txt", "b.bin"},
       "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(Dir / "z.zip");
    fs::remove_all(Dir / "fixed");
    fs::create_directories(Dir / "fixed");
    const ToolRun made = RunTool(Dir / "", c.Make);
    ASSERT_EQ(made.ExitCode, 0) << made.Out;
    const std::string damaged = TempDir::Read(Dir / "arc.zip");
    Ui.Rows.clear();
    // Repair writes _reconst.zip into the given folder. The damaged archive must stay byte for
    // byte as it was.
    EXPECT_EQ(Command.Repair({Dir / "arc.zip", false, Dir / "fixed"}), c.ExitCode);
    EXPECT_EQ(TempDir::Read(Dir / "arc.zip"), damaged);
    if (!c.Lost.empty()) {
      EXPECT_TRUE(Ui.Reported(Text(TXT_ZIP_LOST_DAMAGED, {c.Lost})));
    }
    const ToolRun tested = RunTool(Dir / "fixed", "unzip -t _reconst.zip");
    EXPECT_EQ(tested.ExitCode, 0) << tested.Out;
    ASSERT_EQ(Extract(Dir / "fixed/_reconst.zip", Dir / "fixed/out"), EXIT_SUCCESS_CODE);
    // Counts the regular files that came out. Each must be one of the recovered names with the
    // source's content, and the count must match, so an extra file fails too.
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Dir / "fixed/out"))
      if (entry.is_regular_file()) {
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_NE(std::find(c.Recovered.begin(), c.Recovered.end(), name), c.Recovered.end());
        EXPECT_EQ(
            TempDir::Read(entry.path().string()),
            TempDir::Read((Dir / "src" / entry.path().lexically_relative(Dir / "fixed/out/src")).string()));
      }
    EXPECT_EQ(files, c.Recovered.size());
    EXPECT_TRUE(WorkFilesIn(Dir / "fixed").empty());
  }
  // The compressed data is copied as it was stored, not compressed again.
  ASSERT_EQ(RunTool(Dir / "", "rm -f z.zip && zip -q -9 z.zip src/sub/b.bin && " + cutDirectory).ExitCode, 0);
  fs::create_directories(Dir / "raw");
  ASSERT_EQ(Command.Repair({Dir / "arc.zip", false, Dir / "raw"}), EXIT_SUCCESS_CODE);
  const std::string cut = TempDir::Read(Dir / "arc.zip");
  // Reads a little-endian 16-bit field at the given offset of the cut archive.
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint8_t>(cut[at]) | static_cast<std::uint8_t>(cut[at + 1]) << 8;
  };
  // The data runs from behind the local header's name and extra field to the cut.
  const std::string data = cut.substr(30 + u16(26) + u16(28));
  // More than 1000 bytes must be found whole in the result, which a fresh compression with other
  // settings would not give.
  ASSERT_GT(data.size(), 1000u);
  EXPECT_NE(TempDir::Read(Dir / "raw/_reconst.zip").find(data), std::string::npos);

  // 5000 'x' bytes hold no entry at all. The result is EXIT_WARNING and a report, with no
  // _reconst.zip and no work file left.
  Dir.Write("none.zip", std::string(5000, 'x'));
  fs::create_directories(Dir / "nothing");
  Ui.Rows.clear();
  EXPECT_EQ(Command.Repair({Dir / "none.zip", false, Dir / "nothing"}), EXIT_WARNING);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_NO_FILES_REPAIRED)));
  EXPECT_FALSE(fs::exists(Dir / "nothing/_reconst.zip"));
  EXPECT_TRUE(WorkFilesIn(Dir / "nothing").empty());
}

TEST_F(ZipEngineTest, ConversionPutsTheModuleInFrontAndEveryToolReadsTheResult) {
  std::string pattern(5000, '\0');
  // A repeating run of 'a' to 'w', made into a program by AsProgram. It serves as the module file
  // that ConvertToSfx puts in front.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('a' + i % 23);
  const std::string module = AsProgram(pattern);
  const std::string moduleFile = Dir.Write("stand-in.sfx", module);
  const std::string sevenZip = SevenZip();
  struct Case {
    const char* What;
    std::string Make;  // makes arc.zip from src/sub (with a module of its own when it has one)
  };
  // 777 zero bytes in front of z.zip; the last case puts 9000 in front instead. The old front part
  // must be replaced by the new module, whatever its size, with the offsets left as made or
  // corrected.
  const std::string old = "head -c 777 /dev/zero > old && zip -qr z.zip src/sub && cat old z.zip > arc.zip";
  const std::vector<Case> cases = {
      {"plain archive", "zip -qr arc.zip src/sub"},
      {"module in front, offsets not adjusted", old},
      {"module in front, offsets adjusted", old + " && zip -qA arc.zip"},
      {"a larger module in front, offsets adjusted",
       "head -c 9000 /dev/zero > old && zip -qr z.zip src/sub && cat old z.zip > arc.zip && zip -qA arc.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Clears the previous case's files; its exit code is not checked.
    RunTool(Dir / "", "rm -f z.zip arc.zip arc.run");
    ASSERT_EQ(RunTool(Dir / "", c.Make).ExitCode, 0);
    SfxRequest request;
    request.Archive = Dir / "arc.zip";
    request.Format = FMT_ZIP;
    request.SfxModule = moduleFile;
    ASSERT_EQ(Command.ConvertToSfx(request), EXIT_SUCCESS_CODE);
    // The result is written as arc.run next to arc.zip. It must start with the module and carry
    // the owner's execute bit (0100).
    const std::string made = Dir / "arc.run";
    EXPECT_EQ(TempDir::Read(made).substr(0, module.size()), module);
    EXPECT_NE(ModeOf(made) & 0100, 0u);
    const ToolRun tested = RunTool(Dir / "", "unzip -t arc.run");
    EXPECT_EQ(tested.ExitCode, 0) << tested.Out;
    const ToolRun info = RunTool(Dir / "", "zipinfo arc.run");
    EXPECT_EQ(info.ExitCode, 0) << info.Out;
    EXPECT_NE(info.Out.find("src/sub/b.bin"), std::string::npos) << info.Out;
    if (!sevenZip.empty()) {
      const ToolRun seven = RunTool(Dir / "", sevenZip + " t arc.run");
      EXPECT_EQ(seven.ExitCode, 0) << seven.Out;
    }
    fs::remove_all(Dir / "out");
    EXPECT_EQ(Extract(made, Dir / "out"), EXIT_SUCCESS_CODE);
    EXPECT_EQ(TempDir::Read(Dir / "out/src/sub/b.bin"), TempDir::Read(Dir / "src/sub/b.bin"));
    // Without DeletePlainArchive the plain archive is kept.
    EXPECT_TRUE(fs::exists(Dir / "arc.zip"));
  }

  // The converted file is updated with its module kept byte for byte.
  ASSERT_EQ(Add(Dir / "arc.run", {"src/a.txt"}), EXIT_SUCCESS_CODE);
  DeleteRequest remove;
  remove.Archive = Dir / "arc.run";
  remove.Items = {ItemNamed("src\\sub\\b.bin")};
  ASSERT_EQ(Command.Delete(remove), EXIT_SUCCESS_CODE);
  MaintainRequest comment;
  comment.Archive = Dir / "arc.run";
  comment.CommentFile = Dir.Write("comment.txt", "behind a module");
  ASSERT_EQ(Command.SetComment(comment), EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(Dir / "arc.run").substr(0, module.size()), module);
  const ToolRun tested = RunTool(Dir / "", "unzip -t arc.run");
  EXPECT_EQ(tested.ExitCode, 0) << tested.Out;
  EXPECT_NE(tested.Out.find("src/a.txt"), std::string::npos);
  EXPECT_EQ(tested.Out.find("b.bin"), std::string::npos);
  EXPECT_EQ(Command.GetComment(Dir / "arc.run"), "behind a module");
  EXPECT_TRUE(WorkFilesIn(Dir / "").empty());

  // After another command (-sfx on add) the plain archive goes; a module already there stays.
  ASSERT_EQ(RunTool(Dir / "", "rm arc.zip && zip -qr arc.zip src/sub").ExitCode, 0);
  SfxRequest afterAdd;
  afterAdd.Archive = Dir / "arc.zip";
  afterAdd.Format = FMT_ZIP;
  afterAdd.SfxModule = moduleFile;
  afterAdd.DeletePlainArchive = true;
  const std::string updated = TempDir::Read(Dir / "arc.run");
  // With No given to the overwrite question, the arc.run already there stays as it was, and so
  // does arc.zip.
  Ui.OverwriteReplies.push_back({OverwriteButton::No, {}});
  ASSERT_EQ(Command.ConvertToSfx(afterAdd), EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(Dir / "arc.run"), updated);
  EXPECT_TRUE(fs::exists(Dir / "arc.zip"));
  // With Yes, arc.run is made again and DeletePlainArchive then removes arc.zip.
  Ui.OverwriteReplies.push_back({OverwriteButton::Yes, {}});
  ASSERT_EQ(Command.ConvertToSfx(afterAdd), EXIT_SUCCESS_CODE);
  EXPECT_FALSE(fs::exists(Dir / "arc.zip"));
  const std::string converted = TempDir::Read(Dir / "arc.run");
  // Converting a file that already has the module leaves it byte for byte the same.
  afterAdd.Archive = Dir / "arc.run";
  ASSERT_EQ(Command.ConvertToSfx(afterAdd), EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(Dir / "arc.run"), converted);

  // A module that is not there: nothing is made.
  fs::remove(Dir / "arc.run");
  ASSERT_EQ(RunTool(Dir / "", "rm -f arc.zip && zip -qr arc.zip src/sub").ExitCode, 0);
  SfxRequest missing = afterAdd;
  missing.Archive = Dir / "arc.zip";
  // A module path that doesn't exist gives EXIT_OPEN before anything is written, and the plain
  // archive stays.
  missing.SfxModule = Dir / "no-such.sfx";
  EXPECT_EQ(Command.ConvertToSfx(missing), EXIT_OPEN);
  EXPECT_FALSE(fs::exists(Dir / "arc.run"));
  EXPECT_TRUE(fs::exists(Dir / "arc.zip"));
  EXPECT_TRUE(WorkFilesIn(Dir / "").empty());
}

TEST_F(ZipEngineTest, ConvertedArchiveRunsAsItsOwnExtractor) {
  ASSERT_EQ(Add(Dir / "arc.zip", {"src"}), EXIT_SUCCESS_CODE);
  SfxRequest request;
  request.Archive = Dir / "arc.zip";
  request.Format = FMT_ZIP;
  // The real module: arc.run must unpack itself into "fresh" with exact times. Folder modes are
  // not compared for what the module makes.
  request.SfxModule = ZIP_SFX_MODULE;
  ASSERT_EQ(Command.ConvertToSfx(request), EXIT_SUCCESS_CODE) << Ui.Rows.front().Text;
  const ToolRun run = RunTool(Dir / "", "./arc.run -d fresh");
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  ExpectSameTree(Dir / "src", Dir / "fresh/src", true, false);
  // The module's code holds local-header signatures: an update still keeps all of it.
  const std::string module = TempDir::Read(ZIP_SFX_MODULE);
  Make("src/late.txt", "late\n", 0644);
  ASSERT_EQ(Add(Dir / "arc.run", {"src/late.txt"}), EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(Dir / "arc.run").substr(0, module.size()), module);
  const ToolRun again = RunTool(Dir / "", "./arc.run -d again");
  ASSERT_EQ(again.ExitCode, 0) << again.Out;
  EXPECT_EQ(TempDir::Read(Dir / "again/src/late.txt"), "late\n");
}

TEST_F(ZipEngineTest, MethodsChooseTheDeflateLevelAndStoreCompressedExtensionsBelowTheBest) {
  // 4000 'z' bytes would compress well, so only its .zip extension can make the engine store it.
  Make("src/packed.zip", std::string(4000, 'z'), 0644);
  // zipinfo's marks: stored, and deflate fast (levels 1, 2), normal, maximum (8, 9).
  const struct {
    int Method;
    const char* Text;
    const char* PackedZip;
  } cases[] = {{0, "stor", "stor"},
               {1, "defF", "stor"},
               {3, "defN", "stor"},
               {4, "defX", "stor"},
               {5, "defX", "defX"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Method);
    fs::remove(Dir / "m.zip");
    AddRequest request;
    request.Archive = Dir / "m.zip";
    request.Qob = false;
    request.Method = c.Method;
    request.Items = {ItemNamed("src/a.txt"), ItemNamed("src/packed.zip")};
    const fs::path before = fs::current_path();
    fs::current_path(Dir.Path());
    ASSERT_EQ(Command.Add(request), EXIT_SUCCESS_CODE);
    fs::current_path(before);
    const ToolRun info = RunTool(Dir / "", "zipinfo m.zip");
    // The mark is looked for where it stands before the date column of an entry line, so text
    // elsewhere doesn't match.
    EXPECT_NE(info.Out.find(std::string(c.Text) + " 23-"), std::string::npos) << info.Out;
    const std::size_t line = info.Out.find("src/packed.zip");
    ASSERT_NE(line, std::string::npos);
    // The last mark before packed.zip's name must come after the newline before it, which means it
    // sits on packed.zip's own line.
    EXPECT_GT(info.Out.rfind(c.PackedZip, line), info.Out.rfind('\n', line)) << info.Out;
  }
}

TEST_F(ZipEngineTest, BaseFolderIsTakenOffTheExtractedNames) {
  ASSERT_EQ(Add(Dir / "arc.zip", {"src"}), EXIT_SUCCESS_CODE);
  ExtractRequest request;
  request.Archive = Dir / "arc.zip";
  request.Format = FMT_ZIP;
  // Only the sub folder is chosen, and BaseFolder "src" is cut from its names, so b.bin lands in
  // out/sub.
  request.Items = {ItemNamed("src\\sub", 0x10)};
  request.BaseFolder = "src";
  request.DestinationFolder = Dir / "out";
  request.WithPaths = true;
  ASSERT_EQ(Command.Extract(request), EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(Dir / "out/sub/b.bin"), TempDir::Read(Dir / "src/sub/b.bin"));
  EXPECT_FALSE(fs::exists(Dir / "out/src"));
  EXPECT_FALSE(fs::exists(Dir / "out/a.txt"));
}

// The window program drops files into the folder its list shows, and -ap names one on the
// console: each chosen item goes in under that folder, with its own folders below it.
TEST_F(ZipEngineTest, FolderInsideTheArchiveTakesTheAddedItems) {
  ASSERT_EQ(Add(Dir / "arc.zip", {"src/a.txt"}), EXIT_SUCCESS_CODE);
  AddRequest request;
  request.Archive = Dir / "arc.zip";
  request.Qob = false;
  // a.txt and sub go in below docs\old\, with sub's own folders kept under it. The src\a.txt
  // already in the archive stays.
  request.Items = {ItemNamed("src/a.txt"), ItemNamed("src/sub")};
  request.PathMode = PATHS_NO_BASE;
  request.Recurse = RECURSE_BELOW_MASKS;
  request.PathInsideArchive = "docs\\old\\";
  const fs::path before = fs::current_path();
  fs::current_path(Dir.Path());
  ASSERT_EQ(Command.Add(request), EXIT_SUCCESS_CODE);
  fs::current_path(before);

  ZipListing listing;
  ASSERT_TRUE(ListZipArchive(Dir / "arc.zip", listing));
  std::vector<std::string> names;
  for (const ZipListedEntry& entry : listing.Entries) names.push_back(entry.Item.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"docs\\old\\a.txt", "docs\\old\\sub", "docs\\old\\sub\\b.bin",
                                             "src\\a.txt"}));
  // The tools see the same folders, "/" between levels.
  const ToolRun unzip = RunTool(Dir / "", "unzip -Z1 arc.zip");
  EXPECT_NE(unzip.Out.find("docs/old/sub/b.bin\n"), std::string::npos) << unzip.Out;
}

TEST_F(ZipEngineTest, CommentOfLengthZeroIsNoCommentWhateverFollows) {
  // The comment-length field is zero, so the trailing bytes must not be read as a comment. A real
  // comment is still returned.
  Dir.Write("c.zip", BuildZip({{.Name = "a", .Data = "a"}}) + "trailing bytes");
  EXPECT_EQ(Command.GetComment(Dir / "c.zip"), "");
  Dir.Write("d.zip", BuildZip({{.Name = "a", .Data = "a"}}, {.Comment = "kept"}));
  EXPECT_EQ(Command.GetComment(Dir / "d.zip"), "kept");
}

}  // namespace
}  // namespace qob::test
