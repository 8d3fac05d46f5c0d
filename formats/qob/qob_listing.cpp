#include "formats/qob/qob_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "archive/format/block_constants.h"
#include "archive/format/marker_block.h"
#include "core/bytes/little_endian.h"
#include "core/file/dos_time.h"
#include "core/file/file_attributes.h"
#include "core/text/code_page.h"

namespace qob {

namespace {

// Bytes of the main header that the reader looks at, after the 7-byte marker.
constexpr std::size_t MAIN_FLAGS_OFFSET = 3;
constexpr std::size_t MAIN_SIZE_OFFSET = 5;
constexpr std::size_t MAIN_RESERVED1_OFFSET = 7;
constexpr std::size_t MAIN_RESERVED2_OFFSET = 9;

// Offsets inside a current-format file header.
constexpr std::size_t FH_PACK_SIZE = 7;
constexpr std::size_t FH_UNP_SIZE = 11;
constexpr std::size_t FH_HOST_OS = 15;
constexpr std::size_t FH_FILE_TIME = 20;
constexpr std::size_t FH_UNP_VER = 24;
constexpr std::size_t FH_NAME_SIZE = 26;
constexpr std::size_t FH_ATTR = 28;
constexpr std::size_t FH_HIGH_SIZES = 8;  // two 32-bit halves after the fixed part

// The dictionary a listing reports for dictionary codes beyond what the format knows.
constexpr std::int32_t SMALLEST_DICTIONARY_KB = 64;
constexpr std::int32_t LARGEST_DICTIONARY_KB = 1024;
// Old-format entries: one dictionary and version 1.3.
constexpr std::int32_t OLD_VERSION_CODE = 1 * 256 + 3;

bool MatchesAt(std::span<const std::uint8_t> bytes, std::size_t offset,
               std::span<const std::uint8_t> pattern) {
  return offset + pattern.size() <= bytes.size() &&
         std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The version needed to extract as major * 256 + minor from the format's 10 * major + minor.
std::int32_t VersionCode(std::uint8_t version) {
  return version / 10 * 256 + version % 10;
}

std::int32_t DictionaryKb(std::uint16_t flags) {
  const std::int32_t kb = SMALLEST_DICTIONARY_KB << ((flags & LHD_DICT_MASK) >> LHD_DICT_SHIFT);
  return kb > LARGEST_DICTIONARY_KB ? SMALLEST_DICTIONARY_KB : kb;
}

}  // namespace

std::string_view HostName(std::uint8_t hostCode) {
  static constexpr std::array<std::string_view, 6> names = {"DOS",  "OS/2",  "Windows",
                                                            "Unix", "MacOS", "BeOS"};
  return hostCode < names.size() ? names[hostCode] : std::string_view();
}

QobFormat::~QobFormat() {
  CloseHandle();
}

void QobFormat::CloseHandle() {
  if (Handle >= 0) ::close(Handle);
  Handle = -1;
}

bool QobFormat::Open(const std::string& fileName, std::span<const std::uint8_t> firstBytes) {
  CloseHandle();
  OldFormat = false;
  ArchiveFlags = 0;
  bool found = false;
  // The signature may stand behind a self-extracting module; the first one wins.
  for (std::size_t i = 0; i + MARKER_SIZE < firstBytes.size(); ++i) {
    if (MatchesAt(firstBytes, i, OLD_SIGNATURE)) {
      OldFormat = true;
    } else if (!MatchesAt(firstBytes, i, MARKER_BLOCK)) {
      continue;
    }
    StartOffset = static_cast<std::int64_t>(i);
    found = true;
    break;
  }
  if (!found) return false;

  Handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Handle < 0) return false;
  struct stat st {};
  if (::fstat(Handle, &st) != 0) {
    CloseHandle();
    return false;
  }
  FileSize = st.st_size;
  ::posix_fadvise(Handle, 0, 0, POSIX_FADV_SEQUENTIAL);

