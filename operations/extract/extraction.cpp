// One archive's walk: its blocks in order, the volumes of a set, and the restart at the
// first volume of a solid set.

#include "operations/extract/extraction.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "archive/format/qob_format.h"
#include "archive/volumes/volume_name.h"
#include "core/file/file_attributes.h"
#include "core/file/file_system.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"
#include "core/text/code_page.h"
#include "core/text/paths.h"
#include "operations/extract/archive_authenticity.h"
#include "operations/extract/entry_names.h"
#include "operations/extract/entry_selection.h"
#include "operations/extract/planned_bytes.h"

namespace qob {

namespace {

// Clears the relay when the archive it points to goes out of scope, on a stop as well.
class SwitchInUse {
 public:
  SwitchInUse(ReadingVolumes& volumes, VolumeSwitcher& current) : Volumes(volumes) {
    Volumes.Current = &current;
  }
  ~SwitchInUse() { Volumes.Current = nullptr; }
  SwitchInUse(const SwitchInUse&) = delete;
  SwitchInUse& operator=(const SwitchInUse&) = delete;

 private:
  ReadingVolumes& Volumes;
};

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && CompareNoCase(text.substr(text.size() - end.size()), end) == 0;
}

}  // namespace

Extraction::ArchiveRun::~ArchiveRun() {
  // The buffer the password was ever in, not only its current text.
  Password.resize(Password.capacity());
  volatile char* bytes = Password.data();
  for (std::size_t i = 0; i < Password.size(); ++i) bytes[i] = 0;
}

Extraction::Extraction(Operation& op, ExtractProgress showProgress)
    : Op(op), ShowProgress(std::move(showProgress)), Questions(op), Io(op, &Volumes), Decoder(&Io) {
  Decoder.AttachWindow(nullptr);
}

int Extraction::ExtractArchive(std::string& archiveName) {
  Op.CurrentArchiveName = archiveName;
  ArchiveRun run(Op, Questions);
  if (!run.Arc.OpenReporting(archiveName)) return ARCHIVE_DONE;
  // Not an archive: nothing more to say about it.
  if (!run.Arc.CheckFormat(true)) return ARCHIVE_DONE;
  SwitchInUse switchInUse(Volumes, run.Switch);
  const bool testing = Op.Cmd.Command == CommandKind::Test;
  run.Switch.CheckPartChecksums = true;
  run.Switch.Testing = testing;

  Io.OldFormatSource = run.Arc.OldFormat;
  run.Password = Op.Cmd.Password;
  NoteArchiveFiles(run, archiveName);
  Folders.clear();
  Op.Ui().ShowArchiveTitle(Text(testing ? TXT_TESTING : TXT_EXTRACTING_FROM, {FileNamePart(archiveName)}));
  BeginArchiveAuthenticityTest(Op, run.Arc);
  run.Arc.SkipArchiveHeader();
  Io.VolumeReading = false;

  const std::int64_t planned = PlannedBytes(Op.Cmd, archiveName);
  Op.Progress().PlanOverall(planned);
  const int result = ReadEntries(run, archiveName);
  // The first volume is planned on its own when the walk starts again there.
  if (result == RESTART_AT_FIRST_VOLUME) Op.Progress().PlanOverall(-planned);
  ReportSkippedForPassword(run);
  FinishFolders(Op.Cmd.DestinationFolder, Folders);
  EndArchiveAuthenticityTest(Op, run.Arc);
  return result;
}

