// Conversion to self-extracting archives: the module in front, the archive behind it
// found and extracted by the reader, the result a program, a module replaced in place,
// and the archives a module cannot take (or modules that are no program) refused
// without leaving a target.

#include <sys/stat.h>

#include <filesystem>

#include "archive/format/qob_format.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/sfx_module.h"
#include "operations/maintain/maintain.h"
#include "tests/operations/maintain/maintain_fixture.h"

namespace qob::test {
namespace {

const std::string A = std::string(40000, 'a') + "alpha", B = "bravo";

class SfxTest : public MaintainTest {
 protected:
  std::string Arc() const { return Dir / "arc.qob"; }
  std::string Exe() const { return Dir / "arc.run"; }
  // Entries compressed with the 1 MB dictionary.
  void Build() {
    BuildArchive(Arc(), {{.Name = "a.txt", .Data = A, .Compressed = true}, {.Name = "b.txt", .Data = B}});
  }
  int Convert(const std::string& archive, const std::string& module, int overwriteMode = OVERWRITE_ASK) {
    return RunOn(BuildSfxArchive, archive, [&](CommandData& cmd) {
      cmd.SfxWanted = 1;
      cmd.SfxModule = module;
      cmd.OverwriteMode = overwriteMode;
    });
  }
};

TEST_F(SfxTest, ModuleGoesInFrontAndTheArchiveStillExtracts) {
  Build();
  const std::string comment = "z" + Dir.Write("c.txt", "sfx comment");
  ASSERT_EQ(RunOn(SetArchiveComment, Arc(), [&](CommandData& cmd) { cmd.CommentFile = comment; }),
            EXIT_SUCCESS_CODE);
  const std::string source = TempDir::Read(Arc());
  const std::string module = ModuleBytes(2000, 'm');
  ASSERT_EQ(Convert(Arc(), Dir.Write("basic.sfx", module)), EXIT_SUCCESS_CODE);
  EXPECT_TRUE(Said(Text(TXT_CREATING_ARCHIVE, {Exe()})));

  const std::string exe = TempDir::Read(Exe());
  EXPECT_EQ(exe.substr(0, module.size()), module);
  const ArchiveView view = ViewArchive(Exe());
  EXPECT_EQ(view.SfxSize, module.size());
  EXPECT_EQ(view.Comment, "sfx comment");
  EXPECT_EQ(view.RawEntries, ViewArchive(Arc()).RawEntries);
  const ExtractionRun out = ExtractAll(Exe());
  EXPECT_EQ(out.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_EQ(out.Files, (std::map<std::string, std::string>{{"a.txt", A}, {"b.txt", B}}));
  EXPECT_EQ(TempDir::Read(Arc()), source);
  // A program now, as far as the umask lets it be one.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(Exe().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

TEST(SfxArchiveName, ReplacesTheExtensionOrAppendsRun) {
  const struct {
    const char* Archive;
    const char* Sfx;
  } cases[] = {
      {"x.zip", "x.run"},
      {"x.qob", "x.run"},
      {"x", "x.run"},
      {"x.run", "x.run.run"},
      {"x.RUN", "x.RUN.run"},
      {"/a.b/x", "/a.b/x.run"},
  };
  for (const auto& c : cases) EXPECT_EQ(SfxArchiveName(c.Archive), c.Sfx) << c.Archive;
}

// Converting arc.run into arc.run must not truncate the file it reads: the old module
// gives way to the new one and the archive behind it stays whole.
TEST_F(SfxTest, AnArchiveWithAModuleGetsTheNewModuleInItsPlace) {
  Build();
  ASSERT_EQ(Convert(Arc(), Dir.Write("basic.sfx", ModuleBytes(2000, 'o'))), EXIT_SUCCESS_CODE);
  const std::string withOld = TempDir::Read(Exe());
  const std::string newModule = ModuleBytes(3000, 'n');
  const std::string newModulePath = Dir.Write("console.sfx", newModule);

  // Declining the overwrite leaves it as it was.
  Ui.OverwriteReplies.push_back({OverwriteButton::No, {}});
  EXPECT_EQ(Convert(Exe(), newModulePath), EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(Exe()), withOld);

  Ui.OverwriteReplies.push_back({OverwriteButton::Yes, {}});
  ASSERT_EQ(Convert(Exe(), newModulePath), EXIT_SUCCESS_CODE);
  const std::string exe = TempDir::Read(Exe());
  EXPECT_EQ(exe.substr(0, newModule.size()), newModule);
  EXPECT_EQ(exe.size(), withOld.size() - 2000 + 3000);
  EXPECT_EQ(ViewArchive(Exe()).SfxSize, newModule.size());
  const ExtractionRun out = ExtractAll(Exe());
  EXPECT_EQ(out.Files, (std::map<std::string, std::string>{{"a.txt", A}, {"b.txt", B}}));
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

TEST_F(SfxTest, ArchivesTheModuleCannotTakeAreSkippedWithoutATarget) {
  struct Case {
    const char* What;
    std::function<std::string()> Make;  // returns the archive to convert
    std::string Module;
    int ExitCode;
    std::string Message;
    bool Program = true;  // the module's bytes are a program of this system
  };
  const Case cases[] = {
      {"DOS module, 1 MB dictionary",
       [&] {
         Build();
         return Arc();
       },
       "dosstub.sfx", EXIT_USER_ERROR, LoadText(TXT_DOS_SFX_64K_ONLY)},
      {"IDOS module in capitals",
       [&] {
         Build();
         return Arc();
       },
       "IDOS.SFX", EXIT_USER_ERROR, LoadText(TXT_DOS_SFX_64K_ONLY)},
      {"unknown method",
       [&] {
         BuildArchive(Arc(), {{.Name = "a.txt", .Data = B}, {.Name = "old.txt", .Data = B, .Version = 15}});
         return Arc();
       },
       "basic.sfx", EXIT_FATAL, Text(TXT_UNKNOWN_METHOD_ABORTED, {"old.txt"})},
      {"old format",
       [&] {
         WriteOldFormatArchive(Arc());
         return Arc();
       },
       "basic.sfx", EXIT_LOCKED, LoadText(TXT_CANNOT_CONVERT_OLD)},
      {"not the first volume",
       [&] {
         BuildArchive(Arc(), {{.Name = "a.txt", .Data = A}}, {.VolumeSize = 12000});
         return Dir / "arc.q00";
       },
       "basic.sfx", EXIT_LOCKED, LoadText(TXT_NOT_FIRST_VOLUME)},
      {"module that is no program",
       [&] {
         Build();
         return Arc();
       },
       "windows.sfx", EXIT_OPEN, Text(TXT_SFX_MODULE_NOT_PROGRAM, {Dir / "windows.sfx"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) std::filesystem::remove(entry);
    const std::string archive = c.Make();
    Ui.Rows.clear();
    const std::string module = c.Program ? ModuleBytes(1000, 'd') : "MZ" + std::string(998, 'd');
    EXPECT_EQ(Convert(archive, Dir.Write(c.Module, module)), c.ExitCode);
    EXPECT_TRUE(Ui.Reported(c.Message));
    EXPECT_FALSE(std::filesystem::exists(Exe()));
  }
}

}  // namespace
}  // namespace qob::test
