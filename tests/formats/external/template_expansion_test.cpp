// The template machinery: brace groups, placeholders and modifiers, names as whole
// arguments, the room rule splitting names over runs, and the list file.

#include "formats/external/template_expansion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "formats/external/ext_templates.h"
#include "formats/interfaces/requests.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

using Words = std::vector<std::string>;

// Every test's context: the given entries and password, a fixed archive path, and /tmp as the
// folder for list files.
ExpansionContext Context(std::vector<ListItem> entries, std::string password = {}) {
  ExpansionContext context;
  context.Entries = std::move(entries);
  context.Archive = "/arc/t.arj";
  context.Password = std::move(password);
  context.TempFolder = "/tmp";
  return context;
}

TEST(TemplateExpansion, OneRunOfEachPlaceholder) {
  // The entry that the folder cases below expand.
  const ListItem folder = ItemNamed("dir\\sub", 0x10);
  struct Case {
    const char* Template;
    std::vector<ListItem> Entries;
    std::string Password;
    Words Expected;
  };
  const Case cases[] = {
      // A brace group with nothing to expand goes, braces and all.
      {"arj t -y {-g%%P} %%a", {}, "", {"arj", "t", "-y", "/arc/t.arj"}},
      {"arj t -y {-g%%P} %%a", {}, "pass word", {"arj", "t", "-y", "-gpass word", "/arc/t.arj"}},
      {"x {-F %%fS} %%a", {}, "", {"x", "/arc/t.arj"}},
      // Without entries a word of names is left out: the tool takes everything.
      {"lha t %%a %%FS", {}, "", {"lha", "t", "/arc/t.arj"}},
      {"lha t %%a %%FS",
       {ItemNamed("a\\b.txt"), ItemNamed("c d.txt")},
       "",
       {"lha", "t", "/arc/t.arj", "a/b.txt", "c d.txt"}},
      {"t %%F", {ItemNamed("a\\b.txt")}, "", {"t", "a\\b.txt"}},
      {"t %%FW %%a", {ItemNamed("a\\b.txt")}, "", {"t", "b.txt", "/arc/t.arj"}},
      {"t %%FP", {ItemNamed("a\\b.txt"), ItemNamed("top")}, "", {"t", "a", " "}},
      {"t %%aW %%AP", {}, "", {"t", "t.arj", "/arc"}},
      // Folders: the name, the masked form (M), both (N and M), the mask "*".
      {"t %%F", {folder}, "", {"t", "dir\\sub"}},
      {"t %%FM", {folder}, "", {"t", "dir\\sub\\*.*"}},
      {"t %%FMS*", {folder}, "", {"t", "dir/sub/*"}},
      {"t %%FNM", {folder}, "", {"t", "dir\\sub", "dir\\sub\\*.*"}},
      {"c -z%%f %%W %%D", {ItemNamed("/c/comment.txt")}, "", {"c", "-z/c/comment.txt", "/tmp"}},
      // Names never split or expand, whatever they hold.
      {"t %%F500",
       {ItemNamed("$(touch x)"), ItemNamed("; rm -rf y"), ItemNamed("*"), ItemNamed("$HOME")},
       "",
       {"t", "$(touch x)", "; rm -rf y", "*", "$HOME"}},
  };
  // Each case starts from a fresh context and must place all its entries in one run, so
  // MoreToPlace is false afterwards.
  for (const Case& c : cases) {
    ExpansionContext context = Context(c.Entries, c.Password);
    const ExpandedRun run = ExpandRun(c.Template, context);
    EXPECT_EQ(run.Arguments, c.Expected) << c.Template;
    EXPECT_FALSE(context.MoreToPlace()) << c.Template;
  }
}

// %%E3 leaves no word in the command line and only stores its number in SuccessMax.
TEST(TemplateExpansion, SuccessCodeComesFromE) {
  ExpansionContext context = Context({});
  const ExpandedRun run = ExpandRun("t %%E3 %%a", context);
  EXPECT_EQ(run.Arguments, (Words{"t", "/arc/t.arj"}));
  EXPECT_EQ(context.SuccessMax, 3u);
}

