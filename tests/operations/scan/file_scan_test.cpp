#include "operations/scan/file_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>

#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class FileScanTest : public ::testing::Test {
 protected:
  std::string Root() const { return dir.Path().string(); }
  std::string Under(const std::string& name) const { return Root() + "/" + name; }

  // The names found for the masks (given relative to the test folder), relative to it
  // and sorted. The same scan into a names-only list must find the same names.
  Names Scan(const Names& masks, std::int32_t recurseMode, const StringList& exclusions = {}) {
    Operation op(ui);
    for (const std::string& mask : masks) op.EditCommand().FileMasks.Add(Under(mask));
    op.EditCommand().RecurseMode = recurseMode;
    op.EditCommand().ArchiveName = archiveName;
    AddList list;
    ScanFiles(op, list, exclusions, op.Cmd.ArchiveName);
    StringList namesOnly;
    FileScan nameScan(op, namesOnly);
    nameScan.SetExclusions(exclusions);
    nameScan.ScanFiles();

    Names found;
    for (const AddFileItem& item : list.Items) {
      EXPECT_EQ(item.State, ITEM_NEW);
      found.push_back(Relative(list.NameOf(item)));
    }
    Names plain;
    for (const std::string& name : namesOnly.All()) plain.push_back(Relative(name));
    std::sort(found.begin(), found.end());
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(found, plain);
    return found;
  }

  std::string Relative(const std::string& name) const {
    EXPECT_EQ(name.rfind(Root() + "/", 0), 0u) << name;
    return name.substr(Root().size() + 1);
  }

  test::TempDir dir;
  test::RecordingUi ui;
  std::string archiveName;
};

