#pragma once
// The second line of each entry in "qob v", the technical listing: the stored checksum,
// the method as the archive's own format names it, the system and the version that made
// the entry, and its flags as letters. The values come from the readers' ItemDetails, so
// the five archive types list them the same way.

#include <cstdint>
#include <string>

#include "formats/interfaces/archive_types.h"

namespace qob {

// The checksum as 8 hex digits (a 16-bit one with leading zeros); "--------" when the
// format keeps none for its entries.
std::string CrcText(const ItemDetails& details);

// The version needed to extract, major * 256 + minor, as "2.0"; "-" when unknown (0).
std::string VersionText(std::int32_t version);

// One letter for each flag that is set, in fixed order: "E" encrypted, "S" solid, "C"
// commented, "<" continued from the previous volume, ">" continued in the next; empty
// for none. TXT_TECHNICAL_FLAGS_LEGEND says the same to the reader.
std::string FlagLetters(const ItemDetails& details);

}  // namespace qob
