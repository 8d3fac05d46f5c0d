/*
 * Lists a cabinet. Open finds the header in the first bytes, records where the entry records
 * begin, how many there are and the version, and reads the compression word of each folder record.
 * ReadItem then reads one entry record and its zero-ended name per call, counting down
 * EntriesLeft, and takes the method from the folder the entry names. Close fills the archive info
 * and closes the source, so Open must come before any ReadItem.
 */
#include "formats/cab/cab_listing.h"

#include <array>
#include <cstring>
#include <optional>

#include "core/bytes/little_endian.h"
#include "core/file/dos_time.h"

namespace qob {

namespace {

using Got = ByteSource::Got;

constexpr std::size_t CAB_HEADER_SIZE = 36;
// Fixed part of an entry record before its name: unpacked size at 0, folder at 8, date at 10, time
// at 12, attributes at 14.
constexpr std::size_t ENTRY_RECORD_SIZE = 16;
// A name with no zero within this many bytes makes the entry broken.
constexpr std::size_t MAX_ENTRY_NAME = 1024;
// Fixed part of a folder record, whose compression word is its last two bytes at offset 6; a
// per-folder reserved area may follow it.
constexpr std::size_t FOLDER_RECORD_SIZE = 8;
constexpr std::uint16_t CAB_FLAG_RESERVE_PRESENT = 0x0004;
// Folder numbers of entries that run over a cabinet boundary.
constexpr std::uint16_t FOLDER_CONTINUED_FROM_PREVIOUS = 0xFFFD;
constexpr std::uint16_t FOLDER_CONTINUED_TO_NEXT = 0xFFFE;
constexpr std::uint16_t FOLDER_CONTINUED_BOTH = 0xFFFF;

bool IsCabinetHeader(std::span<const std::uint8_t> at) {
  if (at.size() < CAB_HEADER_SIZE || std::memcmp(at.data(), "MSCF", 4) != 0) return false;
  const std::uint32_t cabinetSize = LoadLE32(at.data() + 8);
  const std::uint32_t firstEntry = LoadLE32(at.data() + 16);
  const std::uint8_t major = at[25];
  const std::uint16_t folders = LoadLE16(at.data() + 26);
  // These checks turn the four signature bytes into a believable header: a first-entry offset
  // below 64 KB, a major version from 1 to 31 and at least one folder.
  return cabinetSize > 4 && firstEntry > 4 && firstEntry < 65535 && major >= 1 && major <= 31 && folders != 0;
}

std::optional<std::size_t> FindCabinet(std::span<const std::uint8_t> firstBytes) {
  // i + 36 < size keeps a whole header in range, so a header ending exactly at the last byte read
  // is not found.
  for (std::size_t i = 0; i + CAB_HEADER_SIZE < firstBytes.size(); ++i)
    if (IsCabinetHeader(firstBytes.subspan(i))) return i;
  return std::nullopt;
}

std::string MethodName(std::uint16_t compression) {
  switch (compression & 0x000F) {
    case 0:
      return "Stored";
    case 1:
      return "MSZIP";
    case 2:
      return "Quantum";
    case 3:
      // Bits 8 to 12 are shown after the name: a word of 0x1503 gives "LZX:21".
      return "LZX:" + std::to_string((compression >> 8) & 0x1F);
    default:
      return "Unknown";
  }
}

}  // namespace

FormatBid CabFormat::Bid(std::span<const std::uint8_t> firstBytes) const {
  const std::optional<std::size_t> found = FindCabinet(firstBytes);
  if (!found) return BID_NONE;
  return *found == 0 ? BID_CHECKED_HEADER : BID_SIGNATURE;
}

bool CabFormat::Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) {
  Source.Close();
  FolderMethods.clear();
  const std::optional<std::size_t> found = FindCabinet(firstBytes);
  if (!found || !Source.Open(fileName)) return false;
  StartOffset = static_cast<std::int64_t>(*found);
  std::array<std::uint8_t, CAB_HEADER_SIZE> header{};
  if (Source.ReadAt(StartOffset, header) != Got::All) {
    Source.Close();
    return false;
  }
  FileSize = Source.Size();
  // The first-entry offset counts from the cabinet start, so a cabinet behind a module adds
  // StartOffset.
  Position = StartOffset + LoadLE32(header.data() + 16);
  EntriesLeft = LoadLE16(header.data() + 28);
  // Byte 25 is the major and byte 24 the minor version: version 1.3 gives 259.
  Version = header[25] * 256 + header[24];
  ReadFolderMethods(header);
  return true;
}

