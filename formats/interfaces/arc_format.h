#pragma once
// The listing reader of one archive type. Readers only list: extraction and every change
// go through the command objects. Recognising a file (Bid) is apart from opening it
// (Open): the shell asks every reader for its bid and opens the file with the best one.
// A reader holds a file handle of its own only between a successful Open and Close.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/interfaces/archive_types.h"

namespace qob {

// How much of the start of a file the shell offers the readers to recognise it.
inline constexpr std::size_t FORMAT_DETECT_BYTES = 131072;

// How sure a reader is that the first bytes are an archive of its type. Short or common
// signatures (a few bytes that also turn up inside other files) bid weak, so that a
// reader whose header checks outbids them; equal bids are settled by the shell.
enum FormatBid : int {
  BID_NONE = 0,            // not this type
  BID_WEAK = 1,            // a signature that other files may hold by chance, or one found far in
  BID_SIGNATURE = 2,       // a signature that other files hardly ever hold
  BID_CHECKED_HEADER = 3,  // the signature and a header behind it whose checks pass
};

class ArcFormat {
 public:
  virtual ~ArcFormat() = default;

  // The reader's confidence that firstBytes (the start of the file, at most
  // FORMAT_DETECT_BYTES) begin an archive of its type. Reads nothing else and keeps no state.
  virtual FormatBid Bid(std::span<const std::uint8_t> firstBytes) const = 0;

  // Opens the file for reading after a bid above BID_NONE on the same firstBytes, and
  // stands at the first entry. False, holding no handle, when the archive cannot be read
  // after all (its header is cut off, the file cannot be opened): the shell then tries
  // the next bidder.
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
