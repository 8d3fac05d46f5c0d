#pragma once
// The listing of "qob l": the archive's line and its states (volume set, SFX module,
// lock, recovery record, signature, encrypted headers, comment), one line per entry
// (size, packed size, ratio, modification time, attributes, name) and the totals; "qob v"
// adds the archive's type, hosts and version and a second line per entry (checksum,
// method, host, version, flags). It is written against the shell's records only, so
// every archive type lists the same way.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line/command_line_record.h"
#include "cli/run_command.h"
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

// What the listing shows beside the reader's records.
struct ListingOptions {
  const char* TimeFormat;  // strftime format of the entries' times (listing_time.h)
  std::string Comment;     // the archive's comment as stored; empty for none
  // The technical listing ("qob v"): the reader's details of each entry, in the order of
  // the items, shown on a second line below it (technical_columns.h), and the archive's
  // type, hosts and version above. Null for the plain listing.
  const std::vector<ItemDetails>* Details = nullptr;
};

// The comment as the header shows it: a one-line comment of at most COMMENT_SHOWN
// characters whole, else its first line cut there and "..." after it.
inline constexpr std::size_t COMMENT_SHOWN = 60;
std::string CommentSummary(const std::string& comment);

void PrintArchiveListing(std::FILE* out, const std::string& archiveName, const ArchiveInfo& info,
                         const std::vector<ListItem>& items, const ListingOptions& options);

// Lists the shell's current archive, just opened from path: tests its authenticity
// block first as extraction and test do (unless -av- skips it), reports what the test
// and the headers' checksums found through the console, and prints the listing.
// Returns the exit code the archive gives the run: 1 for a signature that is broken or
// not trusted, 3 for a list cut short or a header that fails its checksum. technical
// asks for the technical listing.
int ListOpenedArchive(ConsoleRun& run, const std::string& path, const CommandLineRecord& record,
                      bool technical);

}  // namespace qob
