// Arbitrary bytes through the CAB, ARJ and LZH listing readers, each bidding and, when
// it bids, opening the file and reading it to its end as the shell would. A reader must
// end without a crash, a hang or a read outside a buffer, whatever the bytes, and a
// header that lies about its sizes must end the listing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/arj/arj_comment.h"
#include "formats/arj/arj_listing.h"
#include "formats/cab/cab_listing.h"
#include "formats/lzh/lzh_listing.h"
#include "tests/fuzz/memory_input_file.h"

namespace {

// More reads than the input has bytes means a reader that does not advance.
void ReadToEnd(qob::ArcFormat& reader, const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> first = bytes.first(std::min(bytes.size(), qob::FORMAT_DETECT_BYTES));
  if (reader.Bid(first) == qob::BID_NONE || !reader.Open(path, first)) return;
  for (std::size_t reads = 0;; ++reads) {
    if (reads > bytes.size() + 1) __builtin_trap();
    qob::ListItem item;
    qob::ItemDetails details;
    if (reader.ReadItem(item, details) != qob::READ_OK) break;
  }
  qob::ArchiveInfo info;
  reader.Close(info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qob::fuzz::MemoryInputFile input("fuzz_ext_listing");
  const std::string& path = input.Fill(data, size);
  const std::span<const std::uint8_t> bytes(data, size);
  qob::CabFormat cab;
  ReadToEnd(cab, path, bytes);
  qob::ArjFormat arj;
  ReadToEnd(arj, path, bytes);
  (void)qob::ReadArjComment(path);
  qob::LzhFormat lzh;
  ReadToEnd(lzh, path, bytes);
  return 0;
}
