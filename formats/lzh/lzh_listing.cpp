#include "formats/lzh/lzh_listing.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "core/bytes/little_endian.h"
#include "core/file/dos_time.h"
#include "core/file/file_attributes.h"

namespace qob {

namespace {

using Got = ByteSource::Got;

constexpr std::size_t FIXED_HEADER_READ = 22;
constexpr std::size_t MAX_FOLDER_NAME = 1024;
// Extended headers of one entry that are read at most; a chain that goes on is broken.
constexpr int MAX_EXTENDED_HEADERS = 64;
constexpr std::uint8_t EXT_NAME = 0x01;
constexpr std::uint8_t EXT_FOLDER = 0x02;
constexpr std::uint8_t EXT_DOS_ATTRIBUTES = 0x40;
constexpr std::uint8_t EXT_UNIX_MODE = 0x50;
constexpr std::uint8_t FOLDER_SEPARATOR = 0xFF;

// "-lh", a digit or "d" (a folder entry), "-".
bool IsMethodText(const std::uint8_t* p) {
  return p[0] == '-' && p[1] == 'l' && p[2] == 'h' && ((p[3] >= '0' && p[3] <= '9') || p[3] == 'd') &&
         p[4] == '-';
}

std::optional<std::size_t> FindFirstHeader(std::span<const std::uint8_t> firstBytes) {
  for (std::size_t i = 2; i + 5 < firstBytes.size(); ++i)
    if (IsMethodText(firstBytes.data() + i)) return i - 2;
  return std::nullopt;
}

// A stored name in the listing's form: 0xFF and "/" between folders become "\".
std::string ListedName(std::span<const std::uint8_t> bytes) {
  std::string name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (char& c : name)
    if (static_cast<std::uint8_t>(c) == FOLDER_SEPARATOR || c == '/') c = '\\';
  return name;
}

std::string_view HostName(std::uint8_t system) {
  switch (system) {
    case 'M':
      return "MS DOS";
    case 'U':
      return "Unix";
    case 'w':
    case 'W':
      return "Windows";
    case '2':
      return "OS/2";
    case 'm':
      return "Mac OS";
    case 'A':
      return "Amiga";
    case 'J':
      return "Java";
    default:
      return "Unknown";
  }
}

std::int32_t DictionaryKB(std::uint8_t methodDigit) {
  switch (methodDigit) {
    case '1':
    case '4':
      return 4;
    case '6':
      return 32;
    case '7':
      return 64;
    default:
      return 8;
  }
}

// What the extended headers of an entry say.
struct Extended {
  std::optional<std::string> Name;
  std::string Folder;  // listing form, ends in "\" when not empty
  std::optional<std::uint16_t> DosAttributes;
  std::optional<std::uint16_t> UnixMode;
  std::int64_t TotalSize = 0;
};

}  // namespace

FormatBid LzhFormat::Bid(std::span<const std::uint8_t> firstBytes) const {
  const std::optional<std::size_t> found = FindFirstHeader(firstBytes);
  if (!found) return BID_NONE;
  const std::size_t levelAt = *found + 20;
  if (levelAt >= firstBytes.size() || firstBytes[levelAt] > 2) return BID_NONE;
  return *found == 0 ? BID_SIGNATURE : BID_WEAK;
}

bool LzhFormat::Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) {
  Source.Close();
  const std::optional<std::size_t> found = FindFirstHeader(firstBytes);
  if (!found || !Source.Open(fileName)) return false;
  StartOffset = static_cast<std::int64_t>(*found);
  Position = StartOffset;
  return true;
}

void LzhFormat::Close(ArchiveInfo& info) {
  info.TypeName = std::string(GetTypeName());
  info.SfxOffset = StartOffset;
  Source.Close();
}

namespace {

// Walks the chain of extended headers that starts at `at` with the size `size`, none
// of them reaching past `limit`. False when the chain is broken or cut off.
bool ReadExtendedHeaders(const ByteSource& source, std::int64_t at, std::uint16_t size, std::int64_t limit,
                         Extended& out) {
  for (int count = 0; size != 0; ++count) {
    // A header holds at least its type and the size of the next one.
    if (count == MAX_EXTENDED_HEADERS || size < 3 || at + size > limit) return false;
    std::vector<std::uint8_t> bytes(size);
    if (source.ReadAt(at, bytes) != Got::All) return false;
    const std::span<const std::uint8_t> data = std::span(bytes).subspan(1, size - 3);
    switch (bytes[0]) {
      case EXT_NAME:
        out.Name = ListedName(data);
        break;
      case EXT_FOLDER: {
        if (data.size() > MAX_FOLDER_NAME) return false;
        std::string folder = ListedName(data);
        while (!folder.empty() && folder.back() == '\\') folder.pop_back();
        out.Folder = folder.empty() ? folder : folder + '\\';
        break;
      }
      case EXT_DOS_ATTRIBUTES:
        if (data.size() >= 2) out.DosAttributes = LoadLE16(data.data());
        break;
      case EXT_UNIX_MODE:
        if (data.size() >= 2) out.UnixMode = LoadLE16(data.data());
        break;
      default:
        break;
    }
    out.TotalSize += size;
    at += size;
    size = LoadLE16(bytes.data() + size - 2);
  }
  return true;
}

}  // namespace

