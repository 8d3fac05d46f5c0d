#include "formats/zip/zip_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/bytes/little_endian.h"
#include "core/file/dos_time.h"
#include "core/file/file_attributes.h"
#include "formats/zip/zip_names.h"

namespace qob {

namespace {

using Got = ByteSource::Got;

// The backward search for the end record: windows of this size, each overlapping the
// one behind it by 4 bytes so that a signature across their border is seen; the first
// starts this far before the end of the file; no more windows than this.
constexpr std::int64_t END_WINDOW = 1024;
constexpr std::int64_t END_WINDOW_STEP = 1020;
constexpr std::int64_t END_FIRST_WINDOW_BACK = 1006;
constexpr int END_WINDOW_COUNT = 64;

// How far a streamed entry's data is searched for the next header, in reads of this size.
constexpr std::size_t STREAM_SCAN_CHUNK = 65536;

constexpr std::int32_t LISTED_DICTIONARY_KB = 32;
// Host codes from 18 on have no name.
constexpr std::array<std::string_view, 18> HOST_NAMES = {
    "DOS",  "Amiga",   "VAX/VMS", "Unix",     "VM/CMS",        "Atari ST",     "OS/2", "Mac-OS", "Z-System",
    "CP/M", "TOPS-20", "Windows", "SMS/QDOS", "Acorn RISC OS", "Windows VFAT", "MVS",  "BeOS",   "Tandem"};

// The compression methods by the names ZIP tools list them with.
std::string MethodName(std::uint16_t method) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "Shrunk";
    case 6:
      return "Imploded";
    case 8:
      return "Deflated";
    case 9:
      return "Deflate64";
    case 12:
      return "BZip2";
    case 14:
      return "LZMA";
    case 93:
      return "Zstd";
    case 95:
      return "XZ";
    case 98:
      return "PPMd";
    case 99:
      return "AES";  // the real method is in the AES extra field
    default:
      return (method >= 2 && method <= 5) ? "Reduced" : "Method " + std::to_string(method);
  }
}

// DOS attribute bits kept in the list.
constexpr std::uint32_t DOS_ATTRIBUTE_MASK = 0x3F;

bool IsLocalHeaderAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (ZipSignatureOf(bytes.subspan(offset)) != ZIP_LOCAL_SIGNATURE) return false;
  // The method word: methods below 15, and no high byte.
  return bytes[offset + 8] < 15 && bytes[offset + 9] == 0;
}

std::int32_t VersionCode(std::uint8_t version) {
  return version / 10 * 256 + version % 10;
}

}  // namespace

std::int64_t FindZipStart(std::span<const std::uint8_t> firstBytes) {
  if (ZipSignatureOf(firstBytes) == ZIP_END_SIGNATURE) return 0;
  for (std::size_t i = 0; i + 10 < firstBytes.size(); ++i)
    if (IsLocalHeaderAt(firstBytes, i)) return static_cast<std::int64_t>(i);
  return -1;
}

FormatBid ZipFormat::Bid(std::span<const std::uint8_t> firstBytes) const {
  const std::int64_t start = FindZipStart(firstBytes);
  if (start < 0) return BID_NONE;
  if (start > 0) return BID_WEAK;
  if (ZipSignatureOf(firstBytes) == ZIP_END_SIGNATURE) return BID_SIGNATURE;
  ZipEntryHeader header;
  if (!DecodeZipLocalHeader(firstBytes, header) || header.NameLength == 0 ||
      ZIP_LOCAL_SIZE + header.NameLength > firstBytes.size())
    return BID_SIGNATURE;
  const auto name = firstBytes.subspan(ZIP_LOCAL_SIZE, header.NameLength);
  return std::find(name.begin(), name.end(), 0) == name.end() ? BID_CHECKED_HEADER : BID_SIGNATURE;
}

bool ZipFormat::Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) {
  Source.Close();
  const std::int64_t start = FindZipStart(firstBytes);
  if (!Source.Open(fileName)) return false;
  StartOffset = std::max<std::int64_t>(start, 0);
  FirstRead = true;
  EndHasComment = false;
  ArchiveComment = false;
  const std::int64_t end = FindEndRecord();
  // A module longer than the first bytes leaves only the end record to find the data by.
  if (start < 0 && end < 0) {
    Source.Close();
    return false;
  }
  LocalMode = end < 0;
  Position = StartOffset;
  if (!LocalMode) ReadEnd(end);
  return true;
}

