/*
 * Tests SettingsStore, which reads and writes numbers, text and byte records in an INI-style
 * settings file, and the SettingsView snapshot that Read returns. The fixture puts the file two
 * folders deep in a temporary folder, so those folders do not exist when a test starts. A second
 * store on the same path sees what the first one wrote. The tests cover defaults for missing or
 * unusable values, hand-written syntax, round trips, keeping untouched lines, replacing the file
 * with a new one while keeping its permissions, failures that leave the file alone, first-run
 * detection, section deletion and two writers at once.
 */
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
protected:
  std::string SettingsPath() const { return dir / "config/ambrix/ambrix.ini"; }
  std::string FileText() const { return test::TempDir::Read(SettingsPath()); }
  void WriteFile(std::string_view content) const { dir.Write("config/ambrix/ambrix.ini", content); }

  // Lists the settings folder, so a test can check that no temporary file is left beside the
  // settings file.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(SettingsPath()).parent_path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  test::TempDir dir;
  // Built after dir, because SettingsPath reads dir and members initialise in declaration order.
  SettingsStore store{SettingsPath()};
};

TEST_F(SettingsStoreTest, MissingOrUnusableValuesReadAsTheirDefaults) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nullopt: no file at all
    std::uint32_t expected;
  };
  // Anything other than plain decimal digits that fit in 32 bits reads as the default, 0. "-1" is
  // the exception: it reads as 4294967295, the largest 32-bit value.
  const Case cases[] = {
      {"no file", std::nullopt, 0},
      {"empty file", "", 0},
      {"section missing", "[Compression]\nMethod=5\n", 0},
      {"value missing", "[General]\nSound=0\n", 0},
      {"value in another section", "[General/Toolbar]\nLog=1\n", 0},
      {"text instead of a number", "[General]\nLog=yes\n", 0},
      {"empty value", "[General]\nLog=\n", 0},
      {"beyond 32 bits", "[General]\nLog=4294967296\n", 0},
      {"trailing garbage", "[General]\nLog=1x\n", 0},
      {"stored", "[General]\nLog=1\n", 1},
      {"largest number", "[General]\nLog=4294967295\n", 4294967295u},
      {"hand-written negative", "[General]\nLog=-1\n", 4294967295u},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // The file is removed before each case, and the error for an absent file is ignored, so every
    // case starts only from its own content.
    fs::remove(SettingsPath(), ignored);
    if (c.file) WriteFile(*c.file);
    EXPECT_EQ(store.ReadNumber(SETTING_GENERAL_LOG), c.expected) << c.what;
    // The defaults of other types come through the same way.
    EXPECT_EQ(store.ReadNumber(SETTING_GENERAL_LOG_SIZE), 1000u) << c.what;
    // A text setting falls back to its empty default, and a record with no default reads as
    // missing.
    EXPECT_EQ(store.ReadText(SETTING_PATHS_TEMP_FOLDER), "") << c.what;
    EXPECT_EQ(store.ReadRecord(SETTING_MAIN_WINDOW_PLACEMENT), std::nullopt) << c.what;
  }
}

TEST_F(SettingsStoreTest, HandWrittenFileIsReadAsAPersonMeantIt) {
  // Covers CRLF endings, ";" and "#" comment lines, blanks around headers, names and values, a
  // repeated name, backslashes and a header that appears twice.
  WriteFile(
      "; written by hand\r\n"
      "  [ General ]  \r\n"
      "  Log = 1  \r\n"
      "# Sound=0\r\n"
      "LastFolder = /home/user/my files\r\n"
      "Priority=2\r\n"
      "Priority=0\r\n"
      "[Paths]\n"
      "TempFolder=C:\\temp\\x\n"
      "[General]\n"
      "ShowComment=0\n");
  SettingsView settings = store.Read();
  EXPECT_EQ(settings.ReadNumber(SETTING_GENERAL_LOG), 1u);
  // The "#" line is a comment, so Sound keeps its default of 1.
  EXPECT_EQ(settings.ReadNumber(SETTING_GENERAL_SOUND), 1u);  // commented out
  EXPECT_EQ(settings.ReadText(SETTING_GENERAL_LAST_FOLDER), "/home/user/my files");
  EXPECT_EQ(settings.ReadNumber(SETTING_GENERAL_PRIORITY), 2u);            // the first of two counts
  EXPECT_EQ(settings.ReadText(SETTING_PATHS_TEMP_FOLDER), "C:\\temp\\x");  // no escapes in it
  EXPECT_EQ(settings.ReadNumber(SETTING_GENERAL_SHOW_COMMENT), 0u);        // a repeated header continues
}

