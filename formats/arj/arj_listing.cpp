#include "formats/arj/arj_listing.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <optional>

#include "core/bytes/little_endian.h"
#include "core/file/dos_time.h"
#include "core/file/file_attributes.h"
#include "core/text/code_page.h"

namespace qob {

namespace {

using Got = ByteSource::Got;

constexpr std::uint8_t ARJ_MARK_0 = 0x60;
constexpr std::uint8_t ARJ_MARK_1 = 0xEA;
constexpr std::size_t MAIN_HEADER_READ = 30;
constexpr std::size_t ENTRY_HEADER_READ = 34;
constexpr std::size_t MAX_ENTRY_NAME = 1024;
constexpr std::uint8_t FILE_TYPE_MAIN_HEADER = 2;
constexpr std::uint8_t FILE_TYPE_FOLDER = 3;
constexpr std::uint8_t ARJ_FLAG_ENCRYPTED = 0x01;
constexpr std::uint8_t ARJ_FLAG_VOLUME = 0x04;     // main header: a volume; entry: goes on in the next
constexpr std::uint8_t ARJ_FLAG_CONTINUED = 0x08;  // entry: started in the previous volume
constexpr std::uint8_t ARJ_HOST_UNIX = 2;
constexpr std::uint8_t ARJ_HOST_NEXT = 8;
constexpr std::int32_t ARJ_DICTIONARY_KB = 32;

// The marker at `at` with a main header behind it: a header size below 2.6 KB, a known
// host and the main header's file type.
bool IsMainHeader(std::span<const std::uint8_t> at) {
  return at.size() > 10 && at[0] == ARJ_MARK_0 && at[1] == ARJ_MARK_1 && at[3] <= 10 && at[7] < 16 &&
         at[10] == FILE_TYPE_MAIN_HEADER;
}

std::string MethodName(std::uint8_t method) {
  if (method == 0) return "Stored";
  if (method <= 4) return "Method " + std::to_string(method);
  return "Unknown";
}

}  // namespace

std::optional<std::size_t> FindArjMainHeader(std::span<const std::uint8_t> firstBytes) {
  for (std::size_t i = 0; i + 11 < firstBytes.size(); ++i)
    if (IsMainHeader(firstBytes.subspan(i))) return i;
  return std::nullopt;
}

std::string_view ArjHostName(std::uint8_t host) {
  static constexpr std::array<std::string_view, 12> NAMES = {"MS DOS", "PRIMOS",  "Unix",       "Amiga",
                                                             "Mac OS", "OS/2",    "Apple GS",   "Atari ST",
                                                             "NeXT",   "VAX VMS", "Windows 95", "Windows"};
  return host < NAMES.size() ? NAMES[host] : std::string_view("Unknown");
}

FormatBid ArjFormat::Bid(std::span<const std::uint8_t> firstBytes) const {
  const std::optional<std::size_t> found = FindArjMainHeader(firstBytes);
  if (!found) return BID_NONE;
  return *found == 0 ? BID_CHECKED_HEADER : BID_WEAK;
}

bool ArjFormat::Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) {
  Source.Close();
  VolumeFlag = CommentFlag = false;
  const std::optional<std::size_t> found = FindArjMainHeader(firstBytes);
  if (!found || !Source.Open(fileName)) return false;
  StartOffset = static_cast<std::int64_t>(*found);
  std::array<std::uint8_t, MAIN_HEADER_READ> header{};
  if (Source.ReadAt(StartOffset, header) != Got::All) {
    Source.Close();
    return false;
  }
  const std::int64_t basicSize = LoadLE16(header.data() + 2);
  // The basic header ends with the archive name and comment, each closed by a zero: two
  // zeros at its end are an empty comment.
  std::array<std::uint8_t, 2> lastTwo{};
  std::array<std::uint8_t, 2> extendedSize{};
  if (Source.ReadAt(StartOffset + basicSize + 2, lastTwo) != Got::All ||
      Source.ReadAt(StartOffset + basicSize + 8, extendedSize) != Got::All) {
    Source.Close();
    return false;
  }
  CommentFlag = lastTwo[0] != 0 || lastTwo[1] != 0;
  VolumeFlag = (header[8] & ARJ_FLAG_VOLUME) != 0;
  // The basic header, its 4-byte CRC and the extended header size; then the extended
  // header and its CRC when there is one.
  const std::uint16_t extended = LoadLE16(extendedSize.data());
  Position = StartOffset + basicSize + 10 + (extended != 0 ? extended + 4 : 0);
  return true;
}

