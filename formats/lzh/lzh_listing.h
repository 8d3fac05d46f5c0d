#pragma once
// LzhFormat: the listing reader of LHA archives. It finds the first entry header by its
// method text, then walks the entry headers of levels 0, 1 and 2 with the extended
// headers that name the entry (1) and its folder (2); extraction goes through the LHA
// tool (ExtCommand).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/interfaces/arc_format.h"
#include "formats/interfaces/byte_source.h"

namespace qob {

class LzhFormat : public ArcFormat {
 public:
  // A method text "-lh?-" with a header level below 3 behind it: BID_SIGNATURE at the
  // start of the file, BID_WEAK further in.
  FormatBid Bid(std::span<const std::uint8_t> firstBytes) const override;
  bool Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) override;
  void Close(ArchiveInfo& info) override;
  ReadResult ReadItem(ListItem& item, ItemDetails& details) override;
  std::string_view GetTypeName() const override { return "LZH"; }

 private:
  ByteSource Source;
  std::int64_t StartOffset = 0;
  std::int64_t Position = 0;
};

}  // namespace qob
