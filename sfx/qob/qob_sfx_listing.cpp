/*
 * Lists a QOB archive and each volume that follows it, one line per entry, under one Operation.
 * Ctrl+C (through SfxBreakToken) and read errors end the walk with an exit code. EntryLine formats
 * one file header. ListQobArchive opens volume after volume by advancing the name, and prints the
 * count and size total even when the walk stopped early.
 */
#include "sfx/qob/qob_sfx_listing.h"

#include <cstdio>
#include <ctime>

#include "archive/format/block_constants.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "cli/human_units.h"
#include "core/file/dos_time.h"
#include "core/file/file_system.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/code_page.h"
#include "sfx/common/sfx_run.h"

namespace qob {

namespace {

std::string EntryLine(const FileHeaderRecord& header) {
  const std::time_t when = FromDosTime(header.FileTime);
  char time[32] = "";
  std::tm local{};
  // When the time cannot be converted, the time column stays empty instead of failing the line.
  if (localtime_r(&when, &local)) std::strftime(time, sizeof time, "%Y-%m-%d %H:%M", &local);
  char size[32];
  if ((header.Flags & LHD_DICT_MASK) == LHD_DIRECTORY)
    std::snprintf(size, sizeof size, "%12s", "<DIR>");
  else
    std::snprintf(size, sizeof size, "%12lld", static_cast<long long>(header.UnpSize));
  const char* encrypted = (header.Flags & LHD_PASSWORD) ? "*" : " ";
  return std::string(size) + "  " + time + " " + encrypted + OemToAnsi(header.WorkingName);
}

}  // namespace

int ListQobArchive(SfxConsole& ui, const std::string& archiveName) {
  Operation op(ui, SfxBreakToken());
  op.BeginOperation();
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  try {
    op.LockCommand();
    std::string name = archiveName;
    while (true) {
      Archive archive(op);
      op.CurrentArchiveName = name;
      archive.OpenChecked(name);
      while (archive.NextBlock(BLOCK_FILE) > 0) {
        op.CheckUserBreak();
        const FileHeaderRecord& header = archive.FileHeader;
        // A part that goes on from the volume before was listed there.
        if (!(header.Flags & LHD_SPLIT_BEFORE)) {
          ui.Print(EntryLine(header));
          // Directories still get a line but add nothing to the file count or the byte total.
          if ((header.Flags & LHD_DICT_MASK) != LHD_DIRECTORY) {
            ++files;
            bytes += header.UnpSize;
          }
        }
        archive.SkipBlock();
      }
      // Only a volume archive sends the loop on to the next name; any other archive ends the walk
      // after its own blocks.
      if (!archive.Volume) break;
      name = AdvanceVolumeName(name);
      // A missing next volume is a warning, not an error: the lines already printed stay, and the
      // total below still prints.
      if (!FileExists(name)) {
        op.ReportForArchive(Text(TXT_CANNOT_FIND_NEXT_VOLUME, {name}));
        op.RaiseExitCode(EXIT_WARNING);
        break;
      }
    }
  } catch (const OperationStopped& stop) {
    op.RaiseExitCode(stop.ExitCode());
  }
  ui.Print(Text(
      TXT_SFX_LISTED_TOTAL,
      {files == 1 ? LoadText(TXT_SUMMARY_ONE_FILE) : Text(TXT_SUMMARY_FILES, {files}), ShortSize(bytes)}));
  op.EndOperation();
  return op.ExitCode;
}

}  // namespace qob
