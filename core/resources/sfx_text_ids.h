#pragma once
// Names for the string-table numbers of self-extracting archives (1600 to 1639): the
// module the writers refuse, and what the modules themselves say. They stand apart from
// text_ids.h so that the modules' own texts change without touching every file of the
// core; the numbers are the table's (resources/texts/en.txt) all the same.

namespace qob {

enum SfxTextId : int {
  TXT_SFX_MODULE_NOT_PROGRAM = 1600,
  TXT_SFX_EXTRACT_TO = 1601,
  TXT_SFX_UNKNOWN_SWITCH = 1602,
  TXT_SFX_FOLDER_MISSING = 1603,
  TXT_SFX_USAGE = 1604,
  TXT_SFX_LISTED_TOTAL = 1605,
};

}  // namespace qob