void ArjFormat::Close(ArchiveInfo& info) {
  info.TypeName = std::string(GetTypeName());
  info.SfxOffset = StartOffset;
  info.Volume = VolumeFlag;
  info.Comment = CommentFlag;
  Source.Close();
}

ReadResult ArjFormat::ReadItem(ListItem& item, ItemDetails& details) {
  if (!Source.IsOpen()) return READ_FAILED;
  if (Position > Source.Size()) return READ_TRUNCATED;
  std::array<std::uint8_t, ENTRY_HEADER_READ> head{};
  std::size_t received = 0;
  const Got got = Source.ReadAt(Position, head, &received);
  if (got == Got::Failed) return READ_FAILED;
  if (got == Got::Nothing) return READ_END;
  // The end of the archive is a header of size 0: four bytes that may end the file.
  if (received < 4) return READ_TRUNCATED;
  if (head[0] != ARJ_MARK_0 || head[1] != ARJ_MARK_1) return READ_BROKEN;
  const std::uint16_t basicSize = LoadLE16(head.data() + 2);
  if (basicSize == 0) return READ_END;
  if (got != Got::All) return READ_TRUNCATED;

  const std::uint8_t firstSize = head[4];
  std::array<std::uint8_t, MAX_ENTRY_NAME + 1> text{};
  std::size_t textLength = 0;
  const Got gotText = Source.ReadAt(Position + firstSize + 4, text, &textLength);
  if (gotText == Got::Failed || gotText == Got::Nothing) return READ_FAILED;
  const std::size_t nameLength =
      strnlen(reinterpret_cast<const char*>(text.data()), std::min(textLength, MAX_ENTRY_NAME));
  const bool hasComment = nameLength + 1 < textLength && text[nameLength + 1] != 0;

  std::int64_t next = Position + basicSize + 8;
  std::array<std::uint8_t, 2> extendedSize{};
  if (Source.ReadAt(next, extendedSize) != Got::All) return READ_TRUNCATED;
  const std::uint16_t extended = LoadLE16(extendedSize.data());
  const std::uint32_t packed = LoadLE32(head.data() + 16);
  next += 2 + (extended != 0 ? extended + 4 : 0) + static_cast<std::int64_t>(packed);
  if (next <= Position) return READ_BROKEN;

  const std::uint8_t host = head[7];
  const std::uint8_t flags = head[8];
  const std::uint16_t mode = LoadLE16(head.data() + 30);
  std::string name = OemToAnsi(std::string_view(reinterpret_cast<const char*>(text.data()), nameLength));
  // Names made on Unix keep "/" between folders; the listing's form has "\".
  for (char& c : name)
    if (c == '/') c = '\\';
  item.Name = std::move(name);
  // Unix hosts store the permission bits and a POSIX time; the others DOS attribute
  // bits and a DOS time.
  const bool unixHost = host == ARJ_HOST_UNIX || host == ARJ_HOST_NEXT;
  if (unixHost) {
    item.UnixMode = (head[10] == FILE_TYPE_FOLDER ? S_IFDIR : S_IFREG) | (mode & 07777);
    item.Modified = static_cast<std::int64_t>(LoadLE32(head.data() + 12));
  } else {
    item.Attributes = mode & 0x3F;
    item.Modified = FromDosTime(LoadLE32(head.data() + 12));
  }
  if (head[10] == FILE_TYPE_FOLDER) item.Attributes |= FILE_ATTR_FOLDER;
  item.PackedSize = packed;
  item.UnpackedSize = LoadLE32(head.data() + 20);
  details.Encrypted = (flags & ARJ_FLAG_ENCRYPTED) != 0;
  details.ContinuedAfter = (flags & ARJ_FLAG_VOLUME) != 0;
  details.ContinuedBefore = (flags & ARJ_FLAG_CONTINUED) != 0;
  if (details.Encrypted) item.Flags |= ITEM_ENCRYPTED;
  if (details.ContinuedBefore) item.Flags |= ITEM_CONTINUED_BEFORE;
  if (details.ContinuedAfter) item.Flags |= ITEM_CONTINUED_AFTER;
  details.HasComment = hasComment;
  details.Dictionary = ARJ_DICTIONARY_KB;
  details.Host = std::string(ArjHostName(host));
  // The format counts its versions in whole numbers: version n is shown as n.0.
  details.Version = head[6] * 256;
  details.Method = MethodName(head[9]);
  details.Crc = LoadLE32(head.data() + 24);
  details.CrcKnown = true;
  Position = next;
  return READ_OK;
}

}  // namespace qob