  if (OldFormat) {
    std::array<std::uint8_t, OLD_ARCHIVE_HEADER_SIZE> header{};
    if (ReadAt(StartOffset, header.data(), header.size()) != Got::All) {
      CloseHandle();
      return false;
    }
    ArchiveFlags = header[6];
    Position = StartOffset + LoadLE16(header.data() + 4);
    return true;
  }
  std::array<std::uint8_t, ARCHIVE_HEADER_SIZE> header{};
  if (ReadAt(StartOffset + static_cast<std::int64_t>(MARKER_SIZE), header.data(), header.size()) !=
      Got::All) {
    CloseHandle();
    return false;
  }
  ArchiveFlags = LoadLE16(header.data() + MAIN_FLAGS_OFFSET);
  // The reserved fields hold the authenticity block's position in archives that have one.
  if (LoadLE16(header.data() + MAIN_RESERVED1_OFFSET) != 0 ||
      LoadLE32(header.data() + MAIN_RESERVED2_OFFSET) != 0)
    ArchiveFlags |= MHD_AUTH;
  Position =
      StartOffset + static_cast<std::int64_t>(MARKER_SIZE) + LoadLE16(header.data() + MAIN_SIZE_OFFSET);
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
  CloseHandle();
}

bool QobFormat::IsVolume() const {
  return (ArchiveFlags & MHD_VOLUME) != 0;
}

QobFormat::Got QobFormat::ReadAt(std::int64_t position, std::uint8_t* buffer, std::size_t count,
                                 std::size_t* read) const {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        ::pread(Handle, buffer + done, count - done, static_cast<off_t>(position) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Got::Failed;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (read) *read = done;
  if (done == count) return Got::All;
  return done == 0 ? Got::Nothing : Got::Part;
}

ReadResult QobFormat::ReadItem(ListItem& item, ItemDetails& details) {
  if (Handle < 0) return READ_FAILED;
  return OldFormat ? ReadOldItem(item, details) : ReadCurrentItem(item, details);
}

// A header cut off by the end of the file is an unexpected end, like a header that
// points past it; only a read the system refuses is a failed read.
ReadResult QobFormat::ReadCurrentItem(ListItem& item, ItemDetails& details) {
  while (true) {
    if (Position > FileSize) return READ_TRUNCATED;
    std::array<std::uint8_t, FILE_HEADER_SIZE> head{};
    std::size_t available = 0;
    const Got got = ReadAt(Position, head.data(), head.size(), &available);
    if (got == Got::Failed) return READ_FAILED;
    if (got == Got::Nothing) return READ_END;
    // The block's own kind decides how much of it there must be: other blocks may be
    // shorter than a file header and end the file.
    if (available < BLOCK_HEADER_SIZE) return READ_TRUNCATED;
    const std::uint8_t type = head[2];
    const std::uint16_t flags = LoadLE16(head.data() + 3);
    const std::uint16_t headSize = LoadLE16(head.data() + 5);
    std::int64_t next = Position + headSize;
    if (flags & LONG_BLOCK) {
      if (available < LONG_BLOCK_HEADER_SIZE) return READ_TRUNCATED;
      next += LoadLE32(head.data() + 7);
    }
    if (type != BLOCK_FILE) {
      if (next <= Position) return READ_BROKEN;
      Position = next;
      continue;
    }
    if (got != Got::All) return READ_TRUNCATED;

    std::size_t fixedSize = FILE_HEADER_SIZE;
    std::uint32_t packHigh = 0;
    std::uint32_t unpHigh = 0;
    if (flags & LHD_LARGE) {
      std::array<std::uint8_t, FH_HIGH_SIZES> high{};
      const Got gotHigh =
          ReadAt(Position + static_cast<std::int64_t>(FILE_HEADER_SIZE), high.data(), high.size());
      if (gotHigh == Got::Failed) return READ_FAILED;
      if (gotHigh == Got::Nothing) return READ_END;
      if (gotHigh == Got::Part) return READ_TRUNCATED;
      packHigh = LoadLE32(high.data());
      unpHigh = LoadLE32(high.data() + 4);
      fixedSize = FILE_HEADER_LARGE_SIZE;
      // A high half that would carry the next position past what a file offset can hold
      // cannot be a real size.
      if (packHigh > static_cast<std::uint64_t>(INT64_MAX - next) >> 32) return READ_BROKEN;
      next += static_cast<std::int64_t>(packHigh) << 32;
    }
    const std::uint16_t nameSize = LoadLE16(head.data() + FH_NAME_SIZE);
    if (next <= Position || nameSize > MAX_STORED_NAME || fixedSize + nameSize > headSize) return READ_BROKEN;

    std::string name(nameSize, '\0');
    const Got gotName = ReadAt(Position + static_cast<std::int64_t>(fixedSize),
                               reinterpret_cast<std::uint8_t*>(name.data()), name.size());
    if (gotName == Got::Failed) return READ_FAILED;
    if (gotName != Got::All && nameSize > 0) return READ_TRUNCATED;

    const std::uint8_t host = head[FH_HOST_OS];
    std::uint32_t attributes = LoadLE32(head.data() + FH_ATTR);
    // Attributes written on other systems mean nothing here: only the folder mark counts.
    // A Unix mode is shown as it is.
    item.UnixMode = host == HOST_UNIX ? attributes : 0;
    if (host >= HOST_UNIX)
      attributes = (flags & LHD_DICT_MASK) == LHD_DIRECTORY ? FILE_ATTR_FOLDER : FILE_ATTR_ARCHIVE;

    item.Name = OemToAnsi(name);
    item.Attributes = attributes;
    item.PackedSize = static_cast<std::uint64_t>(packHigh) << 32 | LoadLE32(head.data() + FH_PACK_SIZE);
    item.UnpackedSize = static_cast<std::uint64_t>(unpHigh) << 32 | LoadLE32(head.data() + FH_UNP_SIZE);
    item.Modified = FromDosTime(LoadLE32(head.data() + FH_FILE_TIME));

    details.Host = std::string(HostName(host));
    details.SolidArchive = (ArchiveFlags & MHD_SOLID) != 0;
    details.HasComment = (flags & LHD_COMMENT) != 0;
    details.Encrypted = (flags & LHD_PASSWORD) != 0;
    details.ContinuedBefore = (flags & LHD_SPLIT_BEFORE) != 0;
    details.ContinuedAfter = (flags & LHD_SPLIT_AFTER) != 0;
    details.Dictionary = DictionaryKb(flags);
    details.Version = VersionCode(head[FH_UNP_VER]);

    Position = next;
    return READ_OK;
  }
}

ReadResult QobFormat::ReadOldItem(ListItem& item, ItemDetails& details) {
  if (Position > FileSize) return READ_TRUNCATED;
  std::array<std::uint8_t, OLD_FILE_HEADER_SIZE> head{};
  const Got got = ReadAt(Position, head.data(), head.size());
  if (got == Got::Failed) return READ_FAILED;
  if (got == Got::Nothing) return READ_END;
  if (got == Got::Part) return READ_TRUNCATED;

  const std::uint32_t packSize = LoadLE32(head.data());
  const std::uint32_t unpSize = LoadLE32(head.data() + 4);
  const std::uint16_t headSize = LoadLE16(head.data() + 10);
  const std::uint32_t fileTime = LoadLE32(head.data() + 12);
  const std::uint8_t attributes = head[16];
  const std::uint8_t flags = head[17];
  const std::uint8_t nameSize = head[19];
  const std::int64_t next = Position + headSize + packSize;
  if (next <= Position || OLD_FILE_HEADER_SIZE + nameSize > headSize) return READ_BROKEN;

  std::string name(nameSize, '\0');
  const Got gotName = ReadAt(Position + static_cast<std::int64_t>(OLD_FILE_HEADER_SIZE),
                             reinterpret_cast<std::uint8_t*>(name.data()), name.size());
  if (gotName == Got::Failed) return READ_FAILED;
  if (gotName != Got::All && nameSize > 0) return READ_TRUNCATED;

  item.Name = std::move(name);
  item.Attributes = attributes;
  item.PackedSize = packSize;
  item.UnpackedSize = unpSize;
  item.Modified = FromDosTime(fileTime);

  details.Host = "MS DOS";
  details.SolidArchive = (ArchiveFlags & MHD_SOLID) != 0;
  details.Encrypted = (flags & LHD_PASSWORD) != 0;
  details.HasComment = (flags & LHD_COMMENT) != 0;
  details.ContinuedBefore = (flags & LHD_SPLIT_BEFORE) != 0;
  details.ContinuedAfter = (flags & LHD_SPLIT_AFTER) != 0;
  details.Dictionary = SMALLEST_DICTIONARY_KB;
  details.Version = OLD_VERSION_CODE;

  Position = next;
  return READ_OK;
}

}  // namespace qob