std::int64_t ZipFormat::FindEndRecord() {
  const std::int64_t size = Source.Size();
  std::int64_t window = std::max<std::int64_t>(0, size - END_FIRST_WINDOW_BACK);
  std::array<std::uint8_t, END_WINDOW> buffer{};
  for (int round = 0; round < END_WINDOW_COUNT; ++round) {
    std::size_t got = 0;
    if (Source.ReadAt(window, buffer, &got) == Got::Failed) return -1;
    for (std::size_t i = got >= 4 ? got - 4 : 0; got >= 4; --i) {
      // The whole record must be there to be read.
      if (LoadLE32(buffer.data() + i) == ZIP_END_SIGNATURE && i + ZIP_END_SIZE <= got)
        return window + static_cast<std::int64_t>(i);
      if (i == 0) break;
    }
    if (window == 0) break;
    window = std::max<std::int64_t>(0, window - END_WINDOW_STEP);
  }
  return -1;
}

void ZipFormat::ReadEnd(std::int64_t endPosition) {
  std::array<std::uint8_t, ZIP_END_SIZE> bytes{};
  ZipEndRecord end;
  if (Source.ReadAt(endPosition, bytes) != Got::All || !DecodeZipEndRecord(bytes, end)) {
    LocalMode = true;
    return;
  }
  EndHasComment = end.CommentLength != 0;
  if (NeedsZip64End(end) && endPosition >= static_cast<std::int64_t>(ZIP64_LOCATOR_SIZE)) {
    std::array<std::uint8_t, ZIP64_LOCATOR_SIZE> locator{};
    std::array<std::uint8_t, ZIP64_END_SIZE> record{};
    if (Source.ReadAt(endPosition - static_cast<std::int64_t>(ZIP64_LOCATOR_SIZE), locator) == Got::All) {
      if (const auto at = DecodeZip64Locator(locator)) {
        // The locator's offset takes the same correction as the directory's.
        for (const std::uint64_t place : {*at, *at + static_cast<std::uint64_t>(StartOffset)}) {
          if (place > static_cast<std::uint64_t>(Source.Size())) continue;
          if (Source.ReadAt(static_cast<std::int64_t>(place), record) == Got::All &&
              DecodeZip64EndRecord(record, end))
            break;
        }
      }
    }
  }
  if (end.CentralOffset > static_cast<std::uint64_t>(Source.Size())) {
    // Even before the correction the directory would lie beyond the file: it is of no
    // use, and the local headers are walked instead.
    LocalMode = true;
    return;
  }
  // Where the directory lies tells where the data starts when its offsets count from
  // there: a module in front may hold a local signature among its own bytes, or be longer
  // than the first bytes searched.
  const std::int64_t directoryStart = endPosition - static_cast<std::int64_t>(end.CentralSize);
  Position = static_cast<std::int64_t>(end.CentralOffset);
  if (!NeedsZip64End(end) && directoryStart > Position) {
    StartOffset = directoryStart - Position;
    Position = directoryStart;
  }
}

void ZipFormat::Close(ArchiveInfo& info) {
  info.TypeName = std::string(GetTypeName());
  info.SfxOffset = StartOffset;
  info.Comment = ArchiveComment;
  Source.Close();
}

ReadResult ZipFormat::ReadItem(ListItem& item, ItemDetails& details) {
  if (!Source.IsOpen()) return READ_FAILED;
  if (Position > Source.Size()) return READ_TRUNCATED;
  const ReadResult result = LocalMode ? ReadLocal(item, details) : ReadCentral(item, details);
  FirstRead = false;
  return result;
}

ReadResult ZipFormat::ReadCentral(ListItem& item, ItemDetails& details) {
  std::array<std::uint8_t, ZIP_CENTRAL_SIZE> bytes{};
  std::size_t got = 0;
  Got result = Source.ReadAt(Position, bytes, &got);
  if (result == Got::Failed) return READ_FAILED;
  auto signature = [&] { return got >= 4 ? LoadLE32(bytes.data()) : 0; };
  if (signature() != ZIP_CENTRAL_SIGNATURE && signature() != ZIP_END_SIGNATURE) {
    if (!FirstRead) return READ_TRUNCATED;
    if (StartOffset != 0) {
      // A self-extracting file never adjusted: its offsets count from its ZIP data.
      Position += StartOffset;
      bytes.fill(0);
      result = Source.ReadAt(Position, bytes, &got);
      if (result == Got::Failed) return READ_FAILED;
    }
    if (signature() != ZIP_CENTRAL_SIGNATURE && signature() != ZIP_END_SIGNATURE) {
      LocalMode = true;
      Position = StartOffset;
      return ReadLocal(item, details);
    }
  }
  if (signature() == ZIP_END_SIGNATURE) {
    ArchiveComment = EndHasComment;
    return READ_END;
  }
  if (result != Got::All) return READ_TRUNCATED;
  ZipEntryHeader header;
  DecodeZipCentralHeader(bytes, header);
  return ReadNameAndFill(ZIP_CENTRAL_SIZE, header, true, item, details);
}

