#include "formats/qob/qob_listing.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format/archive_header.h"
#include "archive/format/block_constants.h"
#include "archive/format/block_header.h"
#include "archive/format/file_header.h"
#include "archive/format/header_checksum.h"
#include "archive/format/marker_block.h"
#include "archive/format/old_format.h"
#include "archive/format/recovery_block.h"
#include "archive/volumes/volume_name.h"
#include "core/file/dos_time.h"
#include "core/file/file_system.h"
#include "core/text/case.h"
#include "core/text/code_page.h"
#include "core/text/paths.h"

namespace qob {

namespace {

// Old-format entries: version 1.3, as the older decoders need it.
constexpr std::int32_t OLD_VERSION_CODE = 1 * 256 + 3;

// A walk over a set's names that has not met the name asked for after this many steps
// never will: the named file is not of that set.
constexpr int MOST_VOLUMES = 100000;

using Got = ByteSource::Got;

struct SignatureAt {
  std::size_t Offset;
  bool Old;
};

// The first offset of the first bytes where either signature stands; the signature may
// stand behind a self-extracting module.
std::optional<SignatureAt> FindSignature(std::span<const std::uint8_t> firstBytes) {
  for (std::size_t i = 0; i + MARKER_SIZE < firstBytes.size(); ++i) {
    const std::span<const std::uint8_t> rest = firstBytes.subspan(i);
    if (IsOldSignature(rest)) return SignatureAt{i, true};
    if (IsMarkerBlock(rest)) return SignatureAt{i, false};
  }
  return std::nullopt;
}

// The first volume of a set is named .qob, or .run (.exe from Windows) when it extracts
// itself.
bool NamesFirstVolume(std::string_view fileName) {
  const std::string_view name = FileNamePart(fileName);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = name.substr(dot + 1);
  return CompareNoCase(extension, "qob") == 0 || IsSelfExtractingExtension(extension);
}

// The place of `name` in the set that begins with `first`, 1 for the first; 0 when the
// names of the set never reach it.
int VolumeNumberIn(const std::string& first, const std::string& name) {
  std::string current = first;
  for (int number = 1; number < MOST_VOLUMES; ++number) {
    if (current == name) return number;
    std::string next = AdvanceVolumeName(current);
    if (next == current) return 0;
    current = std::move(next);
  }
  return 0;
}

// The version needed to extract as major * 256 + minor from the format's 10 * major + minor.
std::int32_t VersionCode(std::uint8_t version) {
  return version / 10 * 256 + version % 10;
}

// The method as the -m switch names it: 0 store to 5 best. The older layout numbers
// its methods from 0 as the same scale.
std::string MethodName(std::uint8_t method) {
  static constexpr std::array<std::string_view, 6> NAMES = {"Store",  "Fastest", "Fast",
                                                            "Normal", "Good",    "Best"};
  const int index = method >= METHOD_STORE ? method - METHOD_STORE : method;
  if (index < static_cast<int>(NAMES.size())) return std::string(NAMES[static_cast<std::size_t>(index)]);
  return "Method " + std::to_string(index);
}

}  // namespace

FormatBid QobFormat::Bid(std::span<const std::uint8_t> firstBytes) const {
  const std::optional<SignatureAt> found = FindSignature(firstBytes);
  if (!found) return BID_NONE;
  if (found->Old) return found->Offset == 0 ? BID_SIGNATURE : BID_WEAK;
  ArchiveHeader header;
  const bool checked =
      DecodeArchiveHeader(firstBytes.subspan(found->Offset + MARKER_SIZE), header) == HEADER_OK;
  return checked ? BID_CHECKED_HEADER : BID_SIGNATURE;
}

std::optional<QobFormat::VolumeStart> QobFormat::OpenVolume(const std::string& fileName,
                                                            std::span<const std::uint8_t> firstBytes) {
  if (!Source.Open(fileName)) return std::nullopt;
  std::vector<std::uint8_t> ownBytes;
  if (firstBytes.empty()) {
    ownBytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(Source.Size(), FORMAT_DETECT_BYTES)));
    if (Source.ReadAt(0, ownBytes) != Got::All) ownBytes.clear();
    firstBytes = ownBytes;
  }
  const std::optional<SignatureAt> found = FindSignature(firstBytes);
  std::array<std::uint8_t, ARCHIVE_HEADER_SIZE> bytes{};
  ArchiveHeader header;
  const std::int64_t headerStart = found ? static_cast<std::int64_t>(found->Offset + MARKER_SIZE) : 0;
  if (!found || found->Old || Source.ReadAt(headerStart, bytes) != Got::All ||
      !ReadArchiveHeaderFields(bytes, header)) {
    Source.Close();
    return std::nullopt;
  }
  VolumeStart start;
  start.Offset = static_cast<std::int64_t>(found->Offset);
  start.Flags = header.Flags;
  // Any position in the reserved fields marks an authenticity block, whichever form.
  if (header.AuthPosition() != 0) start.Flags |= MHD_AUTH;
  start.FirstHeader = headerStart + header.HeadSize;
  return start;
}

