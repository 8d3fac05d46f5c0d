// Deleting entries: what stays is kept exactly (non-solid) or repacked intact (solid),
// nothing selected changes nothing, everything selected removes the archive, and the
// archives that may not be changed are refused.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "archive/format/qob_format.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/maintain/maintain.h"
#include "tests/operations/maintain/maintain_fixture.h"

namespace qob::test {
namespace {

// A is 20005 bytes, B is 17 bytes and C is 9000 bytes; A and C pack well.
const std::string A = std::string(20000, 'a') + "alpha", B = "bravo bravo bravo", C = std::string(9000, 'c');

class DeleteTest : public MaintainTest {
 protected:
  std::string Arc() const { return Dir / "arc.qob"; }
  // b.txt is compressed only when the archive is solid; in the non-solid build it is stored.
  void Build(bool solid) {
    BuildArchive(Arc(),
                 {{.Name = "a.txt", .Data = A, .Compressed = true},
                  {.Name = "b.txt", .Data = B, .Compressed = !solid ? false : true},
                  {.Name = "c.txt", .Data = C, .Compressed = true}},
                 {.Solid = solid});
  }
  // Runs the delete command on arc.qob with each mask added as given.
  int Delete(const std::vector<std::string>& masks) {
    return RunOn(DeleteEntries, Arc(), [&](CommandData& cmd) {
      cmd.Command = CommandKind::Delete;
      for (const std::string& mask : masks) cmd.FileMasks.Add(mask);
    });
  }
};

TEST_F(DeleteTest, NonSolidArchiveKeepsTheOtherEntriesByteForByte) {
  Build(false);
  const ArchiveView before = ViewArchive(Arc());
  // Deleting a stored middle entry of a non-solid archive should copy the others, not repack them.
  ASSERT_EQ(Delete({"b.txt"}), EXIT_SUCCESS_CODE);
  const ArchiveView after = ViewArchive(Arc());
  EXPECT_EQ(after.EntryNames, (std::vector<std::string>{"a.txt", "c.txt"}));
  // RawEntries holds each entry's bytes as stored, so equality means a.txt and c.txt were copied
  // unchanged.
  EXPECT_EQ(after.RawEntries.at("a.txt"), before.RawEntries.at("a.txt"));
  EXPECT_EQ(after.RawEntries.at("c.txt"), before.RawEntries.at("c.txt"));
  EXPECT_TRUE(Said(Text(TXT_STATUS_DELETING, {"b.txt"})));
  EXPECT_TRUE(Said(Text(TXT_STATUS_COPYING, {"a.txt"})));
  const ExtractionRun out = ExtractAll(Arc());
  EXPECT_EQ(out.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_EQ(out.Files, (std::map<std::string, std::string>{{"a.txt", A}, {"c.txt", C}}));
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

// Every entry of a solid stream depends on the first: without repacking, the entries
// left would no longer decode.
TEST_F(DeleteTest, DeletingTheFirstEntryOfASolidArchiveRepacksTheOthers) {
  Build(true);
  ASSERT_EQ(Delete({"a.txt"}), EXIT_SUCCESS_CODE);
  // Both remaining entries are reported as repacked, since each decoded only with a.txt in front
  // of it.
  EXPECT_TRUE(Said(Text(TXT_STATUS_REPACKING, {"b.txt"})));
  EXPECT_TRUE(Said(Text(TXT_STATUS_REPACKING, {"c.txt"})));
  const ArchiveView after = ViewArchive(Arc());
  EXPECT_TRUE(after.MainFlags & MHD_SOLID);
  ASSERT_EQ(after.EntryNames, (std::vector<std::string>{"b.txt", "c.txt"}));
  // The stream now starts with b.txt; c.txt continues it.
  EXPECT_FALSE(after.EntryFlags[0] & LHD_SOLID);
  EXPECT_TRUE(after.EntryFlags[1] & LHD_SOLID);
  EXPECT_EQ(ExtractAll(Arc(), true).ExitCode, EXIT_SUCCESS_CODE);
  const ExtractionRun out = ExtractAll(Arc());
  EXPECT_EQ(out.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_EQ(out.Files, (std::map<std::string, std::string>{{"b.txt", B}, {"c.txt", C}}));
}

// The solid stream of a self-extracting archive starts behind the module.
TEST_F(DeleteTest, ASelfExtractingArchiveKeepsItsModule) {
  Build(true);
  // The module is 1500 'm' bytes written to basic.sfx; BuildSfxArchive puts it in front of the
  // archive and produces arc.run.
  const std::string module = ModuleBytes(1500, 'm');
  const std::string exe = Dir / "arc.run";
  ASSERT_EQ(RunOn(BuildSfxArchive, Arc(),
                  [&](CommandData& cmd) { cmd.SfxModule = Dir.Write("basic.sfx", module); }),
            EXIT_SUCCESS_CODE);
  // Deleting b.txt from the solid self-extracting archive rewrites what follows it; the module
  // must still sit at the front with the same size.
  ASSERT_EQ(RunOn(DeleteEntries, exe, [](CommandData& cmd) { cmd.FileMasks.Add("b.txt"); }),
            EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(exe).substr(0, module.size()), module);
  EXPECT_EQ(ViewArchive(exe).SfxSize, module.size());
  const ExtractionRun out = ExtractAll(exe);
  EXPECT_EQ(out.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_EQ(out.Files, (std::map<std::string, std::string>{{"a.txt", A}, {"c.txt", C}}));
}

// A repack that finds a broken entry must not put a damaged archive in the old one's
// place.
TEST_F(DeleteTest, ABrokenEntryStopsTheRepackAndLeavesTheArchiveAsItWas) {
  // b.txt carries a wrong CRC. Deleting a.txt forces b.txt and c.txt to be repacked, and decoding
  // b.txt fails along the way.
  BuildArchive(Arc(),
               {{.Name = "a.txt", .Data = A, .Compressed = true},
                {.Name = "b.txt", .Data = B, .Compressed = true, .WrongCrc = true},
                {.Name = "c.txt", .Data = C, .Compressed = true}},
               {.Solid = true});
  const std::string before = TempDir::Read(Arc());
  EXPECT_EQ(Delete({"a.txt"}), EXIT_CRC);
  EXPECT_TRUE(Ui.Reported(Text(TXT_CRC_FAILED, {"b.txt"})));
  // On the failure, the archive keeps its exact bytes and no temporary file is left beside it.
  EXPECT_EQ(TempDir::Read(Arc()), before);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

TEST_F(DeleteTest, NothingSelectedLeavesTheArchiveUntouched) {
  Build(false);
  const std::string before = TempDir::Read(Arc());
  // A mask that matches nothing only warns and writes nothing.
  EXPECT_EQ(Delete({"missing.txt"}), EXIT_WARNING);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_NO_FILES_TO_DELETE)));
  EXPECT_EQ(TempDir::Read(Arc()), before);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

TEST_F(DeleteTest, DeletingEveryEntryDeletesTheArchive) {
  Build(true);
  // The mask matches all three entries, so no archive is left rather than an empty one.
  EXPECT_EQ(Delete({"*.txt"}), EXIT_SUCCESS_CODE);
  EXPECT_FALSE(std::filesystem::exists(Arc()));
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

// The old archive's recovery record and authenticity block describe bytes that a rewrite
// changes; a subblock goes with the entry it follows.
TEST_F(DeleteTest, BlocksThatDescribeTheOldArchiveOrADeletedEntryAreDropped) {
  Build(false);
  std::string bytes = TempDir::Read(Arc());
  const ArchiveView before = ViewArchive(Arc());
  // A subblock behind b.txt, and a recovery record at the end (without the flag that
  // drops unknown blocks: its type alone must drop it).
  const std::size_t afterB = bytes.find(before.RawEntries.at("b.txt")) + before.RawEntries.at("b.txt").size();
  SubBlock sub;
  sub.SubType = SUBBLOCK_OWNER;
  sub.OwnerName = "owner";
  sub.GroupName = "group";
  const auto subBytes = EncodeSubBlock(sub);
  ASSERT_TRUE(subBytes.has_value());
  bytes.insert(afterB, std::string(subBytes->begin(), subBytes->end()));
  // The record only has LONG_BLOCK set, followed by one zero-filled sector; the block's type is
  // the only thing that marks it for dropping.
  RecoveryBlock record;
  record.Flags = LONG_BLOCK;
  record.RecSectors = 1;
  const std::vector<std::uint8_t> recordBytes = EncodeRecoveryBlock(record);
  bytes += std::string(recordBytes.begin(), recordBytes.end()) + std::string(RECOVERY_SECTOR_SIZE, '\0');
  std::ofstream(Arc(), std::ios::binary | std::ios::trunc) << bytes;
  // The setup is checked first: both extra blocks must be visible before the delete.
  ASSERT_EQ(ViewArchive(Arc()).OtherBlockTypes, (std::vector<std::uint8_t>{BLOCK_SUBBLOCK, BLOCK_RECOVERY}));

  ASSERT_EQ(Delete({"b.txt"}), EXIT_SUCCESS_CODE);
  // After the delete, neither the subblock nor the recovery record remains, and both kept entries
  // still extract.
  EXPECT_TRUE(ViewArchive(Arc()).OtherBlockTypes.empty());
  EXPECT_EQ(ExtractAll(Arc()).Files.size(), 2u);
}

TEST_F(DeleteTest, ArchivesThatMayNotChangeAreRefused) {
  struct Case {
    const char* What;
    std::function<void(const std::string&)> Make;
    int ExitCode;
    int Text;
  };
  // Each case builds an archive that must be refused and states the exit code and message that
  // refusal gives.
  const Case cases[] = {
      {"locked",
       [](const std::string& path) {
         BuildArchive(path, {{.Name = "a.txt", .Data = A}});
         SetMainHeaderFlags(path, MHD_LOCK);
       },
       EXIT_LOCKED, TXT_CANNOT_MODIFY_LOCKED},
      {"old format", [](const std::string& path) { WriteOldFormatArchive(path); }, EXIT_LOCKED,
       TXT_CANNOT_MODIFY_OLD},
      {"volume",
       [](const std::string& path) {
         BuildArchive(path, {{.Name = "a.txt", .Data = A}}, {.VolumeSize = 4000});
       },
       EXIT_LOCKED, TXT_CANNOT_MODIFY_VOLUME},
      {"read-only",
       [](const std::string& path) {
         BuildArchive(path, {{.Name = "a.txt", .Data = A}});
         // Mode 0444 removes write permission, so the refusal comes from opening the file, with
         // EXIT_OPEN.
         chmod(path.c_str(), 0444);
       },
       EXIT_OPEN, TXT_READ_ONLY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(Arc());
    c.Make(Arc());
    const std::string before = TempDir::Read(Arc());
    // Earlier rows are cleared so the message check sees only this case's run.
    Ui.Rows.clear();
    EXPECT_EQ(Delete({"*"}), c.ExitCode);
    // Only the read-only message takes the archive path as an argument; the others are loaded as
    // fixed texts.
    EXPECT_TRUE(Ui.Reported(c.Text == TXT_READ_ONLY ? Text(TXT_READ_ONLY, {Arc()}) : LoadText(c.Text)));
    EXPECT_EQ(TempDir::Read(Arc()), before);
    EXPECT_TRUE(LeftoverWorkFiles().empty());
    // Undoes the read-only mode of the last case; the other cases get mode 0644 as well.
    chmod(Arc().c_str(), 0644);
  }
}

}  // namespace
}  // namespace qob::test
