#pragma once
// The listing of "qob l": the archive's line, one line per entry (size, packed size,
// ratio, modification time, attributes, name) and the totals.

#include <cstdio>
#include <string>
#include <vector>

#include "core/operation/user_interface.h"
#include "formats/interfaces/archive_types.h"

namespace qob {

// The attributes as letters in fixed places, "D" folder, "R" read-only, "H" hidden,
// "S" system, "A" archive, "." where a bit is not set.
std::string AttributeLetters(std::uint32_t attributes);

// A Unix mode as "ls -l" shows it: the type ("-", "d", "l", "p", "s", "c", "b"), then
// read, write and execute for owner, group and others, with setuid, setgid and sticky
// as "s", "s" and "t" in the execute places ("S" and "T" without execute).
std::string UnixModeText(std::uint32_t mode);

// Showing an archive tests its authenticity block first, as extraction and test do: a
// broken block is reported through ui ("Invalid or broken authenticity information").
// Returns the exit code this gives the listing: 1 for a broken block, else 0.
int TestListedArchiveAuthenticity(UserInterface& ui, const std::string& archiveName);

void PrintArchiveListing(std::FILE* out, const std::string& archiveName, const ArchiveInfo& info,
                         const std::vector<ListItem>& items);

}  // namespace qob
