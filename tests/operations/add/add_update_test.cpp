// Updating an existing archive: which entries are replaced, kept or dropped under the
// add, update, freshen and synchronize rules, old entries copied byte for byte, and the
// move command's deletion of what was stored.

#include <filesystem>
#include <map>

#include "archive/format/qob_format.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/add/add_fixture.h"

namespace qob::test {
namespace {

struct UpdateCase {
  std::string Name;
  std::function<void(CommandData&)> Settings;
  std::map<std::string, std::string> Expected;  // the entries after the update
};

void PrintTo(const UpdateCase& c, std::ostream* os) {
  *os << c.Name;
}

const std::string A1 = TextBytes(20000, 11), A2 = TextBytes(21000, 12);
const std::string B1 = TextBytes(22000, 13), B0 = TextBytes(23000, 14);
const std::string C1 = TextBytes(24000, 15), D1 = TextBytes(25000, 16);

class AddUpdate : public AddTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(AddUpdate, ReplacesKeepsAndDropsEntries) {
  WriteSource("a.txt", A1);
  WriteSource("b.txt", B1);
  const std::string c = WriteSource("c.txt", C1);
  ASSERT_EQ(Add(), EXIT_SUCCESS_CODE);
  const ReadArchiveResult before = ReadArchive(Arc());

  WriteSource("a.txt", A2, 100);   // newer than its entry
  WriteSource("b.txt", B0, -100);  // older than its entry
  std::filesystem::remove(c);      // gone from the disk
  WriteSource("d.txt", D1);        // not in the archive
  ASSERT_EQ(Add(GetParam().Settings), EXIT_SUCCESS_CODE);

  const ReadArchiveResult after = ReadArchive(Arc());
  std::map<std::string, std::string> entries;
  for (const ReadEntry& entry : after.Entries) {
    EXPECT_TRUE(entry.Intact) << entry.Name;
    entries[entry.Name] = entry.Data;
  }
  EXPECT_TRUE(entries == GetParam().Expected);
  // Old entries keep their order, replaced ones included; a new file comes after them.
  std::vector<std::string> order;
  for (const std::string& name : EntryNames(before))
    if (GetParam().Expected.count(name)) order.push_back(name);
  if (GetParam().Expected.count("d.txt")) order.push_back("d.txt");
  EXPECT_EQ(EntryNames(after), order);
  // An entry that stays is copied as it was, header and packed data alike.
  if (entries.count("c.txt")) {
    EXPECT_EQ(EntryNamed(after, "c.txt").RawHeader, EntryNamed(before, "c.txt").RawHeader);
    EXPECT_EQ(EntryNamed(after, "c.txt").Packed, EntryNamed(before, "c.txt").Packed);
  }
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AddUpdate,
    ::testing::Values(UpdateCase{"Add", {}, {{"a.txt", A2}, {"b.txt", B0}, {"c.txt", C1}, {"d.txt", D1}}},
                      UpdateCase{"Update",
                                 [](CommandData& cmd) { cmd.UpdateOnly = 1; },
                                 {{"a.txt", A2}, {"b.txt", B1}, {"c.txt", C1}, {"d.txt", D1}}},
                      UpdateCase{"Freshen",
                                 [](CommandData& cmd) { cmd.FreshenOnly = 1; },
                                 {{"a.txt", A2}, {"b.txt", B1}, {"c.txt", C1}}},
                      UpdateCase{"SynchronizeAndUpdate",
                                 [](CommandData& cmd) {
                                   cmd.Synchronize = 1;
                                   cmd.UpdateOnly = 1;
                                 },
                                 {{"a.txt", A2}, {"b.txt", B1}, {"d.txt", D1}}}),
    [](const auto& info) { return info.param.Name; });

TEST_F(AddTest, UpdateWithNothingNewerLeavesTheArchiveAsItWas) {
  WriteSource("a.txt", A1);
  ASSERT_EQ(Add(), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(Arc());
  EXPECT_EQ(Add([](CommandData& cmd) { cmd.UpdateOnly = 1; }), EXIT_WARNING);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_NO_FILES_TO_ADD)));
  EXPECT_TRUE(TempDir::Read(Arc()) == before);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

TEST_F(AddTest, MoveDeletesWhatWasStoredOnlyOnceTheArchiveIsInPlace) {
  const std::map<std::string, std::string> sources = {
      {"a.txt", A1}, {"sub/b.txt", B1}, {"sub/c.txt", C1}, {"d.txt", D1}};
  for (const auto& [name, data] : sources) WriteSource(name, data);
  auto exists = [&](const std::string& name) { return std::filesystem::exists(Src() + "/" + name); };

  // A failure before the archive is in place deletes nothing.
  std::vector<std::string> files;
  Ui.OnFileAction = [&](const std::string&, const std::string& name) {
    if (!name.empty() && !std::filesystem::is_directory(name)) files.push_back(name);
    if (files.size() == 3) Op.StopOperation(EXIT_WRITE);
  };
  EXPECT_EQ(Add([](CommandData& cmd) { cmd.Command = CommandKind::Move; }), EXIT_WRITE);
  EXPECT_FALSE(std::filesystem::exists(Arc()));
  for (const auto& [name, data] : sources) EXPECT_TRUE(exists(name)) << name;

  // A file that changes after it was stored is kept: the archive does not hold it as it
  // is now.
  files.clear();
  Ui.OnFileAction = [&](const std::string&, const std::string& name) {
    if (!name.empty() && !std::filesystem::is_directory(name)) files.push_back(name);
    if (files.size() == 2) Dir.Write(files[0].substr(Dir.Path().string().size() + 1), "changed");
  };
  EXPECT_EQ(Add([](CommandData& cmd) { cmd.Command = CommandKind::Move; }), EXIT_SUCCESS_CODE);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_TRUE(Ui.Reported(Text(TXT_CANNOT_DELETE, {files[0]})));
  EXPECT_EQ(TempDir::Read(files[0]), "changed");
  for (std::size_t i = 1; i < files.size(); ++i) EXPECT_FALSE(std::filesystem::exists(files[i])) << files[i];
  EXPECT_EQ(exists("sub"), files[0].find("/sub/") != std::string::npos);
  const ExtractedFiles extracted = ExtractAll(Arc(), Dir / "out");
  EXPECT_TRUE(extracted.Files == sources);
}

}  // namespace
}  // namespace qob::test