TEST_F(SettingsStoreTest, ValuesSurviveTheFile) {
  // Each text stresses the file format: empty, blanks at the edges, line breaks, backslashes,
  // INI-like syntax, non-ASCII letters, and a NUL byte that the length-taking string constructor
  // keeps.
  const std::string texts[] = {
      "",
      "plain",
      "  blanks at both ends\t",
      "line one\nline two\r\n",
      "back\\slash and \\x41 that is no escape",
      "a=b ; # [not a section]",
      "Grüße, 日本語",
      std::string("nul\0inside", 10),
  };
  for (const std::string& text : texts) {
    ASSERT_TRUE(store.WriteText(SETTING_EXTRACTION_DEF_FOLDER, text));
    // Reads back through a second store on the same path, so the value must have reached the file.
    EXPECT_EQ(SettingsStore(SettingsPath()).ReadText(SETTING_EXTRACTION_DEF_FOLDER), text);
  }

  for (std::uint32_t number : {0u, 1u, 350u, 4294967295u}) {
    ASSERT_TRUE(store.WriteNumber(SETTING_COMMENT_LEFT_BORDER, number));
    EXPECT_EQ(store.ReadNumber(SETTING_COMMENT_LEFT_BORDER), number);
  }

  std::vector<std::uint8_t> allBytes(256);
  for (std::size_t i = 0; i < allBytes.size(); ++i) allBytes[i] = static_cast<std::uint8_t>(i);
  // All 256 byte values and then an empty record: the empty one must read back as empty, not as
  // missing.
  for (const std::vector<std::uint8_t>& record : {allBytes, std::vector<std::uint8_t>{}}) {
    ASSERT_TRUE(store.WriteRecord(SETTING_FILE_LIST_FONT, record));
    EXPECT_EQ(store.ReadRecord(SETTING_FILE_LIST_FONT), record);
  }

  // The other values written on the way are all still there, each once.
  SettingsView settings = store.Read();
  EXPECT_EQ(settings.ReadNumber(SETTING_COMMENT_LEFT_BORDER), 4294967295u);
  // The last text written was the one with the NUL byte.
  EXPECT_EQ(settings.ReadText(SETTING_EXTRACTION_DEF_FOLDER), texts[std::size(texts) - 1]);
  std::string file = FileText();
  EXPECT_NE(file.find("[Interface/Comment]\nLeftBorder=4294967295\n"), std::string::npos) << file;
  // find and rfind agree only if LeftBorder occurs once, and the check above already shows that it
  // occurs.
  EXPECT_EQ(file.find("LeftBorder"), file.rfind("LeftBorder")) << file;
}

TEST_F(SettingsStoreTest, ValueOfAnotherTypeReadsAsMissing) {
  // Stores text where a record and a number belong. Read with its proper type, each then falls
  // back to its default: missing for the record and 3 for the method.
  ASSERT_TRUE(
      store.WriteText(SETTING_MAIN_WINDOW_PLACEMENT.Section, SETTING_MAIN_WINDOW_PLACEMENT.Name, "xyz"));
  ASSERT_TRUE(store.WriteText(SETTING_COMPRESSION_METHOD.Section, SETTING_COMPRESSION_METHOD.Name, "best"));
  EXPECT_EQ(store.ReadRecord(SETTING_MAIN_WINDOW_PLACEMENT), std::nullopt);
  EXPECT_EQ(store.ReadNumber(SETTING_COMPRESSION_METHOD), 3u);
  // A number reads as its digits when text is asked for.
  ASSERT_TRUE(store.WriteNumber(SETTING_COMPRESSION_METHOD, 5));
  EXPECT_EQ(store.ReadText(SETTING_COMPRESSION_METHOD.Section, SETTING_COMPRESSION_METHOD.Name), "5");
}

