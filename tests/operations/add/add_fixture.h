#pragma once
// What the add tests share: a temporary folder with the files to add below "src" and
// the archive beside it, a recording user interface with hooks into the operation's
// reports, a way to run UpdateArchive as the command adapter does, and a reader that
// decodes an archive's entries on its own (Archive, CodecIO and Unpack), so that every
// test checks the bytes that came out against the bytes that went in.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/file/dos_time.h"
#include "core/operation/operation.h"
#include "operations/add/add.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {

// The user interface of the add tests, with hooks a test uses to act in the middle of
// an operation (change a file, ask for a break, fail) as each file's turn comes or as a
// new volume is begun.
class AddUi : public RecordingUi {
 public:
  void ShowFileAction(const std::string& action, const std::string& name) override {
    RecordingUi::ShowFileAction(action, name);
    if (OnFileAction) OnFileAction(action, name);
  }
  void ShowArchiveTitle(const std::string& title) override {
    RecordingUi::ShowArchiveTitle(title);
    if (OnArchiveTitle) OnArchiveTitle(title);
  }

  std::function<void(const std::string& action, const std::string& name)> OnFileAction;
  std::function<void(const std::string& title)> OnArchiveTitle;
};

// One entry of an archive as the test reader found it.
struct ReadEntry {
  std::string Name;  // the working name, "\" separators
  std::uint16_t Flags = 0;
  std::uint8_t Method = 0;
  std::uint8_t UnpVer = 0;
  std::uint16_t HeadSize = 0;
  DosTime FileTime = 0;
  std::string Data;       // decoded
  bool Intact = false;    // the decoded size and CRC match the header
  std::string Packed;     // the packed bytes of its first part, as stored
  std::string RawHeader;  // the header bytes of its first part, as stored
};

struct ReadArchiveResult {
  bool Recognised = false;
  std::uint16_t MainFlags = 0;
  std::uint32_t SfxSize = 0;
  std::vector<ReadEntry> Entries;
  std::vector<std::uint8_t> OtherBlockTypes;  // types of the blocks that are not file entries
};

// Reads every entry of the archive (following a volume set), decoding with the password.
ReadArchiveResult ReadArchive(const std::string& path, const std::string& password = {});

// The extraction operation's view: every entry extracted ("X") into a fresh folder, with
// the password given on the command; the files that came out, by their path below that
// folder ("/" separators), and the exit code.
struct ExtractedFiles {
  int ExitCode = 0;
  std::map<std::string, std::string> Files;
};
ExtractedFiles ExtractAll(const std::string& archive, const std::string& outFolder,
                          const std::string& password = {});

// The entry of that name; fails the test when there is none.
const ReadEntry& EntryNamed(const ReadArchiveResult& archive, const std::string& name);
std::vector<std::string> EntryNames(const ReadArchiveResult& archive);

// Bytes that do not compress: a simple generator, the same for the same seed.
std::string RandomBytes(std::size_t size, std::uint32_t seed);
// Text that compresses well.
std::string TextBytes(std::size_t size, std::uint32_t seed);

class AddTest : public ::testing::Test {
 protected:
  AddTest() : Op(Ui, Stop.Token()) {}

  // The folder the files to add live in, and the default archive beside it.
  std::string Src() const { return Dir / "src"; }
  std::string Arc() const { return Dir / "arc.qob"; }

  // Writes a file below "src" with a modification time (seconds after 2020-01-01 00:00
  // local time; the DOS times of archives have a resolution of two seconds).
  std::string WriteSource(const std::string& name, const std::string& content, int timeOffset = 0);
  static void SetModTime(const std::string& path, std::time_t time);
  static std::time_t BaseTime();

  // Runs the add operation as the adapter does: "A" on Arc() with every file below
  // "src" (recursing, names relative to "src"), then the test's own settings. Returns
  // the exit code; a stop is caught as the adapter catches it.
  // pipeline: how non-solid entries reach the archive (streamed unless it says otherwise).
  int Add(const std::function<void(CommandData&)>& settings = {}, const AddPipeline& pipeline = {});

  // Names of the files below the test folder that look like work archives.
  std::vector<std::string> LeftoverWorkFiles() const;

  // Every file of a folder below the test folder by name, with its bytes: the archive
  // and its volumes, and anything a run left.
  std::map<std::string, std::string> FilesIn(const std::string& folder) const;

  TempDir Dir;
  AddUi Ui;
  StopSource Stop;  // the front end's Cancel
  Operation Op;
  bool Stopped = false;
};

}  // namespace qob::test
