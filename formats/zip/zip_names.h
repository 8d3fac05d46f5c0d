#pragma once
// Entry names of ZIP archives as Ambrix shows and extracts them: UTF-8 when the entry
// says so (flag bit 11, or a Unicode path field made for the stored name), the DOS code
// page converted to UTF-8 for entries from DOS-family hosts, and the bytes as they are
// from every other host (Unix tools store the bytes of the file name).

#include <string>
#include <string_view>

#include "formats/zip/zip_records.h"

namespace qob {

std::string Cp437ToUtf8(std::string_view text);
bool IsPlainAscii(std::string_view text);

// The listed name ("\" between folders) of an entry whose stored name is `stored`.
std::string ListedZipName(const std::string& stored, const ZipEntryHeader& header,
                          const ZipExtraFacts& facts);

}  // namespace qob
