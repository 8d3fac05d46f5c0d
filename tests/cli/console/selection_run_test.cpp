// What the console archiver stores and selects, run as a program: folders however they
// are spelt, exclusions, the case of names, names it cannot or should not store as they
// are, solid groups, Unix modes and symbolic links.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/archive_listing.h"
#include "tests/cli/console/run_qob.h"

namespace qob::test {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

// True when fragment occurs anywhere in text, so an empty fragment always matches.
bool Contains(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

// Everything below folder, relative to it, with "/" between folders.
Names Tree(const fs::path& folder) {
  Names names;
  // A missing folder gives an empty set instead of letting the iterator throw, so a failed
  // extraction compares as nothing stored.
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).generic_string());
  return names;
}

// What the archive holds: it is extracted with paths into a fresh folder.
Names Stored(const TempDir& dir, const std::string& archive) {
  // out is emptied first so that entries from an earlier extraction in the same TempDir do not
  // show up as stored.
  fs::remove_all(dir / "out");
  const QobRun run = RunQob(dir, {"x", "-y", archive, "out/"});
  // A failed extraction is reported but not fatal, so the tree that was extracted is still
  // returned and compared.
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  return Tree(dir / "out");
}

// The line of "qob l" that lists name, or nothing.
std::string ListedLine(const TempDir& dir, const std::string& archive, const std::string& name) {
  // Only stdout is read and the exit status is ignored, so a failed listing yields an empty line.
  const std::string listing = RunQob(dir, {"l", archive}).Out;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    // The name must end the line and follow two spaces, so asking for "a.txt" does not pick up a
    // line for "ba.txt"; the first such line wins.
    if (line.ends_with("  " + name)) return line;
    // The last line may lack a newline; end was then set to the size, and start moves past it to
    // end the loop.
    start = end + 1;
  }
  return std::string();
}

// Naming the folder from its parent stores it under its own name however the trailing slashes and
// dots are written. Naming it from inside as "." or ".." stores only its contents, so running in
// d/sub with ".." gives top.txt, sub and sub/deep.txt.
TEST(ConsoleSelection, AFolderIsArchivedWithItsTreeHoweverItIsSpelt) {
  struct Case {
    const char* Folder;  // where qob runs, inside the test folder
    std::string Named;
    Names Expected;
  };
  const Names underD = {"d", "d/top.txt", "d/sub", "d/sub/deep.txt"};
  const Names insideD = {"top.txt", "sub", "sub/deep.txt"};
  const Case cases[] = {
      {".", "d", underD},    {".", "d/", underD}, {".", "d/.", underD}, {".", "d//", underD},
      {".", "d/./", underD}, {"d", ".", insideD}, {"d", "./", insideD}, {"d/sub", "..", insideD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Folder) + ": " + c.Named);
    // A new TempDir for each case, so every archive starts empty.
    TempDir dir;
    dir.Write("d/top.txt", "top");
    dir.Write("d/sub/deep.txt", "deep");
    // The archive is built from dir, not relative to c.Folder, so it names the same file whichever
    // folder qob runs in; Stored then runs in dir and can use "x.qob".
    const std::string archive = (dir / "x.qob");
    const QobRun run = RunQobIn(dir, c.Folder, {"a", archive, c.Named});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Stored(dir, "x.qob"), c.Expected);
  }
}

TEST(ConsoleSelection, ExcludedFoldersGoWithTheirTreesAndFolderMasksMatchAtAnyDepth) {
  struct Case {
    std::string Exclusion;
    Names Left;  // what it leaves out of the whole tree
  };
  const Case cases[] = {
      {"-xnode_modules",
       {"p/node_modules", "p/node_modules/m.js", "p/lib/node_modules", "p/lib/node_modules/n.js"}},
      {"-x*/c.txt", {"p/c.txt", "p/lib/c.txt"}},
      {"-x*/node_modules/*", {"p/node_modules/m.js", "p/lib/node_modules/n.js"}},
      {"-xC.TXT", {}},  // case counts
  };
  const Names all = {"p",
                     "p/a.js",
                     "p/c.txt",
                     "p/node_modules",
                     "p/node_modules/m.js",
                     "p/lib",
                     "p/lib/c.txt",
                     "p/lib/node_modules",
                     "p/lib/node_modules/n.js"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Exclusion);
    TempDir dir;
    for (const std::string& name : all)
      if (Contains(name, ".")) dir.Write(name, name);
    const QobRun run = RunQob(dir, {"a", "x.qob", "p", c.Exclusion});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    Names expected = all;
    // The expected tree is the whole tree without what the case leaves out.
    for (const std::string& left : c.Left) expected.erase(left);
    EXPECT_EQ(Stored(dir, "x.qob"), expected);
  }
}