ReadResult LzhFormat::ReadItem(ListItem& item, ItemDetails& details) {
  if (!Source.IsOpen()) return READ_FAILED;
  if (Position > Source.Size()) return READ_TRUNCATED;
  std::array<std::uint8_t, FIXED_HEADER_READ> head{};
  std::size_t received = 0;
  const Got got = Source.ReadAt(Position, head, &received);
  if (got == Got::Failed) return READ_FAILED;
  // The archive ends with a zero byte, or just ends.
  if (received <= 10 || !IsMethodText(head.data() + 2)) return READ_END;
  if (got != Got::All) return READ_TRUNCATED;

  const std::uint8_t level = head[20];
  const std::uint32_t packedField = LoadLE32(head.data() + 7);
  const std::uint8_t methodDigit = head[5];
  Extended extended;
  std::string baseName;
  std::int64_t next = 0;
  std::int64_t packed = packedField;
  std::uint8_t system = 0;
  std::uint16_t crc = 0;

  if (level <= 1) {
    // Header size counts from byte 2; the name follows the fixed part.
    const std::size_t headerSize = head[0];
    const std::size_t nameLength = head[21];
    if (headerSize < FIXED_HEADER_READ - 2 + nameLength) return READ_BROKEN;
    std::vector<std::uint8_t> header(headerSize + 2);
    if (Source.ReadAt(Position, header) != Got::All) return READ_TRUNCATED;
    baseName = ListedName(std::span(header).subspan(FIXED_HEADER_READ, nameLength));
    const std::size_t rest = headerSize + 2 - FIXED_HEADER_READ - nameLength;
    if (rest >= 2) crc = LoadLE16(header.data() + FIXED_HEADER_READ + nameLength);
    // Level 1 keeps the system byte and the size of the first extended header at the
    // end of the fixed header; the extended headers follow it, inside the packed size.
    if (level == 1 && rest >= 5) {
      system = header[FIXED_HEADER_READ + nameLength + 2];
      const std::uint16_t firstSize = LoadLE16(header.data() + FIXED_HEADER_READ + nameLength + 3);
      const std::int64_t start = Position + static_cast<std::int64_t>(headerSize) + 2;
      if (!ReadExtendedHeaders(Source, start, firstSize, start + packedField, extended)) return READ_BROKEN;
      packed -= extended.TotalSize;
    }
    next = Position + static_cast<std::int64_t>(headerSize) + 2 + packedField;
    item.Modified = FromDosTime(LoadLE32(head.data() + 15));
    item.Attributes = head[19] & 0x3F;
  } else if (level == 2) {
    // The whole header's size first; the extended headers lie inside it.
    std::array<std::uint8_t, 26> fixed{};
    if (Source.ReadAt(Position, fixed) != Got::All) return READ_TRUNCATED;
    const std::uint16_t headerSize = LoadLE16(fixed.data());
    if (headerSize < fixed.size()) return READ_BROKEN;
    if (Position + headerSize > Source.Size()) return READ_TRUNCATED;
    crc = LoadLE16(fixed.data() + 21);
    system = fixed[23];
    if (!ReadExtendedHeaders(Source, Position + 26, LoadLE16(fixed.data() + 24), Position + headerSize,
                             extended))
      return READ_BROKEN;
    next = Position + headerSize + packedField;
    item.Modified = static_cast<std::int64_t>(LoadLE32(head.data() + 15));
  } else {
    return READ_BROKEN;
  }
  if (next <= Position) return READ_BROKEN;

  item.Name = extended.Folder + (extended.Name ? *extended.Name : baseName);
  if (extended.DosAttributes) item.Attributes = *extended.DosAttributes & 0x3F;
  if (extended.UnixMode) item.UnixMode = *extended.UnixMode;
  if (methodDigit == 'd') item.Attributes |= FILE_ATTR_FOLDER;
  item.PackedSize = static_cast<std::uint64_t>(packed < 0 ? 0 : packed);
  item.UnpackedSize = LoadLE32(head.data() + 11);
  details.Dictionary = DictionaryKB(methodDigit);
  details.Method.assign(reinterpret_cast<const char*>(head.data() + 2), 5);
  if (system != 0) details.Host = std::string(HostName(system));
  details.Crc = crc;
  details.CrcKnown = methodDigit != 'd';
  Position = next;
  return READ_OK;
}

}  // namespace qob
