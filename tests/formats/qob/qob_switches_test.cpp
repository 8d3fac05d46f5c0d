// How the requests become the command data of the QOB operations.

#include "formats/qob/qob_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file/file_attributes.h"

namespace qob::test {
namespace {

// Returns the masks in the order the switches added them.
std::vector<std::string> Masks(const CommandData& command) {
  return command.FileMasks.All();
}

TEST(QobSwitchesTest, ExtractRequest) {
  ExtractRequest request;
  request.Archive = "/a/arc.qob";
  request.Items = {ItemNamed("docs", FILE_ATTR_FOLDER), ItemNamed("x.txt")};
  request.Password = "secret";
  request.BaseFolder = "docs";
  request.DestinationFolder = "/out";
  request.WithPaths = true;
  request.Update = true;
  request.KeepBroken = true;
  // With both cases asked for, upper case wins.
  request.LowerCase = true;
  request.UpperCase = true;
  // AUTHENTICITY_NEVER turns into SkipAuthenticityTest = 1. BaseFolder becomes ArchivePathPrefix.
  request.Authenticity = AUTHENTICITY_NEVER;
  request.ExclusionMasks = {"*.log"};
  CommandData command;
  SetExtractSwitches(request, command);

  EXPECT_EQ(command.Command, CommandKind::ExtractWithPaths);
  EXPECT_EQ(command.ArchiveName, "/a/arc.qob");
  // The archive is both the current name and the only entry in ArchiveNames.
  EXPECT_EQ(command.ArchiveNames.All(), std::vector<std::string>{"/a/arc.qob"});
  // A folder item stands for everything below it as well.
  EXPECT_EQ(Masks(command), (std::vector<std::string>{"docs", "docs\\*.*", "x.txt"}));
  EXPECT_EQ(command.ExclusionMasks.All(), std::vector<std::string>{"*.log"});
  EXPECT_EQ(command.Password, "secret");
  EXPECT_EQ(command.ArchivePathPrefix, "docs");
  EXPECT_EQ(command.DestinationFolder, "/out");
  EXPECT_EQ(command.UpdateOnly, 1);
  EXPECT_EQ(command.FreshenOnly, 0);
  EXPECT_EQ(command.KeepBrokenFiles, 1);
  EXPECT_EQ(command.NameCase, NAMECASE_UPPER);
  EXPECT_EQ(command.SkipAuthenticityTest, 1);
  // Neither OverwriteAll nor SkipExisting is set, so the mode is to ask.
  EXPECT_EQ(command.OverwriteMode, OVERWRITE_ASK);
}

TEST(QobSwitchesTest, ExtractCommandKindAndOverwriteChoice) {
  struct Case {
    bool Test, WithPaths, OverwriteAll, SkipExisting;
    CommandKind Kind;
    std::int32_t Mode;
  };
  // Test decides the kind even with WithPaths set; otherwise WithPaths picks between the two
  // extract kinds.
  const std::vector<Case> cases = {
      {true, true, false, false, CommandKind::Test, OVERWRITE_ASK},
      {false, true, true, false, CommandKind::ExtractWithPaths, OVERWRITE_ALL},
      {false, false, false, true, CommandKind::Extract, OVERWRITE_SKIP},
      // Asked for both, the files on disk are kept.
      {false, false, true, true, CommandKind::Extract, OVERWRITE_SKIP},
  };
  for (const Case& c : cases) {
    ExtractRequest request;
    request.Test = c.Test;
    request.WithPaths = c.WithPaths;
    request.OverwriteAll = c.OverwriteAll;
    request.SkipExisting = c.SkipExisting;
    CommandData command;
    SetExtractSwitches(request, command);
    EXPECT_EQ(command.Command, c.Kind);
    EXPECT_EQ(command.OverwriteMode, c.Mode);
  }
}

TEST(QobSwitchesTest, AddRequest) {
  AddRequest request;
  request.Archive = "new.qob";
  request.Items = {ItemNamed("docs", FILE_ATTR_FOLDER), ItemNamed("*.txt")};
  request.Move = true;
  request.Recurse = RECURSE_WILDCARDS;
  request.TempFolder = "/var/tmp";
  request.CommentFile = "note.txt";
  request.Sfx = true;
  request.SolidFlags = SOLID_ON | SOLID_EVERY_N;
  request.SolidGroupSize = 10;
  request.Authenticity = 1;
  request.RecoveryRecord = RECOVERY_DEFAULT_SIZE;
  request.Method = 5;
  request.PathMode = PATHS_NONE;
  request.PathInsideArchive = "in\\here";
  request.KeepArchiveTime = true;
  request.LatestTime = true;
  request.LowerCase = true;
  request.NameByDate = true;
  request.DateFormat = "yyyymmdd";
  request.ExclusionMasks = {"*.o"};
  CommandData command;
  SetAddSwitches(request, command);

  // Move selects the Move command instead of Add.
  EXPECT_EQ(command.Command, CommandKind::Move);
  // Adding takes the folder itself; the scan walks it.
  EXPECT_EQ(Masks(command), (std::vector<std::string>{"docs", "*.txt"}));
  EXPECT_EQ(command.ExclusionMasks.All(), std::vector<std::string>{"*.o"});
  EXPECT_EQ(command.RecurseMode, RECURSE_WILDCARDS);
  // A trailing slash is added to the temp folder.
  EXPECT_EQ(command.TempFolder, "/var/tmp/");
  // The comment file is stored with the switch letter "z" in front.
  EXPECT_EQ(command.CommentFile, "znote.txt");
  EXPECT_EQ(command.SfxWanted, 1);
  EXPECT_EQ(command.SolidFlags, SOLID_ON | SOLID_EVERY_N);
  EXPECT_EQ(command.SolidGroupSize, 10);
  EXPECT_EQ(command.AddAuthenticity, 1);
  // Asking for authenticity also leaves the authenticity test on.
  EXPECT_EQ(command.SkipAuthenticityTest, 0);
  EXPECT_EQ(command.RecoverySectors, RECOVERY_DEFAULT_SIZE);
  EXPECT_EQ(command.Method, 5);
  EXPECT_EQ(command.PathMode, PATHS_NONE);
  EXPECT_EQ(command.ArchivePathPrefix, "in\\here");
  // With both KeepArchiveTime and LatestTime set, the latest time wins.
  EXPECT_EQ(command.ArchiveTime, ARCTIME_LATEST);
  EXPECT_EQ(command.NameCase, NAMECASE_LOWER);
  EXPECT_EQ(command.NameByDate, 1);
  EXPECT_EQ(command.DatePattern, "yyyymmdd");
}

TEST(QobSwitchesTest, AddVolumeSizesAndDictionaries) {
  struct Case {
    std::int64_t VolumeSize;
    std::int32_t VolumesOn, Auto;
    std::int64_t Size;
  };
  // Sizes below 1000 turn volumes off with a size of 0. VOLUME_SIZE_AUTO turns them on with the
  // auto flag and a size of 0.
  const std::vector<Case> volumes = {{0, 0, 0, 0},
                                     {999, 0, 0, 0},
                                     {1000, 1, 0, 1000},
                                     {VOLUME_SIZE_AUTO, 1, 1, 0},
                                     {1457664, 1, 0, 1457664}};
  for (const Case& c : volumes) {
    SCOPED_TRACE(c.VolumeSize);
    AddRequest request;
    request.VolumeSize = c.VolumeSize;
    CommandData command;
    SetAddSwitches(request, command);
    EXPECT_EQ(command.VolumesOn, c.VolumesOn);
    EXPECT_EQ(command.VolumeSizeAuto, c.Auto);
    EXPECT_EQ(command.VolumeSize, c.Size);
  }
  // The listed sizes 65536, 262144 and 1048576 are kept. 0, 100000 and 2097152 become 1048576.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> dictionaries = {
      {0, 1048576},       {65536, 65536},    {262144, 262144},
      {1048576, 1048576}, {100000, 1048576}, {2097152, 1048576}};
  for (const auto& [asked, used] : dictionaries) {
    AddRequest request;
    request.Dictionary = asked;
    CommandData command;
    SetAddSwitches(request, command);
    EXPECT_EQ(command.Dictionary, used) << asked;
  }
}

TEST(QobSwitchesTest, MaintenanceRequests) {
  MaintainRequest maintain;
  maintain.Archive = "a.qob";
  maintain.TempFolder = "/t/";
  maintain.SfxModule = "/p/basic.sfx";
  maintain.Authenticity = AUTHENTICITY_NEVER;
  maintain.KeepArchiveTime = true;

  CommandData lock;
  SetLockSwitches(maintain, lock);
  // Locking sets no command kind.
  EXPECT_FALSE(lock.Command.has_value());
  EXPECT_EQ(lock.ArchiveName, "a.qob");
  // A temp folder that already ends in a slash is left as is, with no second slash added.
  EXPECT_EQ(lock.TempFolder, "/t/");
  EXPECT_EQ(lock.CommentFile, "");
  // A non-empty SfxModule alone sets SfxWanted.
  EXPECT_EQ(lock.SfxWanted, 1);
  EXPECT_EQ(lock.SfxModule, "/p/basic.sfx");
  EXPECT_EQ(lock.SkipAuthenticityTest, 1);
  // Locking adds no recovery record, even though protecting does.
  EXPECT_EQ(lock.RecoverySectors, RECOVERY_NONE);
  EXPECT_EQ(lock.ArchiveTime, ARCTIME_KEEP);

  // Protecting always adds a record: no size means the default size.
  CommandData protect;
  SetProtectSwitches(maintain, protect);
  EXPECT_EQ(protect.RecoverySectors, RECOVERY_DEFAULT_SIZE);
  // An explicit size of 3 sectors passes through unchanged.
  maintain.RecoveryRecord = 3;
  CommandData protectSized;
  SetProtectSwitches(maintain, protectSized);
  EXPECT_EQ(protectSized.RecoverySectors, 3);

  // The comment switch is always set; without a file it is the bare letter.
  CommandData comment;
  SetCommentSwitches(maintain, comment);
  EXPECT_EQ(comment.CommentFile, "z");
  maintain.CommentFile = "c.txt";
  CommandData commentFromFile;
  SetCommentSwitches(maintain, commentFromFile);
  EXPECT_EQ(commentFromFile.CommentFile, "zc.txt");

  DeleteRequest remove;
  remove.Archive = "a.qob";
  // Deleting expands a folder item just as extraction does: the folder and everything below it.
  remove.Items = {ItemNamed("old", FILE_ATTR_FOLDER)};
  // A Dictionary of 0 becomes 1048576, the same as in SetAddSwitches.
  remove.Dictionary = 0;
  CommandData deletion;
  SetDeleteSwitches(remove, deletion);
  EXPECT_EQ(deletion.Command, CommandKind::Delete);
  EXPECT_EQ(Masks(deletion), (std::vector<std::string>{"old", "old\\*.*"}));
  EXPECT_EQ(deletion.Dictionary, 1048576u);
  // A delete request has no SfxModule here, so SfxWanted stays 0.
  EXPECT_EQ(deletion.SfxWanted, 0);
}

}  // namespace
}  // namespace qob::test
