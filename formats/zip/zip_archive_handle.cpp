#include "formats/zip/zip_archive_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "formats/interfaces/arc_format.h"
#include "formats/interfaces/byte_source.h"
#include "formats/zip/zip_listing.h"
#include "formats/zip/zip_offset_adjust.h"

namespace qob {

bool ListZipArchive(const std::string& archiveName, ZipListing& listing) {
  listing = ZipListing{};
  std::vector<std::uint8_t> first(FORMAT_DETECT_BYTES);
  {
    ByteSource source;
    if (!source.Open(archiveName)) return false;
    std::size_t got = 0;
    if (source.ReadAt(0, first, &got) == ByteSource::Got::Failed) return false;
    first.resize(got);
  }
  ZipFormat reader;
  // No bid: a self-extracting file's data may begin beyond the first bytes, and its end
  // record finds it.
  if (!reader.Open(archiveName, first)) return false;
  for (;;) {
    ListItem item;
    ItemDetails details;
    const ReadResult result = reader.ReadItem(item, details);
    if (result == READ_END) listing.Complete = true;
    if (result != READ_OK) break;
    // A folder is known by its attribute; its name has no final separator, as in the list.
    while (!item.Name.empty() && item.Name.back() == '\\') item.Name.pop_back();
    listing.Entries.push_back({std::move(item), details.Encrypted});
  }
  ArchiveInfo info;
  reader.Close(info);
  listing.DataOffset = info.SfxOffset;
  // The module in front is kept byte for byte by updates: its size must be exact.
  if (listing.Complete) {
    const int handle = ::open(archiveName.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle >= 0) {
      if (const auto start = ZipDataStart(handle, listing.DataOffset)) listing.DataOffset = *start;
      ::close(handle);
    }
  }
  return true;
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

ZipArchivePtr OpenZipData(const std::string& archiveName, std::int64_t dataOffset, int flags,
                          std::string& error) {
  int code = 0;
  ZipArchivePtr archive(zip_open(archiveName.c_str(), flags, &code));
  if (archive || dataOffset == 0 || code != ZIP_ER_NOZIP) {
    if (!archive) error = ZipErrorText(code);
    return archive;
  }
  // Offsets that count from the ZIP data: libzip reads the data alone.
  zip_error_t openError;
  zip_error_init(&openError);
  zip_source_t* source =
      zip_source_file_create(archiveName.c_str(), static_cast<zip_uint64_t>(dataOffset), -1, &openError);
  if (source) {
    archive.reset(zip_open_from_source(source, flags, &openError));
    if (!archive) zip_source_free(source);
  }
  if (!archive) error = zip_error_strerror(&openError);
  zip_error_fini(&openError);
  return archive;
}

}  // namespace qob