TEST_F(FileScanTest, RecursionModes) {
  dir.Write("a.txt", "a");
  dir.Write("b.dat", "b");
  dir.Write("docs/c.txt", "c");
  dir.Write("docs/deep/a.txt", "d");
  dir.Write("x.txt/e.txt", "e");  // a folder whose name matches *.txt

  const Names everyTxt = {"a.txt", "docs/c.txt", "docs/deep/a.txt", "x.txt", "x.txt/e.txt"};
  const Names wholeDocs = {"docs", "docs/c.txt", "docs/deep", "docs/deep/a.txt"};
  struct Case {
    std::string Mask;
    std::int32_t Mode;
    Names Expected;
  };
  const Case cases[] = {
      {"*.txt", RECURSE_OFF, {"a.txt"}},
      {"*.txt", RECURSE_ALWAYS, everyTxt},
      {"*.txt", RECURSE_WILDCARDS, everyTxt},
      {"*.txt", RECURSE_BELOW_MASKS, {"a.txt"}},
      // A plain file name: only -r looks for it in every folder.
      {"a.txt", RECURSE_OFF, {"a.txt"}},
      {"a.txt", RECURSE_ALWAYS, {"a.txt", "docs/deep/a.txt"}},
      {"a.txt", RECURSE_WILDCARDS, {"a.txt"}},
      {"a.txt", RECURSE_BELOW_MASKS, {"a.txt"}},
      // A folder name: the folder and its files; its whole tree whenever recursion is on.
      {"docs", RECURSE_OFF, {"docs", "docs/c.txt"}},
      {"docs", RECURSE_ALWAYS, wholeDocs},
      {"docs", RECURSE_WILDCARDS, wholeDocs},
      {"docs", RECURSE_BELOW_MASKS, wholeDocs},
      // However a folder is spelt, it is the same folder with the same tree.
      {"docs/", RECURSE_OFF, {"docs", "docs/c.txt"}},
      {"docs/", RECURSE_BELOW_MASKS, wholeDocs},
      {"docs/.", RECURSE_BELOW_MASKS, wholeDocs},
      {"docs//", RECURSE_WILDCARDS, wholeDocs},
      {"docs/./", RECURSE_ALWAYS, wholeDocs},
      // ".." takes the contents of the folder above, as a tree.
      {"docs/deep/..",
       RECURSE_BELOW_MASKS,
       {"docs/deep/../c.txt", "docs/deep/../deep", "docs/deep/../deep/a.txt"}},
      {"docs/deep/../", RECURSE_OFF, {"docs/deep/../c.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mask + " mode " + std::to_string(c.Mode));
    EXPECT_EQ(Scan({c.Mask}, c.Mode), c.Expected);
  }
  EXPECT_TRUE(ui.Rows.empty());
}

TEST_F(FileScanTest, ItemsCarryTheEntryAndTheMaskFolder) {
  const std::string file = dir.Write("sub/f.bin", "12345");
  Operation op(ui);
  op.EditCommand().FileMasks.Add(Under("sub/*"));
  AddList list;
  ScanFiles(op, list, {}, op.Cmd.ArchiveName);
  ASSERT_EQ(list.Items.size(), 1u);
  const AddFileItem& item = list.Items[0];
  EXPECT_EQ(list.NameOf(item), file);
  EXPECT_EQ(item.Size, 5);
  EXPECT_EQ(item.Attributes & FILE_ATTR_FOLDER, 0u);
  EXPECT_NE(item.ModTime, 0u);
  EXPECT_EQ(item.NameOffset, Under("sub").size());
  EXPECT_EQ(ArchiveNameOf(list, item, PATHS_NO_BASE), "f.bin");
}

TEST_F(FileScanTest, ExclusionMasks) {
  const Names all = {"a.bak",
                     "a.txt",
                     "deep",
                     "deep/docs",
                     "deep/docs/y.txt",
                     "deep/node_modules",
                     "deep/node_modules/lib",
                     "deep/node_modules/lib/m.js",
                     "deep/x.txt",
                     "docs",
                     "docs/b.bak",
                     "docs/c.txt",
                     "node_modules",
                     "node_modules/n.js"};
  for (const std::string& name : all)
    if (name.find('.') != std::string::npos) dir.Write(name, "");
  struct Case {
    std::string Exclusion;
    Names Left;  // what the exclusion leaves out
  };
  const Case cases[] = {
      {"*.bak", {"a.bak", "docs/b.bak"}},
      {"A.TXT", {}},                                    // case counts
      {Under("docs/*"), {"docs/b.bak", "docs/c.txt"}},  // from the root: one place only
      // A folder goes with everything below it, wherever it is.
      {"docs", {"deep/docs", "deep/docs/y.txt", "docs", "docs/b.bak", "docs/c.txt"}},
      {"node_modules",
       {"deep/node_modules", "deep/node_modules/lib", "deep/node_modules/lib/m.js", "node_modules",
        "node_modules/n.js"}},
      // Masks with folders match at any depth.
      {"*/c.txt", {"docs/c.txt"}},
      // (The test folder is a folder too: these names are absolute.)
      {"*/node_modules/*", {"deep/node_modules/lib", "deep/node_modules/lib/m.js", "node_modules/n.js"}},
      {"node_modules/*", {"deep/node_modules/lib", "deep/node_modules/lib/m.js", "node_modules/n.js"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Exclusion);
    StringList exclusions;
    exclusions.Add(c.Exclusion);
    Names expected;
    std::set_difference(all.begin(), all.end(), c.Left.begin(), c.Left.end(), std::back_inserter(expected));
    EXPECT_EQ(Scan({"*"}, RECURSE_ALWAYS, exclusions), expected);
  }
}

TEST_F(FileScanTest, TheArchiveItselfIsNeverAdded) {
  archiveName = dir.Write("arc.qob", "archive bytes");
  dir.Write("copy.qob", "archive bytes");  // the same contents, another file
  fs::create_symlink(archiveName, dir / "link.qob");
  fs::create_hard_link(archiveName, dir / "hard.bin");
  fs::create_directories(dir / "sub");

  EXPECT_EQ(Scan({"*"}, RECURSE_OFF), (Names{"copy.qob"}));
  EXPECT_EQ(Scan({"sub/../arc.qob", "link.qob"}, RECURSE_OFF), Names{});
  EXPECT_TRUE(ui.Rows.empty());

  // A relative archive name and absolute masks name one archive.
  struct CurrentFolder {
    explicit CurrentFolder(const fs::path& folder) : Previous(fs::current_path()) {
      fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(Previous); }
    fs::path Previous;
  } inTestFolder(dir.Path());
  archiveName = "arc.qob";
  EXPECT_EQ(Scan({"*.qob"}, RECURSE_OFF), (Names{"copy.qob"}));
}

TEST_F(FileScanTest, LinkedFoldersAreNotEnteredAndLinkedFilesAreFiles) {
  dir.Write("a.txt", "contents");
  dir.Write("sub/b.txt", "b");
  fs::create_directory_symlink(dir.Path(), dir / "sub/loop");
  fs::create_symlink(dir / "a.txt", dir / "sub/f.txt");
  fs::create_symlink(dir / "gone", dir / "sub/dangling");
  mkfifo((dir / "sub/pipe").c_str(), 0600);

  EXPECT_EQ(Scan({"*"}, RECURSE_ALWAYS), (Names{"a.txt", "sub", "sub/b.txt", "sub/f.txt", "sub/loop"}));

  Operation op(ui);
  op.EditCommand().FileMasks.Add(Under("sub/f.txt"));
  AddList list;
  ScanFiles(op, list, {}, op.Cmd.ArchiveName);
  ASSERT_EQ(list.Items.size(), 1u);
  EXPECT_EQ(list.Items[0].Size, 8);  // the target's size

  // A linked folder that the user names is walked, once.
  EXPECT_EQ(Scan({"sub/loop"}, RECURSE_WILDCARDS),
            (Names{"sub/loop", "sub/loop/a.txt", "sub/loop/sub", "sub/loop/sub/b.txt", "sub/loop/sub/f.txt",
                   "sub/loop/sub/loop"}));
}

TEST_F(FileScanTest, MissingNamesAndFoldersAreReportedAndTheScanGoesOn) {
  dir.Write("a.txt", "");
  struct Case {
    std::string Mask, Reported;
  };
  const Case cases[] = {{"missing.txt", "missing.txt"}, {"missing/*.txt", "missing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mask);
    test::RecordingUi caseUi;
    Operation op(caseUi);
    op.EditCommand().FileMasks.Add(Under(c.Mask));
    op.EditCommand().FileMasks.Add(Under("a.txt"));
    AddList list;
    ScanFiles(op, list, {}, op.Cmd.ArchiveName);
    EXPECT_EQ(list.Items.size(), 1u);
    ASSERT_EQ(caseUi.Rows.size(), 2u);
    EXPECT_EQ(caseUi.Rows[0].Text, Text(TXT_CANNOT_OPEN, {Under(c.Reported)}));
    EXPECT_EQ(caseUi.Rows[1].Text, std::strerror(ENOENT));
    EXPECT_EQ(op.ExitCode, EXIT_WARNING);
  }
  // An empty folder is no failure.
  std::filesystem::create_directory(dir / "empty");
  EXPECT_EQ(Scan({"empty/*"}, RECURSE_ALWAYS), Names{});
  EXPECT_TRUE(ui.Rows.empty());
}

TEST_F(FileScanTest, PathsOverTheLimitAreLeftOutAndTheRestIsScanned) {
  // Folders that nest past the limit, and a name too long in a folder that is not.
  std::string deep = "deep";
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(200, 'd');
  fs::create_directories(dir / deep);
  std::string folder = "long";
  for (int i = 0; i < 4; ++i) folder += "/" + std::string(200, 'e');
  const std::string longFile = folder + "/" + std::string(200, 'f');
  dir.Write(longFile, "x");
  dir.Write(folder + "/short", "x");
  dir.Write("ok.txt", "x");
  ASSERT_LE(Under(folder).size() + 6, MAX_SCAN_PATH);
  ASSERT_GT(Under(longFile).size(), MAX_SCAN_PATH);

  struct Case {
    std::string Mask;
    std::int32_t Mode;
    std::string Found;  // besides ok.txt, the deepest name found
  };
  const Case cases[] = {
      {"deep", RECURSE_WILDCARDS, deep.substr(0, 4 + 4 * 201)},  // folders added on the way down
      {"deep/*.txt", RECURSE_WILDCARDS, ""},                     // folders only entered
      {folder + "/*", RECURSE_OFF, folder + "/short"},           // a file
  };
  const std::string tooLong = LoadText(TXT_PATH_TOO_LONG);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mask.substr(0, 12));
    test::RecordingUi caseUi;
    Operation op(caseUi);
    op.EditCommand().FileMasks.Add(Under(c.Mask));
    op.EditCommand().FileMasks.Add(Under("ok.txt"));
    op.EditCommand().RecurseMode = c.Mode;
    AddList list;
    ScanFiles(op, list, {}, op.Cmd.ArchiveName);
    EXPECT_EQ(op.ExitCode, EXIT_WARNING);
    std::vector<std::string> reports;
    for (const auto& row : caseUi.Rows)
      if (row.Text.ends_with(": " + tooLong)) reports.push_back(row.Text);
    ASSERT_EQ(reports.size(), 1u);  // once, naming the path left out
    EXPECT_TRUE(reports[0].starts_with(Root() + "/")) << reports[0];
    EXPECT_GT(reports[0].size() - tooLong.size() - 2, MAX_SCAN_PATH);
    Names found;
    for (const AddFileItem& item : list.Items) {
      EXPECT_LE(list.NameOf(item).size(), MAX_SCAN_PATH);
      found.push_back(Relative(list.NameOf(item)));
    }
    EXPECT_NE(std::find(found.begin(), found.end(), "ok.txt"), found.end());
    if (!c.Found.empty()) {
      EXPECT_NE(std::find(found.begin(), found.end(), c.Found), found.end());
    }
  }
}

TEST_F(FileScanTest, FoundCountIsShownEverySixteenItemsAndAtTheEnd) {
  dir.Write("folder/inside", "");
  for (int i = 0; i < 17; ++i) dir.Write("f" + std::to_string(i), "");
  Operation op(ui);
  op.EditCommand().FileMasks.Add(Under("folder"));  // two items first, one of them a folder
  op.EditCommand().FileMasks.Add(Under("f*"));
  AddList list;
  ScanFiles(op, list, {}, op.Cmd.ArchiveName);
  ASSERT_EQ(list.Items.size(), 19u);
  // RecordingUi shows the action and the (empty) file name with a space between.
  EXPECT_EQ(ui.FileActions, (Names{Text(TXT_FILES_FOUND, {15}) + " ", Text(TXT_FILES_FOUND, {18}) + " "}));
}

// Asks for a break when the scan first reports its count, as the command window's
// Cancel does while the count is shown.
class BreakingUi : public test::RecordingUi {
 public:
  void ShowFileAction(const std::string& action, const std::string& name) override {
    RecordingUi::ShowFileAction(action, name);
    Stop.RequestStop();
  }
  StopSource Stop;
};

TEST_F(FileScanTest, AUserBreakStopsTheScanWith255) {
  const std::size_t files = 2 * FOUND_REPORT_INTERVAL;
  for (std::size_t i = 0; i < files; ++i) dir.Write("sub/f" + std::to_string(i), "");
  BreakingUi breaking;
  Operation op(breaking, breaking.Stop.Token());
  // Break checks in the program's first 100 ms do nothing; step past them.
  op.CheckUserBreak();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));

  op.EditCommand().FileMasks.Add(Under("*"));
  op.EditCommand().RecurseMode = RECURSE_ALWAYS;
  AddList list;
  try {
    ScanFiles(op, list, {}, op.Cmd.ArchiveName);
    FAIL() << "the scan ignored the user break";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_USER_BREAK);
  }
  EXPECT_EQ(op.ExitCode, EXIT_USER_BREAK);
  EXPECT_GE(list.Items.size(), FOUND_REPORT_INTERVAL);
  EXPECT_LT(list.Items.size(), files);
}

}  // namespace
}  // namespace qob