ReadResult ZipFormat::ReadLocal(ListItem& item, ItemDetails& details) {
  std::array<std::uint8_t, ZIP_LOCAL_SIZE> bytes{};
  std::size_t got = 0;
  const Got result = Source.ReadAt(Position, bytes, &got);
  if (result == Got::Failed) return READ_FAILED;
  if (result == Got::Nothing) return READ_END;
  const std::uint32_t signature = got >= 4 ? LoadLE32(bytes.data()) : 0;
  if (signature == ZIP_CENTRAL_SIGNATURE || signature == ZIP_END_SIGNATURE) return READ_END;
  if (signature != ZIP_LOCAL_SIGNATURE) return READ_BROKEN;
  if (result != Got::All) return READ_TRUNCATED;
  ZipEntryHeader header;
  DecodeZipLocalHeader(bytes, header);
  return ReadNameAndFill(ZIP_LOCAL_SIZE, header, false, item, details);
}

ReadResult ZipFormat::ReadNameAndFill(std::size_t headerSize, ZipEntryHeader& header, bool central,
                                      ListItem& item, ItemDetails& details) {
  const std::int64_t nameStart = Position + static_cast<std::int64_t>(headerSize);
  std::string stored(header.NameLength, '\0');
  const Got gotName =
      Source.ReadAt(nameStart, {reinterpret_cast<std::uint8_t*>(stored.data()), stored.size()});
  if (gotName == Got::Failed) return READ_FAILED;
  if (gotName != Got::All && !stored.empty()) return READ_FAILED;
  const std::int64_t extraStart = nameStart + header.NameLength;
  std::vector<std::uint8_t> extra(header.ExtraLength);
  if (Source.ReadAt(extraStart, extra) == Got::Failed) return READ_FAILED;
  // The name ends at a zero byte, as a C string would.
  const std::size_t zero = stored.find('\0');
  if (zero != std::string::npos) stored.resize(zero);
  const ZipExtraFacts facts = ApplyZipExtraField(extra, stored, central, header);
  if (stored.size() > ZIP_LISTED_NAME_MAX) stored.resize(ZIP_LISTED_NAME_MAX);

  const std::int64_t afterExtra = extraStart + header.ExtraLength;
  std::int64_t next = 0;
  if (central) {
    next = afterExtra + header.CommentLength;
  } else if ((header.Flags & ZIP_FLAG_DATA_DESCRIPTOR) && header.PackedSize == 0) {
    // A streamed entry's sizes follow its data: the next header is searched for.
    next = NextHeaderAfter(afterExtra);
  } else {
    if (header.PackedSize > static_cast<std::uint64_t>(INT64_MAX - afterExtra)) return READ_BROKEN;
    next = afterExtra + static_cast<std::int64_t>(header.PackedSize);
  }
  Position = next;

  std::string name = ListedZipName(stored, header, facts);
  item.Attributes = header.ExternalAttributes & DOS_ATTRIBUTE_MASK;
  if (!name.empty() && name.back() == '\\') item.Attributes |= FILE_ATTR_FOLDER;
  if (header.Host == ZIP_HOST_UNIX) {
    item.UnixMode = header.ExternalAttributes >> 16;
    if (S_ISDIR(item.UnixMode)) item.Attributes |= FILE_ATTR_FOLDER;
  }
  item.Name = std::move(name);
  item.UnpackedSize = header.UnpackedSize;
  item.PackedSize = header.PackedSize;
  item.Modified = facts.ModifiedUtc ? *facts.ModifiedUtc : FromDosTime(header.DosTime);

  details.Encrypted = (header.Flags & ZIP_FLAG_ENCRYPTED) != 0;
  details.HasComment = header.CommentLength != 0;
  if (header.Host < HOST_NAMES.size()) details.Host = std::string(HOST_NAMES[header.Host]);
  details.Version = VersionCode(header.VersionNeeded);
  details.Dictionary = LISTED_DICTIONARY_KB;
  details.Crc = header.Crc;
  details.CrcKnown = true;
  details.Method = MethodName(header.Method);
  return READ_OK;
}

std::int64_t ZipFormat::NextHeaderAfter(std::int64_t dataStart) const {
  std::vector<std::uint8_t> chunk(STREAM_SCAN_CHUNK);
  for (std::int64_t at = dataStart; at < Source.Size();) {
    std::size_t got = 0;
    if (Source.ReadAt(at, chunk, &got) == Got::Failed || got < 4) break;
    for (std::size_t i = 0; i + 4 <= got; ++i) {
      const std::uint32_t signature = LoadLE32(chunk.data() + i);
      if (signature == ZIP_LOCAL_SIGNATURE || signature == ZIP_CENTRAL_SIGNATURE)
        return at + static_cast<std::int64_t>(i);
    }
    // The next read overlaps by 3 bytes so that a signature across the border is seen.
    at += static_cast<std::int64_t>(got) - 3;
  }
  return Source.Size();
}

}  // namespace qob
