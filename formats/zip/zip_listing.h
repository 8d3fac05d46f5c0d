#pragma once
// ZipFormat: the listing reader of ZIP archives, plain or behind a self-extracting
// module. It lists from the central directory when the end record leads to one, with
// the one correction for a self-extracting file whose offsets count from the start of
// its ZIP data, and walks the local headers from the start of the data when there is no
// usable directory (an archive cut off before its end). Sizes over 4 GB come from the
// Zip64 records; names, Unix modes and UTC times from the fields that carry them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/interfaces/arc_format.h"
#include "formats/interfaces/byte_source.h"
#include "formats/zip/zip_records.h"

namespace qob {

// Stored names longer than this are listed cut to it.
inline constexpr std::size_t ZIP_LISTED_NAME_MAX = 1023;

// Where the ZIP data of a file starts: 0 for an empty archive (the end record first),
// else the first local header found in the first bytes; -1 when there is none.
std::int64_t FindZipStart(std::span<const std::uint8_t> firstBytes);

class ZipFormat : public ArcFormat {
 public:
  // A local header at the very start, or an empty archive's end record, bids
  // BID_SIGNATURE, and BID_CHECKED_HEADER when the header's name fits in the bytes and
  // holds no zero byte; a local header further in (behind a module) bids BID_WEAK: four
  // bytes turn up inside other files.
  FormatBid Bid(std::span<const std::uint8_t> firstBytes) const override;
  bool Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) override;
  void Close(ArchiveInfo& info) override;
  ReadResult ReadItem(ListItem& item, ItemDetails& details) override;
  std::string_view GetTypeName() const override { return "ZIP"; }

 private:
  // The position of the end record, searched backwards from the end of the file.
  std::int64_t FindEndRecord();
  void ReadEnd(std::int64_t endPosition);
  ReadResult ReadCentral(ListItem& item, ItemDetails& details);
  ReadResult ReadLocal(ListItem& item, ItemDetails& details);
  // Reads the name and the extra field behind a header of headerSize bytes at Position
  // and fills the records.
  ReadResult ReadNameAndFill(std::size_t headerSize, ZipEntryHeader& header, bool central, ListItem& item,
                             ItemDetails& details);
  // The position after a streamed entry's data: the next local or central header.
  std::int64_t NextHeaderAfter(std::int64_t dataStart) const;

  ByteSource Source;
  std::int64_t StartOffset = 0;
  std::int64_t Position = 0;
  bool LocalMode = false;
  bool FirstRead = true;
  bool EndHasComment = false;
  bool ArchiveComment = false;
};

}  // namespace qob