TEST(ConsoleSelection, NamesTypedForAnArchiveMatchWithCase) {
  struct Case {
    std::vector<std::string> Arguments;
    Names Expected;  // what the archive holds, or gives, afterwards
  };
  const Case cases[] = {
      {{"x", "c.qob", "c/readme", "out/"}, {"c", "c/readme"}},
      {{"d", "c.qob", "c/readme"}, {"c", "c/README"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments[0]);
    TempDir dir;
    dir.Write("c/readme", "lower");
    dir.Write("c/README", "upper");
    // Both c/readme and c/README go in. A failed set-up stops the case, so the later checks do not
    // mislead.
    ASSERT_EQ(RunQob(dir, {"a", "c.qob", "c"}).ExitCode, 0);
    const QobRun run = RunQob(dir, c.Arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // For x the extracted tree shows what matched. For d, Stored shows what is left: deleting
    // "c/readme" must keep c/README.
    EXPECT_EQ(c.Arguments[0] == "x" ? Tree(dir / "out") : Stored(dir, "c.qob"), c.Expected);
  }
}

TEST(ConsoleSelection, ANameTooLongIsLeftOutAndTheRestArchived) {
  TempDir dir;
  std::string deep = "deep";
  // The path is "deep" plus five parts of 220 characters each: 4 + 5 × 221 = 1109 characters, and
  // 1115 with "/f.txt".
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(220, 'd');
  dir.Write(deep + "/f.txt", "x");
  dir.Write("ok.txt", "ok");
  const QobRun run = RunQob(dir, {"a", "x.qob", "ok.txt", "deep"});
  // Exit status 1 means the run finished with a problem, yet ok.txt, named first, is still in the
  // archive.
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Err, "Path too long")) << run.Err;
  EXPECT_TRUE(Contains(run.Err, std::string(220, 'd'))) << run.Err;  // it names the path
  EXPECT_TRUE(Stored(dir, "x.qob").contains("ok.txt"));
}

TEST(ConsoleSelection, ANameHoldingABackslashIsStoredWithAWarning) {
  TempDir dir;
  dir.Write("a\\b.txt", "x");
  dir.Write("ok.txt", "ok");
  // The backslash stays part of the file's name on disk. In the archive it is listed as a/b.txt,
  // while the warning names the file as typed and the exit status is 1.
  const QobRun run = RunQob(dir, {"a", "x.qob", "a\\b.txt", "ok.txt"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Err, "a\\b.txt")) << run.Err;
  EXPECT_FALSE(ListedLine(dir, "x.qob", "a/b.txt").empty());
  EXPECT_FALSE(ListedLine(dir, "x.qob", "ok.txt").empty());
}

TEST(ConsoleSelection, SolidGroupSwitchesMakeASolidArchive) {
  for (const char* group : {"-s2", "-se", "-sv"}) {
    SCOPED_TRACE(group);
    TempDir dir;
    // Each file repeats its own first letter 2000 times.
    for (const char* name : {"a.txt", "b.txt", "c.dat"}) dir.Write(name, std::string(2000, name[0]));
    ASSERT_EQ(RunQob(dir, {"a", group, "x.qob", "a.txt", "b.txt", "c.dat"}).ExitCode, 0);
    const QobRun listing = RunQob(dir, {"l", "x.qob"});
    EXPECT_TRUE(Contains(listing.Out, "(solid")) << listing.Out;
  }
}

TEST(ConsoleSelection, EntriesKeepTheirUnixModes) {
  TempDir dir;
  // Write returns the path it wrote, so the mode is set right after the file is written.
  chmod(dir.Write("d/secret", "s").c_str(), 0600);
  chmod(dir.Write("d/script.sh", "#!/bin/sh\n").c_str(), 0755);
  chmod(dir.Write("d/shared.txt", "g").c_str(), 0664);
  // The folder's mode is set after all files are written into it.
  chmod((dir / "d").c_str(), 0750);
  ASSERT_EQ(RunQob(dir, {"a", "x.qob", "d"}).ExitCode, 0);
  struct Case {
    std::string Name, Mode;
  };
  for (const Case& c : {Case{"d", "drwxr-x---"}, Case{"d/secret", "-rw-------"},
                        Case{"d/script.sh", "-rwxr-xr-x"}, Case{"d/shared.txt", "-rw-rw-r--"}}) {
    // In the listing the mode column has two spaces on each side, which rules out matches inside a
    // name.
    EXPECT_TRUE(Contains(ListedLine(dir, "x.qob", c.Name), "  " + c.Mode + "  ")) << c.Name;
  }

  // Replacing an entry of a solid archive packs the old entries again: a mode is no set
  // of Windows attributes (group execute is not a volume label, group write no folder).
  ASSERT_EQ(RunQob(dir, {"a", "-s", "y.qob", "d"}).ExitCode, 0);
  // New content for d/secret, so the second add replaces an entry and repacks the rest of the
  // solid archive.
  chmod(dir.Write("d/secret", "a new secret").c_str(), 0600);
  ASSERT_EQ(RunQob(dir, {"a", "-s", "y.qob", "d/secret"}).ExitCode, 0);
  const QobRun test = RunQob(dir, {"t", "y.qob"});
  EXPECT_EQ(test.ExitCode, 0) << test.Err;
  // After the repack, 0664 must still show as -rw-rw-r--.
  EXPECT_TRUE(Contains(ListedLine(dir, "y.qob", "d/shared.txt"), "-rw-rw-r--"));
}