// The folder records follow the header (and its reserved area); each entry names its
// folder, whose record holds the compression. A record that cannot be read leaves the
// method unnamed.
void CabFormat::ReadFolderMethods(std::span<const std::uint8_t> header) {
  const std::uint16_t folders = LoadLE16(header.data() + 26);
  const std::uint16_t flags = LoadLE16(header.data() + 30);
  std::int64_t at = StartOffset + static_cast<std::int64_t>(CAB_HEADER_SIZE);
  std::size_t folderReserve = 0;
  if (flags & CAB_FLAG_RESERVE_PRESENT) {
    std::array<std::uint8_t, 4> reserve{};
    // Returning early leaves FolderMethods shorter than the folder count, and ReadItem then names
    // no method for the missing folders.
    if (Source.ReadAt(at, reserve) != Got::All) return;
    // Bytes 0 and 1 give the header's reserved size, skipped together with this 4-byte block; byte
    // 2 is the per-folder reserve that lengthens every record.
    folderReserve = reserve[2];
    at += 4 + LoadLE16(reserve.data());
  }
  const std::size_t recordSize = FOLDER_RECORD_SIZE + folderReserve;
  for (unsigned i = 0; i < folders; ++i) {
    std::array<std::uint8_t, FOLDER_RECORD_SIZE> record{};
    if (Source.ReadAt(at + static_cast<std::int64_t>(i * recordSize), record) != Got::All) return;
    FolderMethods.push_back(LoadLE16(record.data() + 6));
  }
}

void CabFormat::Close(ArchiveInfo& info) {
  info.TypeName = std::string(GetTypeName());
  info.SfxOffset = StartOffset;
  // Cabinet entries carry no packed sizes: the whole file stands for them.
  info.Packed = static_cast<std::uint64_t>(FileSize);
  Source.Close();
}

ReadResult CabFormat::ReadItem(ListItem& item, ItemDetails& details) {
  if (!Source.IsOpen()) return READ_FAILED;
  // EntriesLeft drops before any read, so an entry that fails still counts and the listing ends
  // after the header's count.
  if (EntriesLeft == 0) return READ_END;
  --EntriesLeft;
  if (Position > Source.Size()) return READ_TRUNCATED;
  std::array<std::uint8_t, ENTRY_RECORD_SIZE + MAX_ENTRY_NAME> bytes{};
  std::size_t received = 0;
  const Got got = Source.ReadAt(Position, bytes, &received);
  if (got == Got::Failed || got == Got::Nothing || received < ENTRY_RECORD_SIZE) return READ_FAILED;
  const std::uint8_t* nameStart = bytes.data() + ENTRY_RECORD_SIZE;
  const std::size_t nameRoom = received - ENTRY_RECORD_SIZE;
  const void* nul = std::memchr(nameStart, 0, nameRoom);
  // A name with no zero in the bytes read is broken rather than cut short.
  if (!nul) return READ_BROKEN;
  const std::size_t nameLength = static_cast<const std::uint8_t*>(nul) - nameStart;
  // Position moves past the record and its zero before the fields are decoded, so the next call
  // starts at the following record.
  Position += static_cast<std::int64_t>(ENTRY_RECORD_SIZE + nameLength + 1);

  const std::uint16_t folder = LoadLE16(bytes.data() + 8);
  item.Name.assign(reinterpret_cast<const char*>(nameStart), nameLength);
  item.Attributes = LoadLE16(bytes.data() + 14);
  item.UnpackedSize = LoadLE32(bytes.data());
  item.PackedSize = 0;
  // The date word forms the high half and the time word the low half of one DOS time.
  item.Modified =
      FromDosTime(static_cast<DosTime>(LoadLE16(bytes.data() + 10)) << 16 | LoadLE16(bytes.data() + 12));
  details.ContinuedBefore = folder == FOLDER_CONTINUED_FROM_PREVIOUS || folder == FOLDER_CONTINUED_BOTH;
  details.ContinuedAfter = folder == FOLDER_CONTINUED_TO_NEXT || folder == FOLDER_CONTINUED_BOTH;
  if (details.ContinuedBefore) item.Flags |= ITEM_CONTINUED_BEFORE;
  if (details.ContinuedAfter) item.Flags |= ITEM_CONTINUED_AFTER;
  // An entry continued from the previous cabinet belongs to this one's first folder,
  // one continued into the next to its last.
  const std::size_t folderIndex = details.ContinuedBefore  ? 0
                                  : details.ContinuedAfter ? FolderMethods.size() - 1
                                                           : folder;
  // With no folder records read, size() - 1 wraps to the largest size_t, and this check then
  // leaves Method unset; an out-of-range folder number does the same.
  if (folderIndex < FolderMethods.size()) details.Method = MethodName(FolderMethods[folderIndex]);
  details.Version = Version;
  details.Host = "Windows";
  return READ_OK;
}

}  // namespace qob
