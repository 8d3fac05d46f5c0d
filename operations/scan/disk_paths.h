#pragma once
// Disk paths as the scanners handle them: "/" separates folders. The text helpers of
// core/text work on archive names with "\"; these are their disk-side counterparts.

#include <string>
#include <string_view>

namespace qob {

// The part after the last "/"; the whole path without one.
std::string_view DiskNameOf(std::string_view path);

// The part up to and including the last "/"; empty without one.
std::string_view DiskFolderOf(std::string_view path);

// folder and name with one "/" between them; name alone for an empty folder.
std::string JoinDiskPath(std::string_view folder, std::string_view name);

// The path with every "/" turned into "\", the separator of archive names and of the
// mask functions.
std::string WithArchiveSeparators(std::string_view path);

}  // namespace qob
