#pragma once
// The libzip side of a ZIP archive: its entries as the listing reader reads them (the
// names, modes and times Ambrix shows, so that extraction writes what the list shows),
// and a libzip handle on the archive's data. A self-extracting file whose offsets were
// adjusted opens as it is; one whose offsets count from its ZIP data is given to libzip
// as a source that starts at that data, since libzip refuses such a file as a whole.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/interfaces/archive_types.h"

namespace qob {

struct ZipArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchivePtr = std::unique_ptr<zip_t, ZipArchiveCloser>;

// One entry as listed, in the order of the central directory (libzip's index order).
struct ZipListedEntry {
  ListItem Item;
  bool Encrypted = false;
};

struct ZipListing {
  std::vector<ZipListedEntry> Entries;
  std::int64_t DataOffset = 0;  // where the ZIP data starts: the size of a module in front
  bool Complete = false;        // the central directory was read to its end
};

// Lists the archive through ZipFormat. False when it is no ZIP archive or cannot be opened.
bool ListZipArchive(const std::string& archiveName, ZipListing& listing);

// Opens the archive with libzip (flags: ZIP_RDONLY, or 0 to change it). On failure the
// pointer is empty and error holds libzip's text for the cause.
ZipArchivePtr OpenZipData(const std::string& archiveName, std::int64_t dataOffset, int flags,
                          std::string& error);

// libzip's text for an error code.
std::string ZipErrorText(int code);

}  // namespace qob
