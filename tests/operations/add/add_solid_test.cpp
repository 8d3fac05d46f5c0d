// Solid archives: new files continue an old stream that stays as it is, a changed
// stream is repacked, solid groups, and the refusals that keep encrypted solid archives
// intact.

#include <filesystem>
#include <map>

#include "archive/format/qob_format.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/add/add_fixture.h"

namespace qob::test {
namespace {

// Three texts with different sizes and seeds. In the first test, c.txt starts with A, so a stream
// that continues can match it against a.txt.
const std::string A = TextBytes(30000, 21), B = TextBytes(31000, 22), C = TextBytes(32000, 23);

// Passed as a settings callback, it sets only SOLID_ON, so every file packed by the add goes into
// one stream.
void Solid(CommandData& cmd) {
  cmd.SolidFlags = SOLID_ON;
}

// Matches one recorded action exactly: the action text, a single space, then the name as given.
bool Acted(const AddUi& ui, const std::string& action, const std::string& name) {
  return std::find(ui.FileActions.begin(), ui.FileActions.end(), action + " " + name) != ui.FileActions.end();
}

TEST_F(AddTest, NewFilesContinueTheOldSolidStream) {
  WriteSource("a.txt", A);
  WriteSource("b.txt", B);
  ASSERT_EQ(Add([](CommandData& cmd) {
              Solid(cmd);
              cmd.Dictionary = 0x10000;
            }),
            EXIT_SUCCESS_CODE);
  const ReadArchiveResult before = ReadArchive(Arc());

  // The new file repeats an old one: continuing the stream, it packs to almost nothing.
  WriteSource("c.txt", A + C);
  // No solid flag is set for this add, yet c.txt must come out with LHD_SOLID. The archive's own
  // solid state decides that.
  ASSERT_EQ(Add([](CommandData& cmd) {
              cmd.UpdateOnly = 1;
              cmd.Dictionary = 0x100000;
            }),
            EXIT_SUCCESS_CODE);
  // Going on with the stream means decoding it first. That step shows up as an analyzing action on
  // a.txt.
  EXPECT_TRUE(Acted(Ui, LoadText(TXT_ACTION_ANALYZING), "a.txt"));
  const ReadArchiveResult after = ReadArchive(Arc());
  ASSERT_EQ(after.Entries.size(), 3u);
  for (const ReadEntry& entry : after.Entries) EXPECT_TRUE(entry.Intact) << entry.Name;
  const ReadEntry& added = after.Entries[2];
  EXPECT_EQ(added.Name, "c.txt");
  EXPECT_TRUE(added.Flags & LHD_SOLID);
  // A+C is 62000 bytes. Packing it under 16000, which is C.size()/2, is only possible if the
  // repeated A matched the earlier data.
  EXPECT_LT(added.Packed.size(), C.size() / 2);
  for (std::size_t i = 0; i < 2; ++i) {
    // Old entries keep their packed data; their dictionary bits now name the larger
    // dictionary the stream goes on with.
    EXPECT_EQ(after.Entries[i].Packed, before.Entries[i].Packed);
    EXPECT_EQ(after.Entries[i].Flags & LHD_DICT_MASK, 4 << LHD_DICT_SHIFT);
  }
  const ExtractedFiles extracted = ExtractAll(Arc(), Dir / "out");
  EXPECT_EQ(extracted.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_TRUE(
      (extracted.Files == std::map<std::string, std::string>{{"a.txt", A}, {"b.txt", B}, {"c.txt", A + C}}));
}

struct RepackCase {
  std::string Name;
  bool Drop;  // the middle file is gone and synchronize drops its entry; else it is newer
};

class AddSolidRepack : public AddTest, public ::testing::WithParamInterface<RepackCase> {};

TEST_P(AddSolidRepack, AChangedStreamIsRepackedWhole) {
  WriteSource("a.txt", A);
  WriteSource("b.txt", B);
  WriteSource("c.txt", C);
  ASSERT_EQ(Add(Solid), EXIT_SUCCESS_CODE);
  // The order is read from the archive instead of being assumed, so middle is whichever entry is
  // stored second.
  const std::vector<std::string> order = EntryNames(ReadArchive(Arc()));

  std::map<std::string, std::string> expected = {{"a.txt", A}, {"b.txt", B}, {"c.txt", C}};
  const std::string middle = order[1];
  if (GetParam().Drop) {
    std::filesystem::remove(Src() + "/" + middle);
    expected.erase(middle);
  } else {
    // The offset of 100 makes the file newer than its entry, so UpdateOnly replaces it.
    // expected[middle] still holds the old text when this line reads it.
    WriteSource(middle, "replaced " + expected[middle], 100);
    expected[middle] = "replaced " + expected[middle];
  }
  ASSERT_EQ(Add([](CommandData& cmd) {
              cmd.UpdateOnly = 1;
              cmd.Synchronize = 1;
            }),
            EXIT_SUCCESS_CODE);

  // The repack starts from the first entry, not from the changed one, because every later entry
  // depends on the data before it.
  EXPECT_TRUE(Acted(Ui, LoadText(TXT_ACTION_REPACKING), order[0]));
  const ReadArchiveResult after = ReadArchive(Arc());
  std::map<std::string, std::string> entries;
  for (const ReadEntry& entry : after.Entries) {
    EXPECT_TRUE(entry.Intact) << entry.Name;
    entries[entry.Name] = entry.Data;
  }
  EXPECT_TRUE(entries == expected);
  // After the repack the first entry starts a new stream and the second continues it.
  EXPECT_FALSE(after.Entries.at(0).Flags & LHD_SOLID);
  EXPECT_TRUE(after.Entries.at(1).Flags & LHD_SOLID);
  EXPECT_TRUE(ExtractAll(Arc(), Dir / "out").Files == expected);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

// Each case runs once under its Name: Replaced rewrites the middle file, and Dropped deletes it so
// that synchronize removes its entry.
INSTANTIATE_TEST_SUITE_P(Changes, AddSolidRepack,
                         ::testing::Values(RepackCase{"Replaced", false}, RepackCase{"Dropped", true}),
                         [](const auto& info) { return info.param.Name; });

struct GroupCase {
  std::string Name;
  std::uint32_t Flags;
  std::int32_t Size;
  std::vector<bool> Continued;  // the solid flag of each entry, in archive order
};

class AddSolidGroups : public AddTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(AddSolidGroups, GroupsStartNewStreams) {
  // Sorted for solid compression: by extension, then by name.
  for (const char* name : {"1.txt", "2.txt", "3.doc", "4.doc", "5.txt"})
    WriteSource(name, TextBytes(3000, name[0]));
  ASSERT_EQ(Add([](CommandData& cmd) {
              cmd.SolidFlags = GetParam().Flags;
              cmd.SolidGroupSize = GetParam().Size;
            }),
            EXIT_SUCCESS_CODE);
  const ReadArchiveResult archive = ReadArchive(Arc());
  // Both .doc files come before the .txt files no matter what solid options are used.
  EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"3.doc", "4.doc", "1.txt", "2.txt", "5.txt"}));
  std::vector<bool> continued;
  for (const ReadEntry& entry : archive.Entries) {
    EXPECT_TRUE(entry.Intact) << entry.Name;
    continued.push_back(entry.Flags & LHD_SOLID);
  }
  EXPECT_EQ(continued, GetParam().Continued);
  EXPECT_EQ(ExtractAll(Arc(), Dir / "out").Files.size(), 5u);
}

// With PerExtension the .txt extension opens a new stream at 1.txt, which gives
// {false,true,false,true,true}. With a group size of 2 the streams are {3.doc,4.doc},
// {1.txt,2.txt} and {5.txt}, which gives {false,true,false,true,false}.
INSTANTIATE_TEST_SUITE_P(
    Options, AddSolidGroups,
    ::testing::Values(
        GroupCase{"OneStream", SOLID_ON, 0, {false, true, true, true, true}},
        GroupCase{"PerExtension", SOLID_ON | SOLID_PER_EXTENSION, 0, {false, true, false, true, true}},
        GroupCase{"EveryTwoFiles", SOLID_ON | SOLID_EVERY_N, 2, {false, true, false, true, false}}),
    [](const auto& info) { return info.param.Name; });

struct RefusalCase {
  std::string Name;
  std::string OldPassword;  // the solid archive's
  // Called inside the second add to change the source folder and the command before the archive is
  // updated.
  std::function<void(const std::string& src, CommandData&)> Change;
  int Text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.Name;
}

class AddSolidRefusal : public AddTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AddSolidRefusal, EncryptedSolidArchivesStayAsTheyAre) {
  WriteSource("a.txt", A);
  WriteSource("b.txt", B);
  ASSERT_EQ(Add([](CommandData& cmd) {
              Solid(cmd);
              cmd.Password = GetParam().OldPassword;
            }),
            EXIT_SUCCESS_CODE);
  // The whole archive is saved byte for byte so the test can show that a refused add leaves it
  // untouched.
  const std::string before = TempDir::Read(Arc());
  WriteSource("c.txt", C);
  EXPECT_EQ(Add([this](CommandData& cmd) {
              cmd.UpdateOnly = 1;
              GetParam().Change(Src(), cmd);
            }),
            EXIT_USER_ERROR);
  // Only the first 14 characters of the expected text are compared.
  EXPECT_TRUE(Ui.Reported(LoadText(GetParam().Text).substr(0, 14)));
  EXPECT_TRUE(TempDir::Read(Arc()) == before);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddSolidRefusal,
    ::testing::Values(RefusalCase{"NewFilesWithPassword", "",
                                  [](const std::string&, CommandData& cmd) { cmd.Password = "pw"; },
                                  TXT_CANNOT_UPDATE_SOLID_WITH_PASSWORD},
                      // Continuing the stream means decoding it, which needs every entry's key.
                      RefusalCase{"AppendToEncrypted", "pw", [](const std::string&, CommandData&) {},
                                  TXT_CANNOT_MODIFY_ENCRYPTED_SOLID},
                      RefusalCase{"RepackEncrypted", "pw",
                                  [](const std::string& src, CommandData& cmd) {
                                    // Deleting a.txt while synchronize is on means an entry of the
                                    // encrypted stream must be dropped, so the stream would have
                                    // to be repacked.
                                    std::filesystem::remove(src + "/a.txt");
                                    cmd.Synchronize = 1;
                                  },
                                  TXT_CANNOT_MODIFY_ENCRYPTED_SOLID}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace qob::test