bool QobFormat::Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) {
  Source.Close();
  OldFormat = false;
  ArchiveFlags = 0;
  VolumeFlags = 0;
  VolumesSeen.clear();
  FirstVolume.clear();
  VolumeNumber = 0;
  StartsEarlier = false;
  MissingVolume.clear();
  LastContinued = false;
  SetEnded = false;
  RecoverySize = 0;
  RecoveryPercent = -1;
  PendingItem.reset();
  PendingResult.reset();
  const std::optional<SignatureAt> found = FindSignature(firstBytes);
  if (!found) return false;
  VolumeName = fileName;
  VolumesSeen.insert(fileName);
  StartOffset = static_cast<std::int64_t>(found->Offset);

  if (found->Old) {
    std::array<std::uint8_t, OLD_ARCHIVE_HEADER_SIZE> bytes{};
    OldArchiveHeader header;
    if (!Source.Open(fileName) || Source.ReadAt(StartOffset, bytes) != Got::All ||
        !ReadOldArchiveHeaderFields(bytes, header)) {
      Source.Close();
      return false;
    }
    OldFormat = true;
    ArchiveFlags = header.Flags;
    Position = StartOffset + header.HeadSize;
    return true;
  }
  const std::optional<VolumeStart> start = OpenVolume(fileName, firstBytes);
  if (!start) return false;
  ArchiveFlags = VolumeFlags = start->Flags;
  Position = start->FirstHeader;
  if (ArchiveFlags & MHD_VOLUME) {
    VolumeNumber = 1;
    if (!NamesFirstVolume(fileName)) StartAtFirstVolume(fileName, firstBytes);
  }
  return true;
}

void QobFormat::StartAtFirstVolume(const std::string& fileName, std::span<const std::uint8_t> firstBytes) {
  for (const char* extension : {"qob", SFX_EXTENSION, "exe"}) {
    const std::string first = ReplaceExtension(fileName, extension);
    if (first == fileName || !FileExists(first)) continue;
    const std::optional<VolumeStart> start = OpenVolume(first, {});
    if (!start || !(start->Flags & MHD_VOLUME)) continue;
    FirstVolume = VolumeName = first;
    VolumesSeen = {first};
    VolumeNumber = VolumeNumberIn(first, fileName);
    StartOffset = start->Offset;
    ArchiveFlags = VolumeFlags = start->Flags;
    Position = start->FirstHeader;
    return;
  }
  // The set begins in a volume that is not here: what this one holds is still listed.
  StartsEarlier = true;
  VolumeNumber = 0;
  const std::optional<VolumeStart> start = OpenVolume(fileName, firstBytes);
  if (!start) SetEnded = true;
}

bool QobFormat::OpenNextVolume() {
  if (!(VolumeFlags & MHD_VOLUME)) return false;
  std::string next = AdvanceVolumeName(VolumeName);
  // A name that comes round again would list the set for ever.
  if (next == VolumeName || VolumesSeen.contains(next)) return false;
  const std::optional<VolumeStart> start = FileExists(next) ? OpenVolume(next, {}) : std::nullopt;
  if (!start || !(start->Flags & MHD_VOLUME)) {
    // Only an entry that goes on shows that the set does.
    if (LastContinued) MissingVolume = std::move(next);
    return false;
  }
  VolumeName = next;
  VolumesSeen.insert(std::move(next));
  VolumeFlags = start->Flags;
  Position = start->FirstHeader;
  return true;
}

void QobFormat::Close(ArchiveInfo& info) {
  info.TypeName = std::string(GetTypeName());
  info.SfxOffset = StartOffset;
  info.Volume = (ArchiveFlags & MHD_VOLUME) != 0;
  info.Comment = (ArchiveFlags & MHD_COMMENT) != 0;
  info.Locked = (ArchiveFlags & MHD_LOCK) != 0;
  info.Solid = (ArchiveFlags & MHD_SOLID) != 0;
  info.Authenticity = (ArchiveFlags & MHD_AUTH) != 0;
  info.RecoveryRecord = (ArchiveFlags & MHD_PROTECT) != 0;
  info.RecoverySize = RecoverySize;
  info.RecoveryPercent = RecoveryPercent;
  info.Signature = info.Authenticity ? AuthenticityState::UNCHECKED : AuthenticityState::NONE;
  info.FirstVolume = FirstVolume;
  info.VolumeNumber = VolumeNumber;
  info.VolumesRead = static_cast<int>(VolumesSeen.size());
  info.StartsEarlier = StartsEarlier;
  info.MissingVolume = MissingVolume;
  Source.Close();
}