// ReadRecord into a buffer returns the number of bytes copied. When the value is missing or too
// long, it returns 0, zero-fills the buffer and copies the default to its front.
TEST_F(SettingsStoreTest, RecordIntoFixedBuffer) {
  const std::vector<std::uint8_t> defaults{9, 9};
  std::vector<std::uint8_t> buffer(4, 0xee);
  const RecordSetting& key = SETTING_MAIN_WINDOW_PLACEMENT;

  EXPECT_EQ(store.ReadRecord(key.Section, key.Name, buffer), 0u) << "missing, no default";
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(store.ReadRecord(key.Section, key.Name, buffer, defaults), 0u) << "missing, with default";
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{9, 9, 0, 0}));

  ASSERT_TRUE(store.WriteRecord(key, std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(store.ReadRecord(key.Section, key.Name, buffer, defaults), 3u) << "fits";
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 0}));

  ASSERT_TRUE(store.WriteRecord(key, std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  // Five bytes do not fit the four-byte buffer, so the value reads as missing: the default 9, 9
  // and then zeros.
  EXPECT_EQ(store.ReadRecord(key.Section, key.Name, buffer, defaults), 0u) << "too long for the buffer";
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{9, 9, 0, 0}));
}

// A new value goes after its section's last value line, or straight after the header when the
// section has none. Comments, blank lines, spacing and lines that do not parse stay as written,
// and "broken line" stays after Detailed=0.
TEST_F(SettingsStoreTest, WriteKeepsWhatItDoesNotTouch) {
  WriteFile(
      "; my notes\n"
      "[General]\n"
      "Log = 1   \n"
      "Unknown=kept\n"
      "\n"
      "# about the list\n"
      "[FileList]\n"
      "broken line\n");
  ASSERT_TRUE(store.WriteNumber(SETTING_GENERAL_SOUND, 0));
  ASSERT_TRUE(store.WriteNumber(SETTING_FILE_LIST_DETAILED, 0));
  EXPECT_EQ(FileText(),
            "; my notes\n"
            "[General]\n"
            "Log = 1   \n"
            "Unknown=kept\n"
            "Sound=0\n"
            "\n"
            "# about the list\n"
            "[FileList]\n"
            "Detailed=0\n"
            "broken line\n");
}

// A write creates a new file, mode 0600, and leaves no temporary file behind. A reader that
// already had the old file open still reads the old content. The path then names a different inode
// that keeps the permissions set by hand.
TEST_F(SettingsStoreTest, WriteReplacesTheFileWhole) {
  ASSERT_TRUE(store.WriteNumber(SETTING_GENERAL_LOG, 1));  // creates the folders
  struct stat first;
  ASSERT_EQ(stat(SettingsPath().c_str(), &first), 0);
  EXPECT_EQ(first.st_mode & 07777, 0600u) << "a new settings file is private";
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ambrix.ini"}) << "no temporary file is left";

  // A reader that opened the old file keeps reading it whole: the new one is a new file.
  ASSERT_EQ(chmod(SettingsPath().c_str(), 0640), 0);
  std::string before = FileText();
  FILE* reader = fopen(SettingsPath().c_str(), "r");
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(store.WriteText(SETTING_GENERAL_LAST_FOLDER, std::string(5000, 'x')));
  // One byte larger than the old content, so a longer read would show up as a size mismatch.
  std::string seen(before.size() + 1, '\0');
  seen.resize(fread(seen.data(), 1, seen.size(), reader));
  fclose(reader);
  EXPECT_EQ(seen, before);

  struct stat second;
  ASSERT_EQ(stat(SettingsPath().c_str(), &second), 0);
  // A new inode shows the path now names a new file instead of the old file rewritten in place.
  EXPECT_NE(second.st_ino, first.st_ino);
  EXPECT_EQ(second.st_mode & 07777, 0640u) << "the user's permissions stay";
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ambrix.ini"});
}

// The write goes to the link's target, and the link itself is kept: Sound=0 is appended in the
// dotfiles copy.
TEST_F(SettingsStoreTest, LinkedSettingsFileStaysLinked) {
  std::string real = dir.Write("dotfiles/ambrix.ini", "[General]\nLog=1\n");
  fs::create_directories(fs::path(SettingsPath()).parent_path());
  fs::create_symlink(real, SettingsPath());
  ASSERT_TRUE(store.WriteNumber(SETTING_GENERAL_SOUND, 0));
  EXPECT_TRUE(fs::is_symlink(SettingsPath()));
  EXPECT_EQ(test::TempDir::Read(real), "[General]\nLog=1\nSound=0\n");
}

