#include "formats/shell/format_table.h"

#include "formats/arj/arj_listing.h"
#include "formats/cab/cab_listing.h"
#include "formats/external/ext_command.h"
#include "formats/lzh/lzh_listing.h"
#include "formats/qob/qob_command.h"
#include "formats/qob/qob_listing.h"
#include "formats/zip/zip_command.h"
#include "formats/zip/zip_listing.h"

namespace qob {

FormatSlots MakeFormatSlots(CommandHost& host) {
  FormatSlots slots;
  slots[FMT_QOB] = {std::make_unique<QobFormat>(), std::make_unique<QobCommand>(host)};
  slots[FMT_ZIP] = {std::make_unique<ZipFormat>(), std::make_unique<ZipCommand>(host)};
  slots[FMT_CAB] = {std::make_unique<CabFormat>(), std::make_unique<ExtCommand>(host, FMT_CAB)};
  slots[FMT_ARJ] = {std::make_unique<ArjFormat>(), std::make_unique<ExtCommand>(host, FMT_ARJ)};
  slots[FMT_LZH] = {std::make_unique<LzhFormat>(), std::make_unique<ExtCommand>(host, FMT_LZH)};
  return slots;
}

}  // namespace qob
