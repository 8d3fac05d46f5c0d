// Completing the requests from the settings and handing them to the command objects.

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_table.h"
#include "formats/shell/comment_text.h"
#include "tests/formats/shell/shell_fixture.h"

namespace qob::test {
namespace {

// Checks how ArchiveShell completes requests from the fixture's SettingsStore and hands them to
// the RecordingCommand of their format, whose kept requests the tests then inspect. Settings
// written before a call change what that call fills in, so the order of writes and calls matters.
// A format with no command object is refused with EXIT_USER_ERROR and a row on the recording
// interface, as are lock and protect for anything but QOB. EndsWith, true also for an empty end,
// lets the tests check only the file name at the end of a module path.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(ShellTest, VolumesGetARecoveryRecordAndIndependentSolidGroupsByDefault) {
  ArchiveShell shell(Host, RecordingSlots());
  struct Case {
    std::int64_t VolumeSize;
    std::uint32_t Solid;
    std::int32_t Recovery;
    std::uint32_t VolumeRecoverySetting, VolumeIndependentSetting;
    std::int32_t ExpectedRecovery;
    std::uint32_t ExpectedSolid;
  };
  // Recovery and SOLID_PER_VOLUME are added only when a volume size is set and the matching
  // setting is 1; a recovery size already requested is kept, and a non-solid request gains no
  // solid flags.
  const std::vector<Case> cases = {
      {100000, SOLID_ON, RECOVERY_NONE, 1, 1, RECOVERY_DEFAULT_SIZE, SOLID_ON | SOLID_PER_VOLUME},
      {100000, 0, RECOVERY_NONE, 1, 1, RECOVERY_DEFAULT_SIZE, 0},   // not solid stays not solid
      {100000, SOLID_ON, 4, 1, 1, 4, SOLID_ON | SOLID_PER_VOLUME},  // a size asked for stays
      {100000, SOLID_ON, RECOVERY_NONE, 0, 0, RECOVERY_NONE, SOLID_ON},
      {0, SOLID_ON, RECOVERY_NONE, 1, 1, RECOVERY_NONE, SOLID_ON},  // a single archive
  };
  for (const Case& c : cases) {
    // Shell and store are reused, so each case rewrites both settings and checks only the latest
    // request handed over.
    Settings.WriteNumber(SETTING_COMPRESSION_VOLUME_RECOVERY, c.VolumeRecoverySetting);
    Settings.WriteNumber(SETTING_COMPRESSION_VOLUME_INDEPENDENT, c.VolumeIndependentSetting);
    AddRequest request;
    request.Archive = Dir / "new.qob";
    request.VolumeSize = c.VolumeSize;
    request.SolidFlags = c.Solid;
    request.RecoveryRecord = c.Recovery;
    ASSERT_EQ(shell.AddFiles(request), EXIT_SUCCESS_CODE);
    ASSERT_FALSE(Qob->Adds.empty());
    EXPECT_EQ(Qob->Adds.back().RecoveryRecord, c.ExpectedRecovery);
    EXPECT_EQ(Qob->Adds.back().SolidFlags, c.ExpectedSolid);
  }
}

TEST_F(ShellTest, CommentFileTemporaryFolderAndModuleComeFromTheSettings) {
  ArchiveShell shell(Host, RecordingSlots());
  Settings.WriteText(SETTING_PATHS_COMMENT_NAME, "/home/u/comment.txt");
  Settings.WriteText(SETTING_PATHS_TEMP_FOLDER, "/fast/tmp");

  AddRequest add;
  add.Archive = Dir / "new.qob";
  add.Sfx = true;
  ASSERT_EQ(shell.AddFiles(add), EXIT_SUCCESS_CODE);
  ASSERT_EQ(Qob->Adds.size(), 1u);
  // The request named no comment file, so the setting's path is filled in.
  EXPECT_EQ(Qob->Adds[0].CommentFile, "/home/u/comment.txt");
  EXPECT_TRUE(EndsWith(Qob->Adds[0].SfxModule, "/basic.sfx")) << Qob->Adds[0].SfxModule;
  // By default the temporary folder serves only archives on removable disks.
  EXPECT_EQ(Qob->Adds[0].TempFolder, "");

  // With removable-only off, the temporary folder setting applies to this archive.
  Settings.WriteNumber(SETTING_PATHS_TEMP_REMOVABLE_ONLY, 0);
  EXPECT_EQ(shell.GetTempFolder(Dir / "new.qob"), "/fast/tmp");
  // Clearing Qob sends the request to the ZIP command object, with a comment file of its own that
  // the setting must not replace.
  add.Qob = false;
  add.CommentFile = "mine.txt";
  ASSERT_EQ(shell.AddFiles(add), EXIT_SUCCESS_CODE);
  ASSERT_EQ(Zip->Adds.size(), 1u);
  EXPECT_EQ(Zip->Adds[0].TempFolder, "/fast/tmp");
  EXPECT_EQ(Zip->Adds[0].CommentFile, "mine.txt");
  EXPECT_TRUE(EndsWith(Zip->Adds[0].SfxModule, "/zipgui.sfx")) << Zip->Adds[0].SfxModule;
  // A folder the command named is kept.
  add.TempFolder = "/named";
  ASSERT_EQ(shell.AddFiles(add), EXIT_SUCCESS_CODE);
  EXPECT_EQ(Zip->Adds.back().TempFolder, "/named");

  // An empty setting gives no temporary folder even with removable-only off.
  Settings.WriteText(SETTING_PATHS_TEMP_FOLDER, "");
  EXPECT_EQ(shell.GetTempFolder(Dir / "new.qob"), "");
}

TEST_F(ShellTest, RequestsGoToTheCommandObjectOfTheirFormat) {
  ArchiveShell shell(Host, RecordingSlots());
  ExtractRequest extract;
  extract.Archive = "a.zip";
  extract.Format = FMT_ZIP;
  ASSERT_EQ(shell.ExtractFiles(extract), EXIT_SUCCESS_CODE);
  EXPECT_EQ(Zip->Extracts.size(), 1u);
  EXPECT_TRUE(Qob->Extracts.empty());

  // A delete without a format goes by the archive opened last; "*" is its default module.
  shell.SetFormat(FMT_QOB);
  DeleteRequest remove;
  remove.Archive = "a.qob";
  remove.SfxModule = "*";
  ASSERT_EQ(shell.DeleteFiles(remove), EXIT_SUCCESS_CODE);
  ASSERT_EQ(Qob->Deletes.size(), 1u);
  EXPECT_EQ(Qob->Deletes[0].Format, FMT_QOB);
  EXPECT_TRUE(EndsWith(Qob->Deletes[0].SfxModule, "/basic.sfx"));

  SfxRequest sfx;
  sfx.Archive = "a.zip";
  sfx.Format = FMT_ZIP;
  // SFX conversion for ZIP resolves to the ZIP module, as adding did.
  ASSERT_EQ(shell.MakeSfx(sfx), EXIT_SUCCESS_CODE);
  ASSERT_EQ(Zip->Sfx.size(), 1u);
  EXPECT_TRUE(EndsWith(Zip->Sfx[0].SfxModule, "/zipgui.sfx"));

  // A type whose command object is not there refuses every command.
  extract.Format = FMT_ARJ;
  extract.Archive = "a.arj";
  // FMT_ARJ has no slot in RecordingSlots, so the request is refused and one row names its
  // archive.
  EXPECT_EQ(shell.ExtractFiles(extract), EXIT_USER_ERROR);
  ASSERT_EQ(Ui.Rows.size(), 1u);
  EXPECT_EQ(Ui.Rows[0].Archive, "a.arj");
  EXPECT_EQ(Ui.Rows[0].Text, LoadText(TXT_COMMAND_NOT_SUPPORTED));
}

TEST_F(ShellTest, LockAndProtectTakeOnlyQobArchivesAndTheirSettings) {
  // Built without slots; each refusal of ZIP adds one row with its own text.
  ArchiveShell shell(Host);
  MaintainRequest request;
  request.Archive = "a.zip";
  request.Format = FMT_ZIP;
  EXPECT_EQ(shell.LockArchive(request), EXIT_USER_ERROR);
  EXPECT_EQ(shell.ProtectArchive(request), EXIT_USER_ERROR);
  ASSERT_EQ(Ui.Rows.size(), 2u);
  EXPECT_EQ(Ui.Rows[0].Text, LoadText(TXT_LOCK_QOB_ONLY));
  EXPECT_EQ(Ui.Rows[0].Archive, "a.zip");
  EXPECT_EQ(Ui.Rows[1].Text, LoadText(TXT_PROTECT_QOB_ONLY));

  request.Format = FMT_QOB;
  request.SfxModule = "*";
  MaintainRequest lock = request;
  // With nothing in the settings, a lock gets no authenticity and no recovery record, while "*"
  // still becomes the QOB module path.
  shell.CompleteLockRequest(lock);
  EXPECT_EQ(lock.Authenticity, 0);
  EXPECT_EQ(lock.RecoveryRecord, RECOVERY_NONE);
  EXPECT_TRUE(EndsWith(lock.SfxModule, "/basic.sfx"));

  // Setting both to 1 gives authenticity version 1 and the default recovery size on the next
  // completion.
  Settings.WriteNumber(SETTING_COMPRESSION_AUTH_VER, 1);
  Settings.WriteNumber(SETTING_COMPRESSION_RECOVERY, 1);
  lock = request;
  shell.CompleteLockRequest(lock);
  EXPECT_EQ(lock.Authenticity, 1);
  EXPECT_EQ(lock.RecoveryRecord, RECOVERY_DEFAULT_SIZE);
  MaintainRequest protect = request;
  // An authenticity the request already carries is kept by the protect completion.
  protect.Authenticity = AUTHENTICITY_NEVER;
  shell.CompleteProtectRequest(protect);
  EXPECT_EQ(protect.Authenticity, AUTHENTICITY_NEVER);
}

TEST_F(ShellTest, CommentsReadForTheWindowHaveCrLfLineEnds) {
  // Lone line feeds become CR LF, existing CR LF pairs are not doubled, and empty text stays
  // empty.
  const std::vector<std::pair<std::string, std::string>> cases = {{"x\ny\r\nz", "x\r\ny\r\nz"},
                                                                  {"\n\n", "\r\n\r\n"},
                                                                  {"no line end", "no line end"},
                                                                  {"", ""},
                                                                  {"\r\n", "\r\n"}};
  for (const auto& [stored, shown] : cases) EXPECT_EQ(WithCrLfLineEnds(stored), shown);

  ArchiveShell shell(Host, RecordingSlots());
  Qob->Comment = "one\ntwo";
  shell.SetFormat(FMT_QOB);
  // ReadComment asks the command object of the current format and converts the line ends;
  // ArchiveComment returns the text as the command object gave it.
  EXPECT_EQ(shell.ReadComment(), "one\r\ntwo");
  EXPECT_EQ(shell.ArchiveComment("a.qob", FMT_QOB), "one\ntwo");
}

}  // namespace
}  // namespace qob::test
