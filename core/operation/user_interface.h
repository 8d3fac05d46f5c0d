#pragma once
// The one way the core talks to the user. The console archiver, the window program and
// the tests each implement it; the core never writes to a terminal or a window itself.
//
// The prompts' logic (the "all" answers, renaming, what Cancel does) lives in the core
// (core/prompts); the front end only shows a dialog and returns the button. A
// front end that cannot show a dialog keeps the defaults below, which are the dialog's
// Cancel or No answer.
//
// Threads: every call comes from the thread that runs the operation, which in the
// window program is a worker, never the window's thread. The calls are synchronous: a
// dialog returns the button the user chose, so a window program serves it with a
// blocking call into its window thread; a report returns at once. Progress is not a
// call: the operation writes ProgressCounters and the front end samples them. The
// object holds no state that the core writes: the "all" answers belong to the
// operation, the stop request to the front end's StopSource.

#include <cstdint>
#include <optional>
#include <string>

namespace qob {

// A row of the diagnostic list. Archive is the archive the message is about (empty for
// none); numbered rows are errors and warnings, unnumbered ones are notes such as the
// lines of a system error text.
struct Diagnostic {
  std::string Archive;
  std::string Text;
  bool Numbered = true;
};

enum class OverwriteButton { Yes, No, YesToAll, NoToAll, Rename, Cancel };

// What the overwrite or replace dialog shows. The existing file's size and time are
// looked up by the front end; the replace form also shows the archived file's.
struct OverwriteQuestion {
  std::string Name;
  bool Replace = false;
  std::int64_t ArchivedSize = 0;
  std::uint32_t ArchivedTime = 0;  // DosTime, local time
};

struct OverwriteReply {
  OverwriteButton Button = OverwriteButton::No;
  std::string NewName;  // with Rename
};

enum class CreateVolumeButton { Yes, No, CreateAll };
enum class SuspiciousButton { Yes, No, All };

class UserInterface {
public:
  virtual ~UserInterface() = default;

  // Adds a row to the diagnostic list (and the log, where the front end keeps one).
  virtual void AddDiagnostic(const Diagnostic& row) = 0;

  // Sets the operation text of the command window (for example "Erasing disk %c:").
  virtual void ShowOperationText(const std::string& text) {}

  // Dialogs. Each returns the button the user chose.
  virtual OverwriteReply ShowOverwriteDialog(const OverwriteQuestion& question) { return {}; }
  // The typed password, or nothing for Cancel.
  virtual std::optional<std::string> ShowPasswordDialog(const std::string& name) { return std::nullopt; }
  virtual CreateVolumeButton ShowCreateVolumeDialog(const std::string& volumeName) {
    return CreateVolumeButton::No;
  }
  // "Ambrix cannot find the next volume..." with OK (true) and Cancel.
  virtual bool ShowInsertNextVolume(const std::string& volumeName) { return false; }
  // "Disk full. Insert next." with OK (true) and Cancel.
  virtual bool ShowDiskFull() { return false; }
  // "Cannot create %s" with Retry (true) and Cancel.
  virtual bool ShowCannotCreateRetry(const std::string& name) { return false; }
  virtual SuspiciousButton ShowSuspiciousEntryDialog(const std::string& name) { return SuspiciousButton::No; }
  // A yes/no question in a message box (true = Yes).
  virtual bool AskYesNo(const std::string& text) { return false; }

  // The command window: its title ("Creating archive %s"), the action and file in hand
  // and a status line. The bars are drawn from the operation's ProgressCounters.
  virtual void ShowArchiveTitle(const std::string& title) {}
  virtual void ShowFileAction(const std::string& action, const std::string& name) {}
  virtual void ShowStatus(const std::string& text) {}

  // A beep: kind 0 for the end of long operations and prompts, 1 for diagnostic rows.
  virtual void Sound(int kind) {}
};

// A user interface that drops everything: for operations that nobody watches.
class SilentUserInterface : public UserInterface {
public:
  void AddDiagnostic(const Diagnostic&) override {}
};

}  // namespace qob
