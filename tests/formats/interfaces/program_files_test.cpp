/*
 * Checks how FindShippedFile picks a folder for a shipped file. A module is taken from beside the
 * program first, then from the modules folder, then from the data folder. Data files are not
 * looked for among modules, and a miss returns the path beside the program. A parameterised
 * fixture builds the tree in a temporary folder, and a last test checks ProgramFolder against the
 * running executable.
 */
#include "formats/interfaces/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

// Where a test puts the file; BESIDE is the program's own folder.
enum Place { BESIDE, MODULES, DATA };

struct LookupCase {
  const char* Name;
  ShippedFile Kind;
  std::vector<Place> Present;
  Place Expected;
  bool Found;
};

// An installed tree under a temporary prefix: bin/ holds the program, the other two
// folders lie where the build puts modules and data relative to it.
class ShippedFileLookup : public ::testing::TestWithParam<LookupCase> {
 protected:
  std::string Program() const { return Dir / "prefix/bin"; }
  // Both macros are string literals joined to "/" at compile time, giving the folders relative to
  // bin.
  std::string FolderOf(Place place) const {
    switch (place) {
      case MODULES:
        return Program() + "/" QOB_MODULES_FROM_PROGRAM;
      case DATA:
        return Program() + "/" QOB_DATA_FROM_PROGRAM;
      default:
        return Program();
    }
  }
  void Put(Place place, const std::string& name) const {
    // Dir.Write takes a path relative to the temporary folder, hence fs::relative.
    Dir.Write(fs::relative(fs::path(FolderOf(place)) / name, Dir.Path()).string(), "shipped");
  }

  test::TempDir Dir;
};

TEST_P(ShippedFileLookup, TakesTheFirstFolderThatHoldsTheFile) {
  const LookupCase& c = GetParam();
  fs::create_directories(Program());
  for (Place place : c.Present) Put(place, "basic.sfx");
  for (Place place : c.Present) Put(place, "manual/index.html");
  // A plain name and one inside a subfolder are looked up alike.
  for (const char* name : {"basic.sfx", "manual/index.html"}) {
    const std::string found = FindShippedFile(c.Kind, name, Program());
    // weakly_canonical resolves the ".." parts of the macro paths, so equal places compare equal
    // even when the file is missing.
    EXPECT_EQ(fs::weakly_canonical(found), fs::weakly_canonical(fs::path(FolderOf(c.Expected)) / name))
        << name;
    // Found tells whether the returned path exists, since a miss still returns a path.
    EXPECT_EQ(fs::exists(found), c.Found) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Order, ShippedFileLookup,
    ::testing::Values(
        LookupCase{"BuildTreeBeforeInstalled", ShippedFile::Module, {BESIDE, MODULES, DATA}, BESIDE, true},
        LookupCase{"ModuleFolderBeforeData", ShippedFile::Module, {MODULES, DATA}, MODULES, true},
        LookupCase{"ModuleInDataFolder", ShippedFile::Module, {DATA}, DATA, true},
        LookupCase{"DataInDataFolder", ShippedFile::Data, {DATA}, DATA, true},
        LookupCase{"DataIsNotLookedForAmongModules", ShippedFile::Data, {MODULES}, BESIDE, false},
        LookupCase{"MissingPointsBesideTheProgram", ShippedFile::Module, {}, BESIDE, false}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.Name); });

TEST(ShippedFileLookupTest, ProgramFolderIsTheRunningProgramsFolder) {
  // Relies on the Linux /proc file system.
  EXPECT_EQ(fs::path(ProgramFolder()), fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace qob
