#include "core/prompts/prompts.h"

#include <cerrno>

#include "core/file/file_attributes.h"
#include "core/file/file_system.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/paths.h"

namespace qob {

namespace {

// Names in the dialogs are shown with the archive's separator.
std::string DisplayName(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

OverwriteAnswer AskAboutExisting(Operation& op, std::string& name, const OverwriteQuestion& question) {
  UserInterface& ui = op.Ui();
  if (op.Answers.AssumeYes || op.Answers.YesToAll) return OverwriteAnswer::Yes;
  if (op.Answers.NoToAll) return OverwriteAnswer::No;
  ui.Sound(0);
  while (true) {
    OverwriteReply reply = ui.ShowOverwriteDialog(question);
    switch (reply.Button) {
      case OverwriteButton::Yes:
        return OverwriteAnswer::Yes;
      case OverwriteButton::No:
        return OverwriteAnswer::No;
      case OverwriteButton::YesToAll:
        // Outside the interactive window the front end keeps the answer for the later
        // archives of the command line or group operation (CommandHost::TakeBackAnswers).
        op.Answers.YesToAll = true;
        return OverwriteAnswer::All;
      case OverwriteButton::NoToAll:
        op.Answers.NoToAll = true;
        return OverwriteAnswer::No;
      case OverwriteButton::Cancel:
        op.UserBreak = true;
        return OverwriteAnswer::Cancel;
      case OverwriteButton::Rename:
        // An empty new name is the rename dialog's Cancel: ask the first question again.
        if (reply.NewName.empty()) continue;
        name = reply.NewName.substr(0, 79);
        return OverwriteAnswer::Rename;
    }
  }
}

// The questions about an existing name that the creators share; only the question and
// what Cancel does differ. True when the (perhaps renamed) name may be written.
bool SettleExistingName(Operation& op, std::string& name, int mode, SkipReason& skipped, bool replaceForm,
                        std::int64_t archivedSize, std::uint32_t archivedTime) {
  skipped = SkipReason::None;
  while (FileExists(name)) {
    if (mode == OVERWRITE_SKIP) {
      skipped = SkipReason::Skipped;
      return false;
    }
    if (mode == OVERWRITE_ALL) break;
    OverwriteAnswer answer =
        replaceForm ? AskReplace(op, name, archivedSize, archivedTime) : AskOverwrite(op, name);
    if (answer == OverwriteAnswer::Yes) break;
    if (answer == OverwriteAnswer::No) {
      skipped = SkipReason::Skipped;
      return false;
    }
    if (answer == OverwriteAnswer::All) {
      mode = OVERWRITE_ALL;
      break;
    }
    if (answer == OverwriteAnswer::Cancel) {
      if (!replaceForm) op.StopOperation(EXIT_USER_BREAK);
      skipped = SkipReason::Cancelled;
      return false;
    }
    // Rename: test the new name in turn.
  }
  return true;
}

bool CreateAsking(File& file, std::string& name, int mode, SkipReason& skipped, bool replaceForm,
                  std::int64_t archivedSize, std::uint32_t archivedTime, const File* source = nullptr) {
  Operation& op = file.Op();
  if (!SettleExistingName(op, name, mode, skipped, replaceForm, archivedSize, archivedTime)) return false;
  if (source && IsSameFile(*source, name)) {
    errno = EEXIST;
    return false;
  }
  if (file.Create(name)) return true;
  // A read-only file that the user agreed to replace, or an output whose folders are
  // missing: clear the attributes, create the folders, and try once more.
  int firstError = errno;
  SetFileAttr(name, 0);
  CreatePathFolders(name);
  if (file.Create(name)) return true;
  if (errno == 0) errno = firstError;
  return false;
}

}  // namespace

OverwriteAnswer AskOverwrite(Operation& op, std::string& name) {
  OverwriteQuestion question;
  question.Name = DisplayName(name);
  return AskAboutExisting(op, name, question);
}

OverwriteAnswer AskReplace(Operation& op, std::string& name, std::int64_t archivedSize,
                           std::uint32_t archivedTime) {
  OverwriteQuestion question;
  question.Name = DisplayName(name);
  question.Replace = true;
  question.ArchivedSize = archivedSize;
  question.ArchivedTime = archivedTime;
  return AskAboutExisting(op, name, question);
}

bool CreateNewFile(File& file, std::string& name, int mode, SkipReason* skipped, const File* source) {
  SkipReason reason;
  bool created = CreateAsking(file, name, mode, reason, false, 0, 0, source);
  if (skipped) *skipped = reason;
  return created;
}

bool ClaimNewName(Operation& op, std::string& name, int mode, SkipReason* skipped) {
  SkipReason reason;
  bool claimed = SettleExistingName(op, name, mode, reason, false, 0, 0);
  if (skipped) *skipped = reason;
  return claimed;
}

bool CreateOutputFile(File& file, std::string& name, int mode, SkipReason& skipped, std::int64_t archivedSize,
                      std::uint32_t archivedTime) {
  return CreateAsking(file, name, mode, skipped, true, archivedSize, archivedTime);
}

bool AskPassword(Operation& op, std::string& password, const std::string& entryName) {
  op.Ui().Sound(0);
  std::optional<std::string> typed = op.Ui().ShowPasswordDialog(entryName);
  password = typed ? typed->substr(0, MAX_PASSWORD_LENGTH) : std::string();
  return !password.empty();
}

void AskNextVolume(Operation& op, const std::string& volumeName) {
  op.Ui().Sound(0);
  if (!op.Ui().ShowInsertNextVolume(volumeName)) op.StopOperation(EXIT_USER_BREAK);
}

SuspiciousAnswer AskSuspiciousEntry(Operation& op, const std::string& entryName) {
  switch (op.Ui().ShowSuspiciousEntryDialog("\"" + entryName + "\"")) {
    case SuspiciousButton::Yes:
      return SuspiciousAnswer::Yes;
    case SuspiciousButton::All:
      return SuspiciousAnswer::All;
    case SuspiciousButton::No:
      break;
  }
  return SuspiciousAnswer::No;
}

void ShowArchiveAction(Operation& op, const std::string& archiveName, bool updating) {
  op.Ui().ShowArchiveTitle(
      Text(updating ? TXT_UPDATING_ARCHIVE : TXT_CREATING_ARCHIVE, {NameOf(archiveName)}));
}

void ShowFileAction(Operation& op, const std::string& name, bool updating, bool repacking, bool analyzing) {
  int action = updating    ? TXT_ACTION_UPDATING
               : repacking ? TXT_ACTION_REPACKING
               : analyzing ? TXT_ACTION_ANALYZING
                           : TXT_ACTION_ADDING;
  // The counters first: a front end that redraws the bar after the new line sees the
  // new file's counts, never the last file's.
  op.Progress().StartFile(name);
  op.Ui().ShowFileAction(LoadText(action), name);
}

void ShowCopyAction(Operation& op, const std::string& name, bool repacking, bool copying) {
  int status = repacking ? TXT_STATUS_REPACKING : copying ? TXT_STATUS_COPYING : TXT_STATUS_DELETING;
  op.Ui().ShowStatus(Text(status, {name}));
}

}  // namespace qob
