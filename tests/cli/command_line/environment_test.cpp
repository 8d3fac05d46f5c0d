// The environment variable "qob" is parsed after the command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/command_line/test_helpers.h"

namespace qob {
namespace {

using test::Converted;
using test::ParseAndConvert;
using Words = std::vector<std::string>;

// The folder is not expected to exist, so nothing on disk can affect how the name is taken, and
// the .qob extension needs no completion.
const std::string kArchive = "/nonexistent-qob-test/arc.qob";

TEST(EnvironmentTest, ItsSwitchesOverrideTheLineAndAddToItsLists) {
  // The second argument is the environment value. Spaces and tabs split it into words, and double
  // quotes keep "-apmy folder" together as one word. Its -m5 and -o- replace the line's -m1 and
  // -o+, while its mask and file name are added after the line's own.
  const Converted converted = ParseAndConvert({"a", kArchive, "-m1", "-x*.tmp", "-o+", "a.txt"},
                                              "-m5 -x*.bak\t-o- \"-apmy folder\" b.txt");
  EXPECT_TRUE(converted.Parsed.Errors.empty());
  EXPECT_EQ(converted.Cmd.Method, 5);
  EXPECT_EQ(converted.Cmd.OverwriteMode, OVERWRITE_SKIP);
  EXPECT_EQ(converted.Cmd.ArchivePathPrefix, "my folder");
  EXPECT_EQ(converted.Parsed.Record.ExclusionMasks, (Words{"*.tmp", "*.bak"}));
  EXPECT_EQ(converted.Parsed.Record.FileArguments, (Words{"a.txt", "b.txt"}));
}

TEST(EnvironmentTest, EndOfSwitchesOnTheLineDoesNotTurnItsSwitchesIntoNames) {
  // "--" ends switches only on the line, so "-y" in the environment is still read as a switch, and
  // "-name.txt" on the line becomes a file name.
  const Converted converted = ParseAndConvert({"a", kArchive, "--", "-name.txt"}, "-y");
  EXPECT_TRUE(converted.Answers.AssumeYes);
  EXPECT_EQ(converted.Parsed.Record.FileArguments, Words{"-name.txt"});
}

TEST(EnvironmentTest, AValueOf1024CharactersOrMoreIsIgnored) {
  // "-m5" plus 1020 spaces is 1023 characters and is still read. One more space makes 1024, the
  // whole value is dropped, and the method stays at 3.
  const std::string padding(1024 - 4, ' ');
  EXPECT_EQ(ParseAndConvert({"a", kArchive}, "-m5" + padding).Cmd.Method, 5);
  EXPECT_EQ(ParseAndConvert({"a", kArchive}, "-m5" + padding + " ").Cmd.Method, 3);
}

TEST(EnvironmentTest, ItsErrorsAreReportedLikeTheLines) {
  // An unknown switch in the environment gives the same message and exit code as one typed on the
  // line.
  const Converted converted = ParseAndConvert({"a", kArchive}, "-b");
  EXPECT_EQ(test::Messages(converted.Parsed), Words{"Unknown option \"-b\""});
  EXPECT_EQ(converted.Parsed.ExitCode, EXIT_USER_ERROR);
}

}  // namespace
}  // namespace qob
