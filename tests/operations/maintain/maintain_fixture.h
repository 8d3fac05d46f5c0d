#pragma once
// What the maintenance tests share: a temporary folder, a recording user interface, a
// way to run an operation as the command adapter does, and views of an archive that
// catch a rewrite's faults: each block's bytes as stored, the main header's flags, the
// comment, and the files that extraction gets out of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/operation/operation.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/run_extraction.h"
#include "tests/support/temp_dir.h"

namespace qob::test {

// An archive as the reader finds it.
struct ArchiveView {
  bool Recognised = false;
  std::uint16_t MainFlags = 0;
  std::uint32_t SfxSize = 0;
  std::string Comment;
  // Each file entry's bytes (header and packed data) as stored, by name; and the types
  // of the other blocks in order.
  std::map<std::string, std::string> RawEntries;
  std::vector<std::string> EntryNames;
  std::vector<std::uint16_t> EntryFlags;
  std::vector<std::uint8_t> OtherBlockTypes;
};
ArchiveView ViewArchive(const std::string& path);

// Makes a current-format archive lose its first bytes' meaning for a rewrite: the main
// header's flags are changed in place and its checksum made to match.
void SetMainHeaderFlags(const std::string& path, std::uint16_t flags);

// An archive of the older 1.x layout with one stored entry.
void WriteOldFormatArchive(const std::string& path);

// A stand-in self-extracting module: bytes that hold no marker.
std::string ModuleBytes(std::size_t size, char fill);

// Runs the operation as the adapter does, with the given user interface: a fresh
// operation, its command data filled by settings (when given), stops caught. Returns
// the exit code.
int RunOperation(UserInterface& ui, const std::function<void(Operation&)>& operation,
                 const std::function<void(CommandData&)>& settings);

class MaintainTest : public ::testing::Test {
 protected:
  // RunOperation with the recording interface.
  int Run(const std::function<void(Operation&)>& operation,
          const std::function<void(CommandData&)>& settings);
  // The same for one archive.
  int RunOn(const std::function<void(Operation&)>& operation, const std::string& archive,
            const std::function<void(CommandData&)>& settings = {});

  // Every entry extracted with its folders into a fresh folder (a test run "T" when
  // testOnly).
  ExtractionRun ExtractAll(const std::string& archive, bool testOnly = false);

  // The status lines (ShowStatus) and reports the operations made.
  bool Said(const std::string& text) const;

  // Names in the folder that look like work archives.
  std::vector<std::string> LeftoverWorkFiles() const;

  TempDir Dir;
  RecordingUi Ui;
  int ExtractCount = 0;
};

}  // namespace qob::test
