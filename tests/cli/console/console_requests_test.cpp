// The console hands the shell requests, and the QOB adapter turns them back into command
// data: for every switch, what reaches the operation must be what the command line's
// own conversion makes of it.

#include "cli/console_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line/command_data_from_record.h"
#include "cli/command_line/command_line_parser.h"
#include "formats/qob/qob_switches.h"

namespace qob::test {
namespace {

// Parses one command line with no second source and fails the current test if the parser reports
// any error, naming the command word; the record is returned either way, so words must not be
// empty.
CommandLineRecord Parse(const std::vector<std::string>& words) {
  ParsedCommandLine parsed = ParseCommandLine(words, std::nullopt);
  EXPECT_TRUE(parsed.Errors.empty()) << words[0];
  return parsed.Record;
}

// Compares the adapted command data with the command line's own conversion field by field; masks
// are compared through All(). ArchiveName, ExclusionMasks and DestinationFolder are left out, so
// callers check those themselves.
void ExpectSameOptions(const CommandData& expected, const CommandData& actual) {
  EXPECT_EQ(actual.Command, expected.Command);
  EXPECT_EQ(actual.FileMasks.All(), expected.FileMasks.All());
  EXPECT_EQ(actual.Dictionary, expected.Dictionary);
  EXPECT_EQ(actual.TempFolder, expected.TempFolder);
  EXPECT_EQ(actual.SfxModule, expected.SfxModule);
  EXPECT_EQ(actual.CommentFile, expected.CommentFile);
  EXPECT_EQ(actual.ArchivePathPrefix, expected.ArchivePathPrefix);
  EXPECT_EQ(actual.Password, expected.Password);
  EXPECT_EQ(actual.OverwriteMode, expected.OverwriteMode);
  EXPECT_EQ(actual.Method, expected.Method);
  EXPECT_EQ(actual.RecoverySectors, expected.RecoverySectors);
  EXPECT_EQ(actual.SolidFlags, expected.SolidFlags);
  EXPECT_EQ(actual.SolidGroupSize, expected.SolidGroupSize);
  EXPECT_EQ(actual.ResetArchiveAttribute, expected.ResetArchiveAttribute);
  EXPECT_EQ(actual.ArchiveAttrOnly, expected.ArchiveAttrOnly);
  EXPECT_EQ(actual.StoreLinks, expected.StoreLinks);
  EXPECT_EQ(actual.AddAuthenticity, expected.AddAuthenticity);
  EXPECT_EQ(actual.Multimedia, expected.Multimedia);
  EXPECT_EQ(actual.Threads, expected.Threads);
  EXPECT_EQ(actual.FreshenOnly, expected.FreshenOnly);
  EXPECT_EQ(actual.UpdateOnly, expected.UpdateOnly);
  EXPECT_EQ(actual.PathMode, expected.PathMode);
  EXPECT_EQ(actual.SfxWanted, expected.SfxWanted);
  EXPECT_EQ(actual.RecurseMode, expected.RecurseMode);
  EXPECT_EQ(actual.VolumesOn, expected.VolumesOn);
  EXPECT_EQ(actual.VolumeSize, expected.VolumeSize);
  EXPECT_EQ(actual.VolumeSizeAuto, expected.VolumeSizeAuto);
  EXPECT_EQ(actual.SkipAuthenticityTest, expected.SkipAuthenticityTest);
  EXPECT_EQ(actual.NoSolidSort, expected.NoSolidSort);
  EXPECT_EQ(actual.ArchiveTime, expected.ArchiveTime);
  EXPECT_EQ(actual.NameCase, expected.NameCase);
  EXPECT_EQ(actual.KeepBrokenFiles, expected.KeepBrokenFiles);
  EXPECT_EQ(actual.EraseVolumeDisk, expected.EraseVolumeDisk);
  EXPECT_EQ(actual.OpenShared, expected.OpenShared);
  EXPECT_EQ(actual.Synchronize, expected.Synchronize);
  EXPECT_EQ(actual.NameByDate, expected.NameByDate);
  EXPECT_EQ(actual.DatePattern, expected.DatePattern);
}

// For each add-type line (a, m, u, f), the request built from the parsed record must yield the
// same command data as converting the record directly.
TEST(ConsoleRequestsTest, AddSwitchesReachTheOperationUnchanged) {
  // The lines mix switches with and without arguments, their negated forms and the bare archive
  // name "arc" without an extension, so most converted fields differ from their defaults in at
  // least one case.
  const std::vector<std::vector<std::string>> lines = {
      {"a", "arc.qob", "docs", "*.txt"},
      {"a", "-mt1", "arc.qob", "docs"},
      {"m", "-r0", "-m5", "-mt5", "-mdd", "-s10", "-se", "-v1440f", "-rr2", "-av", "-mmf", "-ep1", "arc.qob",
       "x"},
      {"u", "-r", "-ptop", "-apin/side", "-znote.txt", "-w/tmp/", "-tl", "-tk", "-cu", "-xa.o", "-x*.log",
       "arc", "f"},
      {"f", "-s-", "-v", "-av-", "-mm-", "-rr-", "-ds", "-dh", "-ao", "-ac", "-vd", "-as", "-agyyyymmdd",
       "arc.qob"},
      {"a", "-df", "-sfx", "-cl", "-m0", "-md1024", "-v100k", "-ol", "arc.qob", "g"},
  };
  for (const auto& words : lines) {
    // words[1] is the first switch, or the archive name for a line without switches, so a failure
    // names its case.
    SCOPED_TRACE(words[1]);
    const CommandLineRecord record = Parse(words);
    CommandData direct;
    WindowAnswers answers;
    // The direct conversion is the reference that the adapted data is measured against.
    FillCommandData(record, direct, answers);

    CommandData adapted;
    // The request is made from both the record and its conversion, then written into fresh command
    // data, so no value can leak from the direct result.
    SetAddSwitches(MakeAddRequest(record, direct), adapted);
    ExpectSameOptions(direct, adapted);
    // The archive name is not part of ExpectSameOptions, so it is checked against the record here.
    EXPECT_EQ(adapted.ArchiveName, record.ArchiveName);
    // The exclusions stay with the record in the line's conversion; the request carries them.
    EXPECT_EQ(adapted.ExclusionMasks.All(), record.ExclusionMasks);
  }
}

// For the extract-type commands (x, e, t), only the fields an extraction uses are compared, plus
// the destination folder, which depends on the command kind.
TEST(ConsoleRequestsTest, ExtractSwitchesReachTheOperationUnchanged) {
  const std::vector<std::vector<std::string>> lines = {
      {"x", "arc.qob"},
      {"e", "-o+", "-kb", "-ac", "-cu", "-pwhat", "-apa/b", "-u", "-xdocs/*.tmp", "arc.qob", "docs/*",
       "out/"},
      {"t", "-o-", "-f", "-cl", "-av-", "arc.qob", "one.txt"},
  };
  for (const auto& words : lines) {
    SCOPED_TRACE(words[1]);
    const CommandLineRecord record = Parse(words);
    CommandData direct;
    WindowAnswers answers;
    FillCommandData(record, direct, answers);
    // The kind is looked up from the command word so that the request and the destination check
    // below know whether this is a test.
    const CommandKind kind = IdentifyCommand(record.Command)->Kind;

    ExtractRequest request = MakeExtractRequest(record, direct, kind);
    // The test puts the archive name on the request itself before adapting it; ArchiveName is not
    // compared afterwards.
    request.Archive = record.ArchiveName;
    CommandData adapted;
    SetExtractSwitches(request, adapted);
    EXPECT_EQ(adapted.Command, direct.Command);
    EXPECT_EQ(adapted.FileMasks.All(), direct.FileMasks.All());
    EXPECT_EQ(adapted.ExclusionMasks.All(), record.ExclusionMasks);
    EXPECT_EQ(adapted.Password, direct.Password);
    EXPECT_EQ(adapted.ArchivePathPrefix, direct.ArchivePathPrefix);
    EXPECT_EQ(adapted.OverwriteMode, direct.OverwriteMode);
    EXPECT_EQ(adapted.UpdateOnly, direct.UpdateOnly);
    EXPECT_EQ(adapted.FreshenOnly, direct.FreshenOnly);
    EXPECT_EQ(adapted.ResetArchiveAttribute, direct.ResetArchiveAttribute);
    EXPECT_EQ(adapted.KeepBrokenFiles, direct.KeepBrokenFiles);
    EXPECT_EQ(adapted.NameCase, direct.NameCase);
    EXPECT_EQ(adapted.SkipAuthenticityTest, direct.SkipAuthenticityTest);
    // A test run expects an empty destination; for e and x the record's folder must come through,
    // for example "out/" in the second line.
    EXPECT_EQ(adapted.DestinationFolder, kind == CommandKind::Test ? "" : record.DestinationFolder);
  }
}

}  // namespace
}  // namespace qob::test
