// zipgui.sfx: the ZIP self-extracting module. Put in front of a ZIP archive (qob s
// x.zip, or a ZIP add with -sfx), it makes the archive a program: run, it reads the ZIP
// data behind itself with the ZIP format's own extraction, which finds that data from
// the end record whether or not the offsets were adjusted to count from the file's
// start, and takes the same care with names, links and existing files as QOB
// extraction. A ZIP archive is found from its end, so this module has no size limit.

#include <cstdio>
#include <ctime>

#include "cli/human_units.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/zip/zip_archive_handle.h"
#include "formats/zip/zip_command.h"
#include "formats/zip/zip_extraction.h"
#include "sfx/common/sfx_extraction.h"
#include "sfx/common/sfx_run.h"

namespace qob {

namespace {

bool ShowComment(SfxConsole& ui, const std::string& archiveName, int& exitCode) {
  ZipListing listing;
  if (!ListZipArchive(archiveName, listing)) {
    ui.AddDiagnostic({archiveName, LoadText(TXT_UNKNOWN_FORMAT), true});
    exitCode = EXIT_FATAL;
    return false;
  }
  const std::string comment = ReadZipComment(archiveName);
  if (!comment.empty()) ui.Print(comment);
  return true;
}

std::string EntryLine(const ListItem& item, bool encrypted) {
  const std::time_t when = static_cast<std::time_t>(item.Modified);
  char time[32] = "";
  std::tm local{};
  if (localtime_r(&when, &local)) std::strftime(time, sizeof time, "%Y-%m-%d %H:%M", &local);
  char size[32];
  if (item.IsFolder())
    std::snprintf(size, sizeof size, "%12s", "<DIR>");
  else
    std::snprintf(size, sizeof size, "%12llu", static_cast<unsigned long long>(item.UnpackedSize));
  return std::string(size) + "  " + time + " " + (encrypted ? "*" : " ") + item.Name;
}

int List(SfxConsole& ui, const std::string& archiveName) {
  ZipListing listing;
  if (!ListZipArchive(archiveName, listing)) {
    ui.AddDiagnostic({archiveName, LoadText(TXT_UNKNOWN_FORMAT), true});
    return EXIT_FATAL;
  }
  std::int64_t files = 0;
  std::uint64_t bytes = 0;
  for (const ZipListedEntry& entry : listing.Entries) {
    ui.Print(EntryLine(entry.Item, entry.Encrypted));
    if (entry.Item.IsFolder()) continue;
    ++files;
    bytes += entry.Item.UnpackedSize;
  }
  ui.Print(Text(TXT_SFX_LISTED_TOTAL,
                {files == 1 ? LoadText(TXT_SUMMARY_ONE_FILE) : Text(TXT_SUMMARY_FILES, {files}),
                 ShortSize(static_cast<std::int64_t>(bytes))}));
  if (listing.Complete) return EXIT_SUCCESS_CODE;
  ui.AddDiagnostic({archiveName, LoadText(TXT_ZIP_MULTIPART_OR_BROKEN), true});
  return EXIT_FATAL;
}

int Run(SfxConsole& ui, const ModuleRequest& request) {
  if (request.Action == SfxAction::List) return List(ui, request.Archive);
  return RunSfxExtraction(ui, request, [](Operation& op) { ExtractZipArchive(op); });
}

}  // namespace

}  // namespace qob

int main(int argc, char** argv) {
  return qob::RunSfxModule(argc, argv, {qob::ShowComment, qob::Run});
}