TEST_F(SettingsStoreTest, FailedWriteChangesNothing) {
  // A file too large to be settings reads as defaults and is never overwritten: a
  // passing fault must not replace the user's settings with one value.
  WriteFile("[General]\nLog=1\n");
  // 5 MiB. The store reads a file this large as all defaults, yet it still counts as existing, so
  // IsFirstRun is false.
  constexpr std::uintmax_t HUGE_SIZE = 5 * 1024 * 1024;
  ASSERT_EQ(truncate(SettingsPath().c_str(), HUGE_SIZE), 0);
  EXPECT_EQ(store.ReadNumber(SETTING_GENERAL_LOG), 0u);
  EXPECT_FALSE(store.IsFirstRun());
  EXPECT_FALSE(store.WriteNumber(SETTING_GENERAL_SOUND, 0));
  // History saves are refused as well, and the size and opening bytes checked below show the file
  // untouched.
  EXPECT_FALSE(store.SaveHistory(HISTORY_ARC_NAME, "a.qob"));
  EXPECT_EQ(fs::file_size(SettingsPath()), HUGE_SIZE);
  EXPECT_EQ(FileText().substr(0, 16), "[General]\nLog=1\n");

  // The folder cannot be made: a file stands where it should be.
  SettingsStore blocked(dir.Write("plainfile", "x") + "/ambrix/ambrix.ini");
  EXPECT_FALSE(blocked.WriteNumber(SETTING_GENERAL_LOG, 1));
  EXPECT_EQ(blocked.ReadNumber(SETTING_GENERAL_LOG), 0u);

  // Names the file cannot hold are refused without touching the file.
  fs::remove(SettingsPath());
  WriteFile("[General]\nLog=1\n");
  // Refused names: one with "=", an empty one, one with a line break, one with a leading blank,
  // one starting with "[", and a section with a line break.
  for (auto [section, name] : {std::pair{"General", "a=b"},
                               {"General", ""},
                               {"General", "x\ny"},
                               {"General", " padded"},
                               {"General", "[x"},
                               {"Bad\nSection", "Log"}})
    EXPECT_FALSE(store.WriteNumber(section, name, 1)) << section << " / " << name;
  EXPECT_EQ(FileText(), "[General]\nLog=1\n");
}

// IsFirstRun is true exactly while the settings file is absent. With no file, KeyExists("") is
// false.
TEST_F(SettingsStoreTest, FirstRunIsTheFileAbsence) {
  EXPECT_TRUE(store.IsFirstRun());
  EXPECT_FALSE(store.KeyExists(""));
  // Reads and deletes do not create the file.
  store.ReadNumber(SETTING_GENERAL_LOG);
  // Deleting from a missing file succeeds and creates neither the file nor its folder.
  EXPECT_TRUE(store.DeleteValue(SECTION_GENERAL, "Log"));
  EXPECT_TRUE(store.DeleteKey(SECTION_GENERAL));
  EXPECT_TRUE(store.IsFirstRun());
  EXPECT_FALSE(fs::exists(fs::path(SettingsPath()).parent_path()));

  ASSERT_TRUE(store.WriteNumber(SETTING_SETUP_SHELL_EXT, 1));
  EXPECT_FALSE(store.IsFirstRun());
  EXPECT_TRUE(store.KeyExists(""));

  // Deleting everything makes the next start a first run again.
  EXPECT_FALSE(store.DeleteKey("")) << "a section is still there";
  ASSERT_TRUE(store.DeleteKey(SECTION_SETUP));
  ASSERT_TRUE(store.DeleteKey(""));
  EXPECT_TRUE(store.IsFirstRun());
}

