#pragma once
// ArjFormat: the listing reader of ARJ archives. It finds the main header in the first
// bytes (also behind a self-extracting module), notes the volume and comment flags, and
// walks the entry headers; extraction and changes go through the ARJ tool (ExtCommand).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/interfaces/arc_format.h"
#include "formats/interfaces/byte_source.h"

namespace qob {

class ArjFormat : public ArcFormat {
 public:
  // The two marker bytes with a plausible main header behind them: BID_CHECKED_HEADER
  // at the start of the file, BID_WEAK further in (two bytes turn up anywhere).
  FormatBid Bid(std::span<const std::uint8_t> firstBytes) const override;
  bool Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) override;
  void Close(ArchiveInfo& info) override;
  ReadResult ReadItem(ListItem& item, ItemDetails& details) override;
  std::string_view GetTypeName() const override { return "ARJ"; }

 private:
  ByteSource Source;
  std::int64_t StartOffset = 0;
  std::int64_t Position = 0;
  bool VolumeFlag = false;
  bool CommentFlag = false;
};

// Where the first main header stands in the first bytes of a file: the marker with a
// plausible header behind it (a size below 2.6 KB, a known host, the main header's type).
std::optional<std::size_t> FindArjMainHeader(std::span<const std::uint8_t> firstBytes);

// The host system of an ARJ header's host byte, as listings name it.
std::string_view ArjHostName(std::uint8_t host);

}  // namespace qob
