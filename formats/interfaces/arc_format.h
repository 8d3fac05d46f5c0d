#pragma once
// The listing reader of one archive type. Readers only list: extraction and every change
// go through the command objects. A reader holds a file handle of its own only between
// a successful Open and Close.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/interfaces/archive_types.h"

namespace qob {

// How much of the start of a file the shell offers the readers to recognise it.
inline constexpr std::size_t FORMAT_DETECT_BYTES = 131072;

class ArcFormat {
 public:
  virtual ~ArcFormat() = default;

  // Whether firstBytes (the start of the file, at most FORMAT_DETECT_BYTES) carry this
  // type's signature. On success the reader has opened the file for reading and stands
  // at the first entry; on failure it holds no handle.
  virtual bool Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) = 0;

  // Copies the type name and the archive-level facts into info and closes the file.
  virtual void Close(ArchiveInfo& info) = 0;

  // Reads the next entry into the fresh records the caller passes.
  virtual ReadResult ReadItem(ListItem& item, ItemDetails& details) = 0;

  // Whether the archive is a volume of a multi-volume set.
  virtual bool IsVolume() const { return false; }

  virtual std::string_view GetTypeName() const = 0;
};

}  // namespace qob