int Extraction::ReadEntries(ArchiveRun& run, std::string& archiveName) {
  Archive& archive = run.Arc;
  // The entry in hand is the archive's last header read; a volume switch in the middle
  // of its data puts the continuation's header there.
  FileHeaderRecord& header = archive.FileHeader;
  for (;;) {
    const bool read = archive.NextBlock(BLOCK_FILE | WITH_SUBBLOCKS) > 0;
    if (!read && !Io.VolumeReading) return ARCHIVE_DONE;
    if (read) {
      if (archive.CurrentBlock.HeadType != BLOCK_FILE) {
        archive.SkipBlock();
        continue;
      }
      if (!PrepareHeader(header)) {
        archive.SkipBlock();
        continue;
      }
      // A solid stream that begins in an earlier volume cannot be decoded from here.
      if ((header.Flags & LHD_SPLIT_BEFORE) && archive.Solid && run.FirstEntry &&
          FindFirstVolume(archiveName))
        return RESTART_AT_FIRST_VOLUME;
      if ((header.Flags & LHD_SPLIT_BEFORE) && run.FirstEntry) ReportEarlierVolumeStart(header);
    }
    run.FirstEntry = false;

    if (!read) {
      // The entry before goes on in the next volume and this one has ended: its data
      // was not read, so the part check is given the checksum it expects, and the walk
      // goes on with the continuation's header in the next volume.
      Io.PackedChecksum = ~header.FileCRC;
      if (!run.Switch.ContinueInNextVolume(Io)) {
        Op.RaiseExitCode(EXIT_WARNING);  // the switch has reported why
        return ARCHIVE_DONE;
      }
      PrepareHeader(header);
    }

    Io.VolumeReading = header.Flags & LHD_SPLIT_AFTER;
    archive.Seek(archive.NextBlockPos - header.PackSize, SEEK_FROM_START);
    if (ExtractEntry(run) == Step::ArchiveDone) return ARCHIVE_DONE;
  }
}

// The walk began in a later volume: the first entry's beginning lies in a volume not
// read, so it cannot be extracted. When it was asked for, that is said, and it counts
// as data that could not be read.
void Extraction::ReportEarlierVolumeStart(const FileHeaderRecord& header) {
  if (!IsSelected(Op.Cmd, header.WorkingName)) return;
  ++Skipped;
  Op.ReportForArchive(Text(TXT_BEGINS_IN_EARLIER_VOLUME, {header.WorkingName}));
  Op.RaiseExitCode(EXIT_CRC);
}

// Entries left out for want of a password were not extracted or tested: the archive's
// result says how many, and is not a success.
void Extraction::ReportSkippedForPassword(const ArchiveRun& run) const {
  if (run.SkippedForPassword == 0) return;
  Op.ReportForArchive(Text(TXT_SKIPPED_NO_PASSWORD_COUNT, {run.SkippedForPassword}));
  Op.RaiseExitCode(EXIT_CRC);
}

// Makes the header's name safe and its attributes meaningful here. False for an entry
// that is no file at all (a volume label).
bool Extraction::PrepareHeader(FileHeaderRecord& header) {
  header.WorkingName = SafeEntryName(OemToAnsi(header.WorkingName));
  if (AttributeKindOf(header.HostOS) == AttributeKind::Windows && (header.FileAttr & FILE_ATTR_VOLUME_LABEL))
    return false;
  // Other systems' attribute bits mean nothing here; an entry stored on Unix keeps its
  // mode, which gives its permissions and tells a symbolic link.
  static_assert(HOST_UNIX == UNIX_ENTRY_HOST);
  header.FileAttr = UsableAttributesOf(header.HostOS, header.Flags, header.FileAttr);
  return true;
}

void Extraction::NoteArchiveFiles(ArchiveRun& run, const std::string& archiveName) const {
  struct stat st;
  run.ArchiveFiles.clear();
  if (fstat(run.Arc.Descriptor(), &st) == 0) run.ArchiveFiles.push_back(FileIdentity::Of(st));
  if (!run.Arc.Volume) return;
  // The volumes after this one; those before it are not read again. The walk ends at
  // the first name that does not exist, and at a name that comes round again.
  std::string name = archiveName;
  for (;;) {
    std::string next = AdvanceVolumeName(name);
    if (next == name || stat(next.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const FileIdentity volume = FileIdentity::Of(st);
    if (std::find(run.ArchiveFiles.begin(), run.ArchiveFiles.end(), volume) != run.ArchiveFiles.end()) return;
    run.ArchiveFiles.push_back(volume);
    name = std::move(next);
  }
}

// A later volume's name becomes the first volume's ("qob", else a self-extracting
// "run", or "exe" from Windows) when that file exists.
bool Extraction::FindFirstVolume(std::string& archiveName) const {
  if (EndsWithNoCase(archiveName, ".qob")) return false;
  for (const char* extension : {"qob", SFX_EXTENSION, "exe"}) {
    std::string first = ReplaceExtension(archiveName, extension);
    // The same name again would restart for ever.
    if (first != archiveName && FileExists(first)) {
      archiveName = std::move(first);
      return true;
    }
  }
  return false;
}

}  // namespace qob