bool QobFormat::IsVolume() const {
  return (ArchiveFlags & MHD_VOLUME) != 0;
}

ReadResult QobFormat::ReadItem(ListItem& item, ItemDetails& details) {
  if (PendingItem) {
    item = std::move(*PendingItem);
    details = PendingDetails;
    PendingItem.reset();
  } else if (PendingResult) {
    const ReadResult result = *PendingResult;
    PendingResult.reset();
    return result;
  } else {
    if (SetEnded) return READ_END;
    if (!Source.IsOpen()) return READ_FAILED;
    if (OldFormat) return ReadOldItem(item, details);
    const ReadResult result = ReadInSet(item, details);
    if (result != READ_OK) return result;
  }
  // An entry continued over volumes is one entry: its parts' packed sizes add up, and
  // each part already carries the whole unpacked size.
  while (details.ContinuedAfter) {
    ListItem part;
    ItemDetails partDetails;
    const ReadResult result = ReadInSet(part, partDetails);
    if (result == READ_END) break;
    if (result != READ_OK) {
      PendingResult = result;
      break;
    }
    if (!partDetails.ContinuedBefore || part.Name != item.Name) {
      PendingItem = std::move(part);
      PendingDetails = partDetails;
      break;
    }
    item.PackedSize += part.PackedSize;
    details.ContinuedAfter = partDetails.ContinuedAfter;
    details.HeaderBroken = details.HeaderBroken || partDetails.HeaderBroken;
  }
  return READ_OK;
}

ReadResult QobFormat::ReadInSet(ListItem& item, ItemDetails& details) {
  if (SetEnded) return READ_END;
  for (;;) {
    const ReadResult result = ReadCurrentItem(item, details);
    if (result == READ_OK) LastContinued = details.ContinuedAfter;
    if (result != READ_END) return result;
    if (!OpenNextVolume()) {
      SetEnded = true;
      return READ_END;
    }
  }
}

void QobFormat::NoteRecoveryRecord(std::int64_t position) {
  // Each volume protects itself; the first volume's record speaks for the set.
  if (VolumesSeen.size() != 1) return;
  std::array<std::uint8_t, RECOVERY_HEADER_SIZE> bytes{};
  RecoveryBlock block;
  if (Source.ReadAt(position, bytes) != Got::All || DecodeRecoveryBlock(bytes, block) != HEADER_OK ||
      block.DataBlocks == 0)
    return;
  RecoverySize = block.HeadSize + static_cast<std::uint64_t>(block.DataSize);
  RecoveryPercent = 100.0 * block.RecSectors / block.DataBlocks;
}

void QobFormat::FillCommonDetails(std::uint16_t flags, ItemDetails& details) const {
  details.SolidArchive = (ArchiveFlags & MHD_SOLID) != 0;
  details.HasComment = (flags & LHD_COMMENT) != 0;
  details.Encrypted = (flags & LHD_PASSWORD) != 0;
  details.ContinuedBefore = (flags & LHD_SPLIT_BEFORE) != 0;
  details.ContinuedAfter = (flags & LHD_SPLIT_AFTER) != 0;
}