// DeleteKey removes a section only when no section lies below it in the slash-separated names, and
// it then returns false without deleting anything.
TEST_F(SettingsStoreTest, DeleteKeyIsOneLevel) {
  ASSERT_TRUE(store.WriteNumber(SETTING_GENERAL_LOG, 1));
  ASSERT_TRUE(store.WriteNumber(SETTING_TOOLBAR_LARGE_BUTTONS, 0));
  ASSERT_TRUE(store.WriteRecord(SETTING_TOOLBAR_BANDS[0], std::vector<std::uint8_t>{1}));
  ASSERT_TRUE(store.WriteNumber(SETTING_LINKS_DESKTOP, 1));

  EXPECT_FALSE(store.DeleteKey(SECTION_GENERAL));  // has General/Toolbar below it
  EXPECT_FALSE(store.DeleteKey(SECTION_TOOLBAR));  // has General/Toolbar/Layout below it
  EXPECT_EQ(store.ReadNumber(SETTING_GENERAL_LOG), 1u);
  EXPECT_EQ(store.ReadNumber(SETTING_TOOLBAR_LARGE_BUTTONS), 0u);

  EXPECT_TRUE(store.DeleteKey(SECTION_TOOLBAR_LAYOUT));
  EXPECT_FALSE(store.KeyExists(SECTION_TOOLBAR_LAYOUT));
  EXPECT_TRUE(store.DeleteKey(SECTION_TOOLBAR));
  // With its section gone, LargeButtons reads its default of 1.
  EXPECT_EQ(store.ReadNumber(SETTING_TOOLBAR_LARGE_BUTTONS), 1u);
  EXPECT_TRUE(store.DeleteKey(SECTION_GENERAL));
  EXPECT_FALSE(store.KeyExists(SECTION_GENERAL));
  EXPECT_EQ(store.ReadNumber(SETTING_GENERAL_LOG), 0u);

  // A section named like the start of another is not below it.
  EXPECT_TRUE(store.KeyExists(SECTION_SETUP_LINKS));
  EXPECT_TRUE(store.KeyExists(SECTION_SETUP)) << "a section exists when one below it does";
  ASSERT_TRUE(store.WriteNumber("Setup/Link", "x", 1));
  // Deleting "Setup/Link" leaves the Links values, so the below-check compares whole name parts.
  EXPECT_TRUE(store.DeleteKey("Setup/Link"));
  EXPECT_EQ(store.ReadNumber(SETTING_LINKS_DESKTOP), 1u);
  EXPECT_TRUE(store.DeleteKey("NoSuchSection")) << "nothing to delete is no error";
}

TEST_F(SettingsStoreTest, DeleteValue) {
  ASSERT_TRUE(store.WriteNumber(SETTING_GENERAL_LOG, 1));
  ASSERT_TRUE(store.WriteNumber(SETTING_GENERAL_SOUND, 0));
  EXPECT_TRUE(store.DeleteValue(SECTION_GENERAL, "Log"));
  // Deleting twice and deleting from a missing section both succeed. The section stays as long as
  // Sound remains in it.
  EXPECT_TRUE(store.DeleteValue(SECTION_GENERAL, "Log"));
  EXPECT_TRUE(store.DeleteValue("Missing", "Log"));
  EXPECT_EQ(store.FindText(SECTION_GENERAL, "Log"), std::nullopt);
  EXPECT_EQ(store.ReadNumber(SETTING_GENERAL_SOUND), 0u);
  EXPECT_TRUE(store.KeyExists(SECTION_GENERAL));
}

TEST_F(SettingsStoreTest, ReadsSeeWhatAnotherProgramWrote) {
  SettingsStore otherWindow(SettingsPath());
  // Priority defaults to 1. This store sees another store's write, so its reads do not cache.
  EXPECT_EQ(store.ReadNumber(SETTING_GENERAL_PRIORITY), 1u);
  ASSERT_TRUE(otherWindow.WriteNumber(SETTING_GENERAL_PRIORITY, 0));
  EXPECT_EQ(store.ReadNumber(SETTING_GENERAL_PRIORITY), 0u);
}

TEST_F(SettingsStoreTest, ConcurrentWritersKeepEachOthersValues) {
  constexpr int VALUES_PER_WRITER = 25;
  // Each writer has its own store and section. Return values are ignored here, and the final check
  // finds any value that was lost.
  auto writer = [&](std::string section) {
    SettingsStore window(SettingsPath());
    for (int i = 0; i < VALUES_PER_WRITER; ++i) window.WriteNumber(section, std::to_string(i), i);
  };
  ASSERT_TRUE(store.WriteNumber(SETTING_GENERAL_LOG, 1));
  std::thread first(writer, "First");
  std::thread second(writer, "Second");
  first.join();
  second.join();
  SettingsView settings = store.Read();
  for (int i = 0; i < VALUES_PER_WRITER; ++i) {
    // The default of 999 makes a lost value fail instead of passing as 0.
    EXPECT_EQ(settings.ReadNumber("First", std::to_string(i), 999), std::uint32_t(i));
    EXPECT_EQ(settings.ReadNumber("Second", std::to_string(i), 999), std::uint32_t(i));
  }
}

}  // namespace
}  // namespace qob
