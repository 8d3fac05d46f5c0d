/*
 * Formats the checksum, version and flags of an entry's ItemDetails as short fixed strings for the
 * technical listing.
 */
#include "cli/technical_columns.h"

#include <cstdio>

namespace qob {

std::string CrcText(const ItemDetails& details) {
  if (!details.CrcKnown) return "--------";
  char text[16];
  // Zero-padding to 8 digits makes a 16-bit checksum 0x1A2B read "00001A2B".
  std::snprintf(text, sizeof text, "%08X", details.Crc);
  return text;
}

std::string VersionText(std::int32_t version) {
  if (version <= 0) return "-";
  // The minor part is not padded: 2 * 256 + 10 gives "2.10", and 513 gives "2.1".
  return std::to_string(version / 256) + "." + std::to_string(version % 256);
}

std::string FlagLetters(const ItemDetails& details) {
  std::string letters;
  if (details.Encrypted) letters += 'E';
  if (details.SolidArchive) letters += 'S';
  if (details.HasComment) letters += 'C';
  if (details.ContinuedBefore) letters += '<';
  if (details.ContinuedAfter) letters += '>';
  return letters;
}

}  // namespace qob