// Every entry placed once, in order, over as many runs as the room needs; each run's
// command line within the room unless a single name is longer.
TEST(TemplateExpansion, NamesBeyondTheRoomGoToFurtherRuns) {
  // Two hundred names of 16 to 18 characters, about 3500 bytes, cannot fit in one 512-byte room.
  // The last name, 300 characters long, checks that a long name is still placed.
  std::vector<ListItem> entries;
  for (int i = 0; i < 200; ++i) entries.push_back(ItemNamed("folder\\file" + std::to_string(i) + ".txt"));
  entries.push_back(ItemNamed(std::string(300, 'L')));
  ExpansionContext context = Context(entries);
  Words placed;
  int runs = 0;
  do {
    const ExpandedRun run = ExpandRun("tool x %%a %%F512S", context);
    ASSERT_GE(run.Arguments.size(), 4u);
    // Arguments are joined by single spaces, so a run of n words has n-1 of them; for example, 5
    // words add 4 to the summed lengths.
    std::size_t line = run.Arguments.size() - 1;  // the spaces
    for (const std::string& word : run.Arguments) line += word.size();
    // Runs with a single name are not checked, since one name alone may exceed the room.
    if (run.Arguments.size() > 4) {
      EXPECT_LT(line, 512u);
    }
    // The first three words are the tool, its command and the archive; the rest are names.
    placed.insert(placed.end(), run.Arguments.begin() + 3, run.Arguments.end());
    // Bounds the loop in case MoreToPlace never turns false.
    ASSERT_LT(++runs, 1000);
  } while (context.MoreToPlace());
  EXPECT_GT(runs, 2);
  ASSERT_EQ(placed.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string name = entries[i].Name;
    // S in the template turns backslashes into slashes, so the expected names are converted the
    // same way.
    std::replace(name.begin(), name.end(), '\\', '/');
    EXPECT_EQ(placed[i], name);
  }
}

// The CAB test command places one name after "-F" in each run, so three entries take three runs.
TEST(TemplateExpansion, OneNameARunWithSmallF) {
  ExpansionContext context = Context({ItemNamed("a"), ItemNamed("b"), ItemNamed("c")});
  Words placed;
  do {
    const ExpandedRun run = ExpandRun(TemplatesFor(FMT_CAB)->Commands[EXT_TEST], context);
    ASSERT_EQ(run.Arguments.size(), 6u);
    EXPECT_EQ(run.Arguments[3], "-F");
    placed.push_back(run.Arguments[4]);
  } while (context.MoreToPlace());
  EXPECT_EQ(placed, (Words{"a", "b", "c"}));
}

TEST(TemplateExpansion, ListFileHoldsEveryNameAndIsNamedInTheCommand) {
  TempDir dir;
  ExpansionContext context = Context({ItemNamed("a\\b.txt"), ItemNamed("dir", 0x10), ItemNamed("$(x) y")});
  context.TempFolder = dir.Path().string();
  const ExpandedRun run = ExpandRun("arj t %%a {!%%LSM*}", context);
  ASSERT_FALSE(run.ListFileFailed);
  ASSERT_EQ(run.Arguments.size(), 4u);
  EXPECT_EQ(run.Arguments[3], "!" + run.ListFile);
  // The list file is created inside TempFolder under a name starting with QobLst.
  EXPECT_EQ(run.ListFile.rfind(dir / "QobLst", 0), 0u);
  EXPECT_EQ(TempDir::Read(run.ListFile), "a/b.txt\ndir\ndir/*\n$(x) y\n");
  ::unlink(run.ListFile.c_str());
  // A list file takes every entry in a single run.
  EXPECT_FALSE(context.MoreToPlace());
}

// Q quotes only the name holding a space, while q quotes every name. W keeps the part after the
// last backslash, and M adds a "\\*.*" mask line after each folder.
TEST(TemplateExpansion, ListFileModifiers) {
  const std::vector<ListItem> entries = {ItemNamed("a b\\c.txt"), ItemNamed("d", 0x10)};
  EXPECT_EQ(ListFileText(entries, "Q"), "\"a b\\c.txt\"\nd\n");
  EXPECT_EQ(ListFileText(entries, "qS"), "\"a b/c.txt\"\n\"d\"\n");
  EXPECT_EQ(ListFileText(entries, "WM"), "c.txt\nd\nd\\*.*\n");
}

// When the list file cannot be created, ListFileFailed holds the path that was tried, inside the
// given folder.
TEST(TemplateExpansion, ListFileThatCannotBeMadeStopsTheRun) {
  ExpansionContext context = Context({ItemNamed("a")});
  context.TempFolder = "/nonexistent/folder";
  const ExpandedRun run = ExpandRun("arj t %%a !%%L", context);
  ASSERT_TRUE(run.ListFileFailed);
  EXPECT_EQ(run.ListFileFailed->rfind("/nonexistent/folder/QobLst", 0), 0u);
}

}  // namespace
}  // namespace qob::test
