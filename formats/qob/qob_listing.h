#pragma once
// QobFormat: the listing reader of QOB archives. It finds the signature (also behind a
// self-extracting module, and in the older 1.x layout), then walks the block headers
// through the format's field readers, which check nothing, and reports each file entry,
// without the checks and the decoding of the full archive reader: a list must show what
// can be shown.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/interfaces/arc_format.h"
#include "formats/interfaces/byte_source.h"

namespace qob {

class QobFormat : public ArcFormat {
 public:
  // The 7-byte marker bids BID_SIGNATURE, wherever it stands in the first bytes (a
  // self-extracting module comes first), and BID_CHECKED_HEADER when the archive header
  // behind it passes its checksum. The older layout's 4-byte signature has no checksum
  // to check: BID_SIGNATURE at the start of the file, BID_WEAK further in.
  FormatBid Bid(std::span<const std::uint8_t> firstBytes) const override;
  bool Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) override;
  void Close(ArchiveInfo& info) override;
  ReadResult ReadItem(ListItem& item, ItemDetails& details) override;
  bool IsVolume() const override;
  std::string_view GetTypeName() const override { return "QOB"; }

 private:
  ReadResult ReadCurrentItem(ListItem& item, ItemDetails& details);
  ReadResult ReadOldItem(ListItem& item, ItemDetails& details);
  void FillCommonDetails(std::uint16_t flags, ItemDetails& details) const;

  ByteSource Source;
  std::int64_t StartOffset = 0;  // where the signature lies; above 0 behind an SFX module
  bool OldFormat = false;
  std::uint32_t ArchiveFlags = 0;
  std::int64_t Position = 0;  // of the next header to read
};

}  // namespace qob
