#include "formats/shell/format_table.h"

#include "formats/qob/qob_command.h"
#include "formats/qob/qob_listing.h"
#include "formats/zip/zip_command.h"
#include "formats/zip/zip_listing.h"

namespace qob {

FormatSlots MakeFormatSlots(CommandHost& host) {
  FormatSlots slots;
  slots[FMT_QOB] = {std::make_unique<QobFormat>(), std::make_unique<QobCommand>(host)};
  slots[FMT_ZIP] = {std::make_unique<ZipFormat>(), std::make_unique<ZipCommand>(host)};
  // CAB, ARJ and LZH (their readers, each with an ExtCommand made for its index) take
  // their slots here as they are built.
  return slots;
}

}  // namespace qob