// A header cut off by the end of the file is an unexpected end, like a header that
// points past it; only a read the system refuses is a failed read.
ReadResult QobFormat::ReadCurrentItem(ListItem& item, ItemDetails& details) {
  while (true) {
    if (Position > Source.Size()) return READ_TRUNCATED;
    std::array<std::uint8_t, FILE_HEADER_LARGE_SIZE> head{};
    const std::span<std::uint8_t> fixedPart(head.data(), FILE_HEADER_SIZE);
    std::size_t available = 0;
    const Got got = Source.ReadAt(Position, fixedPart, &available);
    if (got == Got::Failed) return READ_FAILED;
    if (got == Got::Nothing) return READ_END;
    // The block's own kind decides how much of it there must be: other blocks may be
    // shorter than a file header and end the file.
    BlockHeader block;
    if (!ReadBlockFields(fixedPart.first(available), block)) return READ_TRUNCATED;
    std::int64_t next = Position + block.HeadSize;
    if (block.Flags & LONG_BLOCK) {
      if (available < LONG_BLOCK_HEADER_SIZE) return READ_TRUNCATED;
      next += block.DataSize;
    }
    if (block.HeadType != BLOCK_FILE) {
      if (next <= Position) return READ_BROKEN;
      if (block.HeadType == BLOCK_RECOVERY) NoteRecoveryRecord(Position);
      Position = next;
      continue;
    }
    if (got != Got::All) return READ_TRUNCATED;

    const std::size_t fixedSize = FileHeaderFixedSize(block.Flags);
    if (block.Flags & LHD_LARGE) {
      const Got gotHigh = Source.ReadAt(Position + static_cast<std::int64_t>(FILE_HEADER_SIZE),
                                        std::span(head).subspan(FILE_HEADER_SIZE));
      if (gotHigh == Got::Failed) return READ_FAILED;
      if (gotHigh == Got::Nothing) return READ_END;
      if (gotHigh == Got::Part) return READ_TRUNCATED;
    }
    FileHeaderRecord header;
    ReadFileHeaderFixedPart(std::span(head).first(fixedSize), header);
    // A high half that would carry the next position past what a file offset can hold
    // cannot be a real size.
    if (header.PackSizeHigh > static_cast<std::uint64_t>(INT64_MAX - next) >> 32) return READ_BROKEN;
    next += static_cast<std::int64_t>(header.PackSizeHigh) << 32;
    if (next <= Position || header.NameSize > MAX_STORED_NAME ||
        fixedSize + header.NameSize > header.HeadSize)
      return READ_BROKEN;

    std::string name(header.NameSize, '\0');
    const Got gotName = Source.ReadAt(Position + static_cast<std::int64_t>(fixedSize),
                                      {reinterpret_cast<std::uint8_t*>(name.data()), name.size()});
    if (gotName == Got::Failed) return READ_FAILED;
    if (gotName != Got::All) return READ_TRUNCATED;
    std::vector<std::uint8_t> covered(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(fixedSize));
    covered.insert(covered.end(), name.begin(), name.end());
    details.HeaderBroken = !HeaderChecksumMatches(covered, covered.size());

    // The attributes column shows Windows bits; a Unix mode is shown apart, as it is.
    item.UnixMode = AttributeKindOf(header.HostOS) == AttributeKind::UnixMode ? header.FileAttr : 0;
    item.Attributes = WindowsAttributesOf(header.HostOS, header.Flags, header.FileAttr);
    item.Name = OemToAnsi(name);
    item.PackedSize = static_cast<std::uint64_t>(header.PackSizeHigh) << 32 | header.PackSizeLow;
    item.UnpackedSize = static_cast<std::uint64_t>(header.UnpSizeHigh) << 32 | header.UnpSizeLow;
    item.Modified = FromDosTime(header.FileTime);

    details.Host = std::string(HostSystemText(header.HostOS));
    FillCommonDetails(header.Flags, details);
    details.Dictionary = static_cast<std::int32_t>(ListedDictionaryKB(header.Flags));
    details.Version = VersionCode(header.UnpVer);
    details.Crc = header.FileCRC;
    details.CrcKnown = true;
    details.Method = MethodName(header.Method);

    Position = next;
    return READ_OK;
  }
}

ReadResult QobFormat::ReadOldItem(ListItem& item, ItemDetails& details) {
  if (Position > Source.Size()) return READ_TRUNCATED;
  std::array<std::uint8_t, OLD_FILE_HEADER_SIZE> head{};
  const Got got = Source.ReadAt(Position, head);
  if (got == Got::Failed) return READ_FAILED;
  if (got == Got::Nothing) return READ_END;
  if (got == Got::Part) return READ_TRUNCATED;

  OldFileHeader header;
  ReadOldFileHeaderFields(head, header);
  const std::int64_t next = Position + header.HeadSize + header.PackSize;
  if (next <= Position || OLD_FILE_HEADER_SIZE + header.NameSize > header.HeadSize) return READ_BROKEN;

  std::string name(header.NameSize, '\0');
  const Got gotName = Source.ReadAt(Position + static_cast<std::int64_t>(OLD_FILE_HEADER_SIZE),
                                    {reinterpret_cast<std::uint8_t*>(name.data()), name.size()});
  if (gotName == Got::Failed) return READ_FAILED;
  if (gotName != Got::All) return READ_TRUNCATED;

  item.Name = std::move(name);
  item.Attributes = header.FileAttr;
  item.PackedSize = header.PackSize;
  item.UnpackedSize = header.UnpSize;
  item.Modified = FromDosTime(header.FileTime);

  // The older layout was written on DOS only.
  details.Host = std::string(HostSystemText(HOST_MSDOS));
  FillCommonDetails(header.Flags, details);
  details.Dictionary = static_cast<std::int32_t>(SMALLEST_DICTIONARY_KB);
  details.Version = OLD_VERSION_CODE;
  // The older layout keeps a 16-bit checksum.
  details.Crc = header.FileCRC;
  details.CrcKnown = true;
  details.Method = MethodName(header.Method);

  Position = next;
  return READ_OK;
}

}  // namespace qob
