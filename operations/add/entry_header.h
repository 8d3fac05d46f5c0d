#pragma once
// The file headers the add operation writes for files and folders from disk, and the
// rules they share with repacked entries: the dictionary bits, the 64-bit sizes and the
// stored form of names.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/operation/file_header_record.h"
#include "core/operation/operation.h"
#include "operations/scan/add_list.h"

namespace qob {

// A dictionary size the compressor takes: the request rounded down to a power of two
// between 64 KB and 1 MB (0 and anything below 64 KB give 64 KB).
std::uint32_t UsableDictionary(std::uint32_t requested);

// The dictionary bits (0xE0 of the flags) of a dictionary size the compressor takes.
std::uint16_t DictionaryFlags(std::uint32_t dictionary);

// A header carries the high halves of its sizes (flag 0x100, version 26) when the size
// needs more than 32 bits or is above 0x80000000: packed data a little larger than such
// a file still fits the header whose size was fixed before the data was written.
bool NeedsLargeHeader(std::int64_t size);

// The archive name of a work-list item: the path mode applied, then the archive path
// prefix (with "\" separators, no "\" at either end) and a "\" put in front. Empty when
// nothing of the name is left.
std::string ArchiveNameForItem(const Operation& op, const AddList& list, const AddFileItem& item);

// The header of a new entry for a file or folder from disk, before its data: block type,
// flags (password, dictionary, solid continuation, folder, 64-bit sizes), the scanned
// size and time, method "0" + method, version 20 or 26. An item scanned on this system
// is stored as made on Unix (host 3) with its whole st_mode as its attributes, so that
// its permissions (and a kept link's type) come back; any other item keeps Windows
// attributes (host 2). The working name is the archive name; the header size is fixed
// when it is queued.
struct NewEntryOptions {
  int Method = 3;  // 0 store .. 5 best
  std::uint32_t Dictionary = 0;
  bool Encrypted = false;
  bool SolidContinuation = false;
};
FileHeaderRecord NewEntryHeader(const AddFileItem& item, const std::string& archiveName,
                                const NewEntryOptions& options);

// Folders and volume labels have no data: they are never opened, compressed or stored.
bool IsDataless(std::uint32_t attributes);

}  // namespace qob
