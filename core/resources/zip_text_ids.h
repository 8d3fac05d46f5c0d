#pragma once
// Names for the string-table numbers of the ZIP repair and self-extracting conversion
// (1650 to 1669). They stand apart from text_ids.h, as the self-extracting modules' do,
// so that adding one does not rebuild every file of the core; the numbers are the
// table's (resources/texts/en.txt) all the same.

namespace qob {

enum ZipTextId : int {
  TXT_ZIP_LOST_DAMAGED = 1650,
  TXT_ZIP_LOST_ENCRYPTED = 1651,
  TXT_ZIP_LOST_METHOD = 1652,
  TXT_ZIP_REBUILD_SUMMARY = 1653,
  TXT_ZIP_NO_DIRECTORY_TO_ADJUST = 1654,
};

}  // namespace qob
