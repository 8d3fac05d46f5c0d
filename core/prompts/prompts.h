#pragma once
// The questions an operation asks the user, with the logic of their answers: the
// operation's "all" answers (Operation::Answers), renaming, and what Cancel does. The front end only shows
// the dialog (UserInterface); everything that decides lives here, so that the console,
// the window program and the tests behave alike.

#include <cstdint>
#include <string>

#include "core/file/file.h"
#include "core/operation/operation.h"

namespace qob {

// The answer of an overwrite or replace prompt.
enum class OverwriteAnswer { Yes, No, All, Rename, Cancel };

// Asks whether the existing file `name` may be overwritten. With Rename, name holds
// the new name.
OverwriteAnswer AskOverwrite(Operation& op, std::string& name);
// The same, showing the archived file's size and time beside the existing file's.
OverwriteAnswer AskReplace(Operation& op, std::string& name, std::int64_t archivedSize,
                           std::uint32_t archivedTime);

// Why a creation did not happen.
enum class SkipReason { None = 0, Skipped = 1, Cancelled = 2 };

// Creates `name`, asking first when it exists (mode: OVERWRITE_ASK, _ALL or _SKIP). A
// renamed file changes `name`. Cancel stops the operation with the user break. Used for
// volumes, self-extracting conversion and repair. `source`, when given, is a file the
// operation reads: a final name that leads to it is not created (creating would empty
// it), and false comes back with errno EEXIST and no skip reason.
bool CreateNewFile(File& file, std::string& name, int mode, SkipReason* skipped = nullptr,
                   const File* source = nullptr);

// CreateNewFile's questions without the creation, for a file written under a work name
// that takes `name` when complete: true when the (perhaps renamed) name is free or the
// user agreed to replace what is there.
bool ClaimNewName(Operation& op, std::string& name, int mode, SkipReason* skipped = nullptr);

// CreateNewFile for extraction: asks with the archived size and time, and on Cancel returns
// false with SkipReason::Cancelled (the user-break flag then stops the operation at its
// next check, without a "Cannot create" message).
bool CreateOutputFile(File& file, std::string& name, int mode, SkipReason& skipped, std::int64_t archivedSize,
                      std::uint32_t archivedTime);

// Asks for the password of an encrypted entry. True when one was given; it is at most
// MAX_PASSWORD_LENGTH characters.
bool AskPassword(Operation& op, std::string& password, const std::string& entryName);

// Asks for the disk holding the next volume; returns when the user says it is in,
// stops the operation with the user break on Cancel.
void AskNextVolume(Operation& op, const std::string& volumeName);

enum class SuspiciousAnswer { Yes, No, All };
// Asks whether the entry, whose header does not pass its checksum, is taken as found.
SuspiciousAnswer AskSuspiciousEntry(Operation& op, const std::string& entryName);

// Command-window reports.
void ShowArchiveAction(Operation& op, const std::string& archiveName, bool updating);
void ShowFileAction(Operation& op, const std::string& name, bool updating, bool repacking, bool analyzing);
// "Repacking %s", "Copying %s" or "Deleting %s" (neither flag).
void ShowCopyAction(Operation& op, const std::string& name, bool repacking, bool copying);

}  // namespace qob
