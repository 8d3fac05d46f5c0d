#pragma once
// What the extraction tests share: a temporary folder with the archives and the
// destination below it, a recording user interface that can act after a dialog, and a
// way to run ExtractArchives as the command adapter does.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/operation/operation.h"
#include "operations/extract/extract.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {

// Runs a test's action once the overwrite dialog has been answered: the user's next
// click, such as Cancel while the file is written.
class ExtractUi : public RecordingUi {
 public:
  OverwriteReply ShowOverwriteDialog(const OverwriteQuestion& question) override {
    OverwriteReply reply = RecordingUi::ShowOverwriteDialog(question);
    if (AfterOverwriteDialog) AfterOverwriteDialog();
    return reply;
  }

  std::function<void()> AfterOverwriteDialog;
};

class ExtractTest : public ::testing::Test {
 protected:
  ExtractTest() : Op(Ui, Stop.Token()) { StartOver(); }

  // A fresh operation with the given command, an empty destination and no rows, for
  // tests that run several cases.
  void StartOver(CommandKind command = CommandKind::ExtractWithPaths) {
    Op.BeginOperation();
    Op.EditCommand().Command = command;
    Op.EditCommand().DestinationFolder = Out();
    Op.EditCommand().OverwriteMode = OVERWRITE_ALL;
    Ui.Rows.clear();
    Ui.FileActions.clear();
    std::filesystem::remove_all(Dir / "d1");
  }

  // The destination lies a few folders down, so that a name that climbed out of it
  // would still land inside the test folder, where Files() sees it.
  std::string Out() const { return Dir / "d1/d2/out"; }
  std::string OutFile(const std::string& name) const { return Out() + "/" + name; }

  // Builds an archive in the test folder; returns its (first volume's) path.
  std::string Build(const std::string& name, const std::vector<BuildEntry>& entries,
                    const BuildOptions& options = {}) {
    return BuildArchive(Dir / name, entries, options).front();
  }

  // Runs the operation over the archives and masks as the adapter would, and returns
  // its exit code (a stop is caught as the adapter catches it).
  int Extract(const std::vector<std::string>& archives, const std::vector<std::string>& masks = {"*"}) {
    for (const std::string& archive : archives) Op.EditCommand().ArchiveNames.Add(archive);
    for (const std::string& mask : masks) Op.EditCommand().FileMasks.Add(mask);
    try {
      ExtractArchives(Op);
    } catch (const OperationStopped& stop) {
      EXPECT_EQ(stop.ExitCode(), Op.ExitCode);
      Stopped = true;
    }
    return Op.ExitCode;
  }

  // Every regular file below the test folder, relative to it, sorted ("d1/d2/out/a.txt").
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir.Path()))
      if (entry.is_regular_file() && !entry.is_symlink())
        files.push_back(std::filesystem::relative(entry.path(), Dir.Path()).string());
    std::sort(files.begin(), files.end());
    return files;
  }

  // The texts of the numbered diagnostic rows, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const Diagnostic& row : Ui.Rows)
      if (row.Numbered) texts.push_back(row.Text);
    return texts;
  }

  TempDir Dir;
  ExtractUi Ui;
  StopSource Stop;  // the front end's Cancel
  Operation Op;
  bool Stopped = false;
};

// Text that compresses, the same for the same seed.
std::string SampleText(std::size_t size, std::uint32_t seed);

}  // namespace qob::test
