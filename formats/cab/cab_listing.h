#pragma once
// CabFormat: the listing reader of cabinets. It finds the cabinet header in the first
// bytes (also behind a self-extracting module), then reads the entry records one after
// another; everything else about a cabinet is done by the cabinet tool (ExtCommand).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/interfaces/arc_format.h"
#include "formats/interfaces/byte_source.h"

namespace qob {

class CabFormat : public ArcFormat {
 public:
  // A header whose sizes, version and folder count make sense bids
  // BID_CHECKED_HEADER at the start of the file and BID_SIGNATURE further in.
  FormatBid Bid(std::span<const std::uint8_t> firstBytes) const override;
  bool Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) override;
  void Close(ArchiveInfo& info) override;
  ReadResult ReadItem(ListItem& item, ItemDetails& details) override;
  std::string_view GetTypeName() const override { return "CAB"; }

 private:
  void ReadFolderMethods(std::span<const std::uint8_t> header);

  ByteSource Source;
  std::int64_t StartOffset = 0;
  std::int64_t Position = 0;
  std::int64_t FileSize = 0;
  unsigned EntriesLeft = 0;
  std::int32_t Version = 0;  // major * 256 + minor
  // The compression word of each folder record, by folder number.
  std::vector<std::uint16_t> FolderMethods;
};

}  // namespace qob
