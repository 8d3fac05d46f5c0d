// Creating archives: every method, solid or not, read back byte for byte; names, the
// self-extracting module, the store fallback, 64-bit sizes, names by date and the
// archive's own time.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "archive/format/qob_format.h"
#include "archive/volumes/date_name.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/entry_header.h"
#include "tests/operations/add/add_fixture.h"
#include "tests/support/program_bytes.h"

namespace qob::test {
namespace {

// Method is the value given to cmd.Method; Solid asks for SOLID_ON.
struct MethodCase {
  int Method;
  bool Solid;
};

class AddMethods : public AddTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(AddMethods, EveryFileComesBackAsItWent) {
  const auto [method, solid] = GetParam();
  const std::string text = TextBytes(40000, 1);
  const std::string random = RandomBytes(30000, 2);
  const std::string small = TextBytes(5000, 3);
  WriteSource("a.txt", text);
  WriteSource("b.bin", random);
  WriteSource("empty", "");
  WriteSource("sub/c.txt", small);

  ASSERT_EQ(Add([&](CommandData& cmd) {
              cmd.Method = method;
              if (solid) cmd.SolidFlags = SOLID_ON;
            }),
            EXIT_SUCCESS_CODE);

  const ReadArchiveResult archive = ReadArchive(Arc());
  ASSERT_TRUE(archive.Recognised);
  // Method 0 only stores, and a stored archive is expected not to be marked solid even when solid
  // was asked for, as in MethodCase{0, true}.
  const bool solidArchive = solid && method != 0;
  EXPECT_EQ((archive.MainFlags & MHD_SOLID) != 0, solidArchive);
  std::vector<std::string> names = EntryNames(archive);
  std::sort(names.begin(), names.end());
  // Once sorted, the names show that the folder gets its own entry (sub), that separators are
  // backslashes, and that empty gets an entry although it holds no bytes.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.bin", "empty", "sub", "sub\\c.txt"}));
  for (const ReadEntry& entry : archive.Entries) EXPECT_TRUE(entry.Intact) << entry.Name;
  EXPECT_EQ(EntryNamed(archive, "a.txt").Data, text);
  EXPECT_EQ(EntryNamed(archive, "b.bin").Data, random);
  EXPECT_EQ(EntryNamed(archive, "sub\\c.txt").Data, small);
  EXPECT_TRUE(IsFolderEntry(EntryNamed(archive, "sub").Flags));
  // The extraction operation agrees.
  const ExtractedFiles extracted = ExtractAll(Arc(), Dir / "out");
  EXPECT_EQ(extracted.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_EQ(extracted.Files, (std::map<std::string, std::string>{
                                 {"a.txt", text}, {"b.bin", random}, {"empty", ""}, {"sub/c.txt", small}}));
  // The method byte is METHOD_STORE plus the method asked for, so method 3 gives METHOD_STORE + 3.
  EXPECT_EQ(EntryNamed(archive, "a.txt").Method, METHOD_STORE + method);
  if (method != 0) {
    // The 40000 bytes of text must pack to fewer than 20000.
    EXPECT_LT(EntryNamed(archive, "a.txt").Packed.size(), text.size() / 2);
  }
  // Packing would enlarge random data: outside a solid stream it is stored instead.
  EXPECT_EQ(EntryNamed(archive, "b.bin").Method == METHOD_STORE, !solidArchive);
  if (solidArchive) {
    // The first file of the stream starts it; every later one continues it.
    int continued = 0;
    for (const ReadEntry& entry : archive.Entries)
      if (!IsFolderEntry(entry.Flags) && (entry.Flags & LHD_SOLID)) ++continued;
    // Of the four files, one starts the stream and three continue it; the folder sub is left out
    // of the count.
    EXPECT_EQ(continued, 3);
  }
}

// Methods 0, 1, 3 and 5 run alone, and 0, 2 and 4 run solid. The solid store case checks that
// solid is dropped when nothing is packed.
INSTANTIATE_TEST_SUITE_P(Methods, AddMethods,
                         ::testing::Values(MethodCase{0, false}, MethodCase{1, false}, MethodCase{3, false},
                                           MethodCase{5, false}, MethodCase{0, true}, MethodCase{2, true},
                                           MethodCase{4, true}),
                         [](const auto& info) {
                           // This gives names such as Method4Solid or Method1.
                           return "Method" + std::to_string(info.param.Method) +
                                  (info.param.Solid ? "Solid" : "");
                         });

TEST_F(AddTest, NamesUseBackslashesBehindThePathPrefix) {
  WriteSource("deep/er/a.txt", "contents");
  // The leading slash of the prefix is dropped, and each folder level of prefix and path gets its
  // own entry.
  ASSERT_EQ(Add([](CommandData& cmd) { cmd.ArchivePathPrefix = "/backup/2024/"; }), EXIT_SUCCESS_CODE);
  EXPECT_EQ(EntryNames(ReadArchive(Arc())),
            (std::vector<std::string>{"backup\\2024\\deep", "backup\\2024\\deep\\er",
                                      "backup\\2024\\deep\\er\\a.txt"}));
}

TEST_F(AddTest, TheSelfExtractingModuleGoesInFront) {
  const std::string module = AsProgram(TextBytes(3000, 9));
  // stub.sfx is small enough to go in front of the archive; huge.sfx, at 200000 bytes, is used
  // later as a module that is too large.
  const std::string modulePath = Dir.Write("stub.sfx", module);
  const std::string hugePath = Dir.Write("huge.sfx", std::string(200000, 'x'));
  WriteSource("a.txt", "contents");
  ASSERT_EQ(Add([&](CommandData& cmd) {
              cmd.SfxWanted = 1;
              cmd.SfxModule = modulePath;
            }),
            EXIT_SUCCESS_CODE);
  // With a module, the archive is written as arc.run rather than arc.qob.
  const std::string exe = Dir / "arc.run";
  EXPECT_EQ(TempDir::Read(exe).substr(0, module.size()), module);
  const ReadArchiveResult archive = ReadArchive(exe);
  // The reader finds the archive right after the module, so SfxSize equals the module's length.
  EXPECT_EQ(archive.SfxSize, module.size());
  EXPECT_EQ(EntryNamed(archive, "a.txt").Data, "contents");

  // Behind a module larger than the reader's first read the archive could never be found.
  std::filesystem::remove(exe);
  EXPECT_EQ(Add([&](CommandData& cmd) {
              cmd.SfxWanted = 1;
              cmd.SfxModule = hugePath;
            }),
            EXIT_OPEN);
  EXPECT_FALSE(std::filesystem::exists(exe));
}

TEST_F(AddTest, IncompressibleFileIsStoredUnlessEncrypted) {
  // Ten random bytes cannot shrink, so they are stored byte for byte.
  const std::string data = RandomBytes(10, 4);
  WriteSource("r.bin", data);
  ASSERT_EQ(Add(), EXIT_SUCCESS_CODE);
  const ReadEntry plain = ReadArchive(Arc()).Entries.at(0);
  EXPECT_EQ(plain.Method, METHOD_STORE);
  EXPECT_EQ(plain.Packed, data);

  std::filesystem::remove(Arc());
  ASSERT_EQ(Add([](CommandData& cmd) { cmd.Password = "secret"; }), EXIT_SUCCESS_CODE);
  const ReadEntry encrypted = ReadArchive(Arc(), "secret").Entries.at(0);
  // Encrypted, the same ten bytes are packed rather than stored, and the packed size must be a
  // multiple of 16.
  EXPECT_EQ(encrypted.Method, METHOD_NORMAL);
  EXPECT_TRUE(encrypted.Flags & LHD_PASSWORD);
  EXPECT_EQ(encrypted.Packed.size() % 16, 0u);
  EXPECT_TRUE(encrypted.Intact);
  EXPECT_EQ(encrypted.Data, data);
}

TEST(AddEntryHeader, SizesAbove2GbTakeTheLongHeader) {
  struct SizeCase {
    std::int64_t Size;
    bool Large;
  };
  // The cases sit on both sides of 2 GB: 0x80000000 still fits the short header, while 0x80000001
  // and 3000000000 need the long one.
  for (const SizeCase c : {SizeCase{3'000'000'000, true}, SizeCase{0x80000001, true},
                           SizeCase{0x80000000, false}, SizeCase{1000, false}}) {
    AddFileItem item;
    item.Size = c.Size;
    item.Attributes = 0x20;
    FileHeaderRecord header = NewEntryHeader(item, "big.bin", {3, 0x40000, false, false});
    const auto bytes = EncodeFileHeader(header);
    ASSERT_TRUE(bytes);
    // The encoded header is the fixed part plus the name, which adds 7 bytes for big.bin.
    EXPECT_EQ(bytes->size(), (c.Large ? FILE_HEADER_LARGE_SIZE : FILE_HEADER_SIZE) + 7) << c.Size;
    EXPECT_EQ((header.Flags & LHD_LARGE) != 0, c.Large) << c.Size;
    EXPECT_EQ(header.UnpVer, c.Large ? UNPACK_VERSION_LARGE : UNPACK_VERSION) << c.Size;
    FileHeaderRecord decoded;
    // Decoding the bytes back must give the same size in both header layouts.
    ASSERT_EQ(DecodeFileHeader(*bytes, decoded), HEADER_OK);
    EXPECT_EQ(decoded.UnpSize, c.Size);
  }
}

TEST_F(AddTest, ArchiveNameFromTheDate) {
  WriteSource("a.txt", "contents");
  const std::string before = ApplyDateToName(Dir / "backup.qob", "yyyymmdd");
  ASSERT_EQ(Add([&](CommandData& cmd) {
              cmd.ArchiveName = Dir / "backup.qob";
              cmd.NameByDate = 1;
              cmd.DatePattern = "yyyymmdd";
            }),
            EXIT_SUCCESS_CODE);
  const std::string after = ApplyDateToName(Dir / "backup.qob", "yyyymmdd");
  // The date may have changed while the test ran.
  const std::string made = std::filesystem::exists(before) ? before : after;
  EXPECT_EQ(EntryNamed(ReadArchive(made), "a.txt").Data, "contents");
  // The undated name itself must never be created.
  EXPECT_FALSE(std::filesystem::exists(Dir / "backup.qob"));
}

TEST_F(AddTest, ArchiveTimeOptions) {
  // old.txt is at BaseTime and new.txt an hour later. With ARCTIME_LATEST the archive takes the
  // newest file's time, BaseTime + 3600, which is even and so exact under two-second DOS times.
  WriteSource("old.txt", "old", 0);
  WriteSource("new.txt", "new", 3600);
  ASSERT_EQ(Add([](CommandData& cmd) { cmd.ArchiveTime = ARCTIME_LATEST; }), EXIT_SUCCESS_CODE);
  struct stat st;
  ASSERT_EQ(stat(Arc().c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, BaseTime() + 3600);

  // Keeping the archive's time across an update.
  SetModTime(Arc(), BaseTime() - 86400);
  WriteSource("later.txt", "later", 7200);
  ASSERT_EQ(Add([](CommandData& cmd) { cmd.ArchiveTime = ARCTIME_KEEP; }), EXIT_SUCCESS_CODE);
  ASSERT_EQ(stat(Arc().c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, BaseTime() - 86400);
  EXPECT_EQ(EntryNamed(ReadArchive(Arc()), "later.txt").Data, "later");
}

// With an empty src, the run warns that there is nothing to add and creates no archive file.
TEST_F(AddTest, NothingToAddLeavesNoArchive) {
  std::filesystem::create_directories(Src());
  EXPECT_EQ(Add(), EXIT_WARNING);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_NO_FILES_TO_ADD)));
  EXPECT_FALSE(std::filesystem::exists(Arc()));
}

}  // namespace
}  // namespace qob::test