TEST(ConsoleSelection, AModeSurvivesAFileSplitAcrossVolumes) {
  TempDir dir;
  // Stored data that fills three volumes; the last part's header gives the mode.
  std::string data(300000, '\0');
  std::uint32_t state = 1;
  // The bytes come from a fixed-seed linear congruential step whose top 8 bits are kept, so every
  // run writes the same data.
  for (char& c : data) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  chmod(dir.Write("big.bin", data).c_str(), 0750);
  ASSERT_EQ(RunQob(dir, {"a", "-m0", "-v100k", "v.qob", "big.bin"}).ExitCode, 0);
  // A second volume file exists, so the file really was split.
  ASSERT_TRUE(fs::exists(dir / "v.q01"));
  ASSERT_EQ(RunQob(dir, {"x", "-y", "v.qob", "out/"}).ExitCode, 0);
  struct stat st {};
  ASSERT_EQ(stat((dir / "out/big.bin").c_str(), &st), 0);
  // Masking with 07777 keeps the permission and special bits and drops the file type.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// UnixModeText is called directly. setuid with owner execute shows "s". setgid without group
// execute shows "S". Sticky with others' execute shows "t". A FIFO starts with "p".
TEST(ConsoleSelection, UnixModesAreShownAsLsShowsThem) {
  struct Case {
    std::uint32_t Mode;
    const char* Shown;
  };
  for (const Case& c : {Case{S_IFREG | 0644, "-rw-r--r--"}, Case{S_IFDIR | 0755, "drwxr-xr-x"},
                        Case{S_IFLNK | 0777, "lrwxrwxrwx"}, Case{S_IFREG | S_ISUID | 0755, "-rwsr-xr-x"},
                        Case{S_IFREG | S_ISGID | 0640, "-rw-r-S---"},
                        Case{S_IFDIR | S_ISVTX | 0777, "drwxrwxrwt"}, Case{S_IFIFO | 0600, "prw-------"}}) {
    EXPECT_EQ(UnixModeText(c.Mode), c.Shown);
  }
}

TEST(ConsoleSelection, WithOlALinkIsStoredAsItself) {
  TempDir dir;
  dir.Write("target.txt", "the target's contents");
  fs::create_symlink("target.txt", dir / "link");
  fs::create_directory(dir / "folder");
  fs::create_directory_symlink("folder", dir / "folder_link");
  struct Case {
    std::vector<std::string> Switches;
    std::string Name, Mode, Size;
  };
  // The size column shows 21 only when the link is followed, and 21 is the length of the target's
  // text.
  const Case cases[] = {
      {{"-ol"}, "link", "lrwxrwxrwx", "10"},  // the size of "target.txt"
      {{"-ol"}, "folder_link", "lrwxrwxrwx", "6"},
      {{}, "link", "-rw-", "21"},  // without it, the file the link names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name + (c.Switches.empty() ? "" : " -ol"));
    // The archive is removed so each case writes a new one instead of updating the last.
    fs::remove(dir / "x.qob");
    std::vector<std::string> arguments = {"a"};
    arguments.insert(arguments.end(), c.Switches.begin(), c.Switches.end());
    arguments.insert(arguments.end(), {"x.qob", c.Name});
    const QobRun run = RunQob(dir, arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::string line = ListedLine(dir, "x.qob", c.Name);
    EXPECT_TRUE(Contains(line, "  " + c.Mode)) << line;
    // The size column is 15 wide.
    EXPECT_TRUE(line.starts_with(std::string(15 - c.Size.size(), ' ') + c.Size + " ")) << line;
    // Each archive must also pass the test command, links included.
    EXPECT_EQ(RunQob(dir, {"t", "x.qob"}).ExitCode, 0);
  }
}

}  // namespace
}  // namespace qob::test
