#pragma once
// QobFormat: the listing reader of QOB archives. It finds the signature (also behind a
// self-extracting module, and in the older 1.x layout), then walks the block headers
// through the format's field readers and reports each file entry, without the decoding
// of the full archive reader: a list must show what can be shown. A header that fails
// its checksum is still listed, and marked so.
//
// A volume set is listed as one archive: from its first volume (also when a later one is
// named) to its last, an entry continued over volumes once with its whole sizes.

#include <cstdint>
#include <optional>
#include <set>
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
  // What a volume's start gives: where its signature stands and its archive flags.
  struct VolumeStart {
    std::int64_t Offset = 0;
    std::uint32_t Flags = 0;
    std::int64_t FirstHeader = 0;
  };
  std::optional<VolumeStart> OpenVolume(const std::string& fileName,
                                        std::span<const std::uint8_t> firstBytes);
  // A later volume named: the set's first volume when it is there.
  void StartAtFirstVolume(const std::string& fileName, std::span<const std::uint8_t> firstBytes);
  // The next volume of the set opened, at its first header; false at the set's end.
  bool OpenNextVolume();
  ReadResult ReadInSet(ListItem& item, ItemDetails& details);
  ReadResult ReadCurrentItem(ListItem& item, ItemDetails& details);
  ReadResult ReadOldItem(ListItem& item, ItemDetails& details);
  void FillCommonDetails(std::uint16_t flags, ItemDetails& details) const;
  void NoteRecoveryRecord(std::int64_t position);

  ByteSource Source;
  std::int64_t StartOffset = 0;  // where the first volume's signature lies; above 0 behind an SFX module
  bool OldFormat = false;
  std::uint32_t ArchiveFlags = 0;  // of the first volume read
  std::uint32_t VolumeFlags = 0;   // of the volume being read
  std::int64_t Position = 0;       // of the next header to read

  std::string VolumeName;  // the volume being read
  std::set<std::string> VolumesSeen;
  std::string FirstVolume;
  int VolumeNumber = 0;
  bool StartsEarlier = false;
  std::string MissingVolume;
  bool LastContinued = false;  // the last part read goes on in the next volume
  bool SetEnded = false;       // the last volume has been read
  std::uint64_t RecoverySize = 0;
  double RecoveryPercent = -1;

  // An entry read ahead while looking for the rest of a continued one.
  std::optional<ListItem> PendingItem;
  ItemDetails PendingDetails;
  std::optional<ReadResult> PendingResult;
};

}  // namespace qob
