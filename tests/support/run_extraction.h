#pragma once
// Runs the extraction operation over a whole archive, as the operation tests check what
// an archive holds: "T" tests every entry, "X" extracts with paths into a folder. The
// test binary links the extraction module (DEPS extract).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/operation/operation.h"
#include "core/operation/user_interface.h"
#include "operations/extract/extract.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {

struct ExtractionRun {
  int ExitCode = -1;
  std::vector<Diagnostic> Rows;              // what the operation reported
  std::map<std::string, std::string> Files;  // extracting: the files written, by path under the folder
};

// Extracting with paths empties the folder (creating it when missing) first. No dialog is answered:
// a password comes from `password` only. Inline, so that only the test binaries that
// use it link the extraction module.
inline ExtractionRun RunExtraction(CommandKind command, const std::string& archive,
                                   const std::string& folder = {}, const std::string& password = {}) {
  namespace fs = std::filesystem;
  const bool extracting = command == CommandKind::ExtractWithPaths;
  if (extracting) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  RecordingUi ui;
  Operation op(ui);
  op.BeginOperation();
  op.EditCommand().Command = command;
  op.EditCommand().ArchiveNames.Add(archive);
  op.EditCommand().FileMasks.Add("*");
  op.EditCommand().DestinationFolder = folder;
  op.EditCommand().Password = password;
  try {
    ExtractArchives(op);
  } catch (const OperationStopped&) {
    // The exit code it carried is the operation's.
  }
  op.EndOperation();

  ExtractionRun run;
  run.ExitCode = op.ExitCode;
  run.Rows = ui.Rows;
  if (extracting) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file())
        run.Files[fs::relative(entry.path(), folder).generic_string()] = TempDir::Read(entry.path().string());
  }
  return run;
}

}  // namespace qob::test
