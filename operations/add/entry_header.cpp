/*
 * Builds new entries' headers from scanned disk items, with the rules they share with copied
 * entries: the dictionary a request maps to and its flag bits, when sizes need high halves, and
 * the archive name with its prefix. NewEntryHeader uses the others and leaves the packed size and
 * checksum at 0.
 */
#include "operations/add/entry_header.h"

#include <algorithm>
#include <bit>

#include "archive/format/block_constants.h"
#include "archive/format/file_header.h"
#include "core/file/file_attributes.h"

namespace qob {

namespace {

constexpr std::uint32_t MIN_DICTIONARY = 0x10000;
constexpr std::uint32_t MAX_DICTIONARY = 0x100000;
constexpr std::int64_t LARGE_SIZE_LIMIT = 0x80000000;

}  // namespace

std::uint32_t UsableDictionary(std::uint32_t requested) {
  // For example 0x30000 passes the clamp unchanged and bit_floor gives 0x20000; 0x200000 clamps to
  // 0x100000.
  const std::uint32_t clamped = std::clamp(requested, MIN_DICTIONARY, MAX_DICTIONARY);
  return std::bit_floor(clamped);
}

std::uint16_t DictionaryFlags(std::uint32_t dictionary) {
  // The code is the power of two over 64 KB: 0x100000 / 0x10000 = 16 gives 4, and 64 KB gives 0.
  const int code = std::countr_zero(UsableDictionary(dictionary) / MIN_DICTIONARY);
  return static_cast<std::uint16_t>(code << LHD_DICT_SHIFT);
}

bool NeedsLargeHeader(std::int64_t size) {
  return size > LARGE_SIZE_LIMIT;
}

std::string ArchiveNameForItem(const Operation& op, const AddList& list, const AddFileItem& item) {
  std::string name = ArchiveNameOf(list, item, op.Cmd.PathMode);
  if (name.empty()) return name;
  std::string prefix = op.Cmd.ArchivePathPrefix;
  // A prefix "/a/b/" becomes "\a\b\", is trimmed to "a\b" and gives "a\b\name"; an empty or
  // all-separator prefix leaves the name as it is.
  std::replace(prefix.begin(), prefix.end(), '/', '\\');
  const std::size_t first = prefix.find_first_not_of('\\');
  if (first == std::string::npos) return name;
  const std::size_t last = prefix.find_last_not_of('\\');
  return prefix.substr(first, last - first + 1) + '\\' + name;
}

FileHeaderRecord NewEntryHeader(const AddFileItem& item, const std::string& archiveName,
                                const NewEntryOptions& options) {
  FileHeaderRecord header;
  header.HeadType = BLOCK_FILE;
  const bool folder = IsDataless(item.Attributes);
  std::uint16_t flags = LONG_BLOCK;
  // A folder gets neither the password flag nor dictionary bits, only LHD_DIRECTORY.
  if (options.Encrypted && !folder) flags |= LHD_PASSWORD;
  flags |= folder ? LHD_DIRECTORY : DictionaryFlags(options.Dictionary);
  if (options.SolidContinuation) flags |= LHD_SOLID;
  const std::int64_t size = folder ? 0 : item.Size;
  const bool large = NeedsLargeHeader(size);
  if (large) flags |= LHD_LARGE;
  header.Flags = flags;
  header.UnpSize = size;
  // Both halves are filled whether or not LHD_LARGE is set.
  header.UnpSizeLow = static_cast<std::uint32_t>(size);
  header.UnpSizeHigh = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) >> 32);
  header.PackSize = 0;
  header.FileCRC = 0;
  header.HostOS = item.UnixMode != 0 ? HOST_UNIX : HOST_WIN32;
  header.FileTime = item.ModTime;
  header.FileAttr = item.UnixMode != 0 ? item.UnixMode : item.Attributes;
  header.Method = static_cast<std::uint8_t>(METHOD_STORE + std::clamp(options.Method, 0, 5));
  header.UnpVer = large ? UNPACK_VERSION_LARGE : UNPACK_VERSION;
  header.WorkingName = archiveName;
  header.StoredName = archiveName;
  return header;
}

bool IsDataless(std::uint32_t attributes) {
  return (attributes & (FILE_ATTR_FOLDER | FILE_ATTR_VOLUME_LABEL)) != 0;
}

}  // namespace qob
