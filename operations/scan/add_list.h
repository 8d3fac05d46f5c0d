#pragma once
// The work list of the add operation: what is to be written to the new archive, one item
// per file or folder from disk and, later, per entry or block of the old archive. The
// file scan fills it with new files; the add operation appends the old archive's entries
// and decides each item's state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/dos_time.h"
#include "core/text/string_list.h"

namespace qob {

// What the add operation does with an item.
enum AddItemState : std::uint16_t {
  ITEM_SKIP = 0,        // dropped: a duplicate, or a new file that freshen does not want
  ITEM_NEW = 1,         // add a new file from disk
  ITEM_REPLACE = 2,     // replace an old entry by a file from disk
  ITEM_COPY = 3,        // copy an old entry unchanged
  ITEM_DROP = 4,        // leave an old entry out
  ITEM_COPY_BLOCK = 5,  // copy an old block that is not a file unchanged
};

// The group of files that no line of the file order list matches, when the list has no
// "$default" line.
inline constexpr std::uint32_t DEFAULT_FILE_GROUP = 30000;

struct AddFileItem {
  // Index of the item's name in AddList::Names. An index, not a pointer: it stays valid
  // while the name list grows, so names never have to be bound after the scan.
  std::size_t NameIndex = 0;
  std::int64_t Size = 0;
  std::uint32_t Attributes = 0;  // FileAttribute bits
  // The st_mode of a file or folder from disk (type and permission bits), which its
  // entry keeps; 0 for the old archive's entries.
  std::uint32_t UnixMode = 0;
  DosTime ModTime = 0;
  // Bytes of the name that belong to the scanned mask's folder (without its final "/"):
  // what path mode 2 leaves out of the stored name. Names are at most 1023 bytes.
  std::uint16_t NameOffset = 0;
  std::uint16_t State = ITEM_SKIP;
  std::uint32_t Group = 0;           // index of the first matching file order line
  std::uint32_t InsertionIndex = 0;  // order of appending; breaks every tie of the sorts
  std::int64_t OldPosition = 0;      // the entry's block in the old archive
};

class AddList {
 public:
  // Appends an item named name with the next insertion index; the other fields are the
  // caller's to fill. The reference is valid until the next Append.
  AddFileItem& Append(std::string_view name);

  const std::string& NameOf(const AddFileItem& item) const { return Names[item.NameIndex]; }

  void Reset();

  StringList Names;
  std::vector<AddFileItem> Items;
};

// The name an item is stored under in the archive for the path mode (PathModeValue):
// full paths lose their root ("/", "./", "../"), path mode 1 keeps the file name only,
// path mode 2 leaves out the NameOffset bytes of the scanned folder. Items keep disk
// paths with "/"; this is where they become archive names with "\". The archive path
// prefix and the name case are the add operation's to apply afterwards.
std::string ArchiveNameOf(const AddList& list, const AddFileItem& item, int pathMode);

}  // namespace qob
