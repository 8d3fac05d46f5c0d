// One file header of the walk: selection, the output's name and creation, decoding,
// the checksum and the finished output's time and attributes.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>

#include "archive/format/qob_format.h"
#include "core/file/beneath_path.h"
#include "core/file/file_attributes.h"
#include "core/file/file_system.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/extract/copy_stored_data.h"
#include "operations/extract/entry_names.h"
#include "operations/extract/entry_selection.h"
#include "operations/extract/extraction.h"
#include "operations/extract/output_file.h"

namespace qob {

namespace {

// An entry stored on Unix whose mode is a symbolic link's: its data is the target.
bool IsLinkEntry(const FileHeaderRecord& header) {
  return header.HostOS == HOST_UNIX && !IsFolderEntry(header.Flags) && (header.FileAttr & S_IFMT) == S_IFLNK;
}

}  // namespace

Extraction::Step Extraction::ExtractEntry(ArchiveRun& run) {
  Archive& archive = run.Arc;
  const FileHeaderRecord& header = archive.FileHeader;
  const bool testing = Op.Cmd.Command == CommandKind::Test;
  const bool printing = Op.Cmd.Command == CommandKind::Print;
  const bool withoutPaths = Op.Cmd.Command == CommandKind::Extract;

  // A part that continues from an earlier volume has lost its beginning.
  const bool matched = IsSelected(Op.Cmd, header.WorkingName) && !(header.Flags & LHD_SPLIT_BEFORE);
  bool skipSolid = false;
  if (!matched) {
    if (!archive.Solid) return AfterEntry(run, false, false);
    skipSolid = true;  // decoded without output, to keep the solid stream in step
  }

  if (!ShowProgress(Op, header.WorkingName, testing, skipSolid)) return Step::ArchiveDone;
  // Without a password an encrypted entry is passed over, and in a solid archive so is
  // every entry after it, whose stream goes through the entry not decoded.
  if (((header.Flags & LHD_PASSWORD) || (archive.Solid && run.PasswordRefused)) && !HasPassword(run)) {
    if (!skipSolid) {
      ++run.SkippedForPassword;
      ++Skipped;
      Op.ReportForArchive(Text(TXT_SKIPPED_NO_PASSWORD, {header.WorkingName}));
    }
    archive.SkipBlock();
    return AfterEntry(run, matched, true);
  }

  const std::string outputEntry = OutputNameOf(header.WorkingName, Op.Cmd.ArchivePathPrefix, withoutPaths);
  const std::string outputRelative = DiskPathOf(std::string(), outputEntry);
  std::string outputName = DiskPathOf(Op.Cmd.DestinationFolder, outputEntry);
  bool extract = !skipSolid && !outputEntry.empty();
  if (!testing && !printing && !PassesUpdateRules(outputName, header.FileTime)) extract = false;
  if (header.UnpVer < MIN_EXTRACT_VERSION || header.UnpVer > MAX_EXTRACT_VERSION) {
    Op.Warn(Text(TXT_UNKNOWN_METHOD, {header.WorkingName}));
    extract = false;
  }

  if (IsFolderEntry(header.Flags)) {
    // "E" puts every file straight into the destination: folders are not made.
    if (extract && !withoutPaths && !printing) {
      ++Extracted;
      if (!testing) MakeFolder(outputRelative, header);
    }
    archive.SkipBlock();  // a folder has no data
    return AfterEntry(run, matched, true);
  }

  File output(Op);
  bool testMode = extract && testing;
  // Printed, a link entry's data is its target's name, as the listing shows it.
  const bool link = IsLinkEntry(header) && !printing;
  if (extract && printing && !output.OpenStandardOutput()) {
    ReportCannotCreate(output.Name(), errno);
    extract = false;
  } else if (extract && !testing && !printing && !CreateOutput(run, output, outputRelative, link)) {
    extract = false;
  }
  // Whatever is not extracted from a solid archive is still decoded: the entries after
  // it continue its stream.
  if (!extract && archive.Solid) skipSolid = testMode = extract = true;

  if (!extract) return AfterEntry(run, matched, false);
  DecodeEntry(run, output, testMode, skipSolid);
  if (!skipSolid) {
    const bool broken = !DecodedIntact(archive);
    // A broken file was processed too: its error is counted with the others.
    Op.Progress().CountDone(Io.UnpackedWritten);
    if (broken) ReportBroken(header);
    if (!testMode && !printing) FinishOutput(output, header, broken, link);
  }
  // A broken output that is not kept is still open here and is deleted with `output`.
  return AfterEntry(run, matched, true);
}

// The archive's password, asked for once: after a refusal the later entries are not
// asked about again.
bool Extraction::HasPassword(ArchiveRun& run) {
  if (!run.Password.empty()) return true;
  if (run.PasswordRefused) return false;
  if (AskPassword(Op, run.Password, run.Arc.FileHeader.WorkingName)) return true;
  run.PasswordRefused = true;
  return false;
}

// Update and freshen: an existing output is replaced only by a newer entry; freshen
// also leaves out entries whose output does not exist. (A lookup by name, not by mask:
// Linux names may hold "*" and "?".)
bool Extraction::PassesUpdateRules(const std::string& outputName, DosTime entryTime) const {
  if (!Op.Cmd.UpdateOnly && !Op.Cmd.FreshenOnly) return true;
  struct stat st;
  if (stat(outputName.c_str(), &st) != 0) return !Op.Cmd.FreshenOnly;
  return ToDosTime(st.st_mtime) < entryTime;
}

bool Extraction::CreateOutput(ArchiveRun& run, File& output, const std::string& relative, bool link) {
  const FileHeaderRecord& header = run.Arc.FileHeader;
  // The current volume, which a volume switch may have opened since the archive's start.
  std::vector<FileIdentity> reading = run.ArchiveFiles;
  struct stat st;
  if (fstat(run.Arc.Descriptor(), &st) == 0) reading.push_back(FileIdentity::Of(st));

  std::string linkMet;
  const Claim claim = ClaimOutput(Op, Op.Cmd.DestinationFolder, relative, reading, header.UnpSize,
                                  header.FileTime, Place, linkMet);
  switch (claim) {
    case Claim::Ready:
      break;
    // A file the user or the overwrite mode chose to keep is said by name, and the run
    // is not a plain success: what is on the disk is not what the archive holds.
    case Claim::Skipped:
      ReportSkippedExisting(Place.Name);
      return false;
    // A Cancel's break stops the operation at its next check.
    case Claim::Cancelled:
      return false;
    case Claim::LinkInPath:
      ReportLinkInPath(header.WorkingName, linkMet);
      return false;
    case Claim::ArchiveItself:
      // As repair refuses an output that is the archive it reads.
      Op.Warn(Text(TXT_OUTPUT_IS_ARCHIVE, {Place.Name}), EXIT_OPEN);
      Op.Progress().CountFailed();
      return false;
    case Claim::Failed:
      ReportCannotCreate(Place.Name, errno);
      return false;
  }
  if (link && header.UnpSize >= PATH_MAX) {
    // The target is read into memory: a size no link can have is not decoded at all.
    Op.Warn(Text(TXT_BAD_LINK_TARGET, {Place.Name}));
    return false;
  }
  if (!(link ? output.CreateInMemory(Place.Name) : CreateExtractedFile(output, Place))) {
    ReportCannotCreate(Place.Name, errno);
    return false;
  }
  if (header.NameCut) Op.Warn(Text(TXT_NAME_CUT, {Place.Name}));
  return true;
}

void Extraction::ReportSkippedExisting(const std::string& name) {
  ++Skipped;
  Op.Ui().AddDiagnostic({std::string(), Text(TXT_SKIPPED_EXISTING, {name}), false});
  Op.RaiseExitCode(EXIT_WARNING);
  Op.Progress().CountSkipped();
}

void Extraction::ReportLinkInPath(const std::string& entryName, const std::string& link) {
  Op.Warn(Text(TXT_LINK_IN_OUTPUT_PATH, {entryName, link}));
  Op.Progress().CountFailed();
}

void Extraction::ReportCannotCreate(const std::string& name, int error) {
  Op.Progress().CountFailed();
  Op.Warn(Text(TXT_CANNOT_CREATE, {name}));
  Op.ReportSystemError(error);
}

void Extraction::DecodeEntry(ArchiveRun& run, File& output, bool testMode, bool skipSolid) {
  Archive& archive = run.Arc;
  const FileHeaderRecord& header = archive.FileHeader;
  if (!skipSolid) {
    if (!testMode && Op.Cmd.Command != CommandKind::Print && !IsRegularOutput(output)) {
      errno = 0;  // nothing failed in the system: the output is simply no file
      Op.RaiseError(ErrorKind::Write, EXIT_WRITE);
    }
    ++Extracted;
  }
  ++run.FileCount;

  Io.SetEntry(CodecFactsOf(header));
  Io.UnpackedWritten = 0;
  Io.PackedRead = 0;
  Io.UnpackedChecksum = CodecIO::ChecksumStart(archive.OldFormat);
  Io.PackedChecksum = CRC32_START;
  Io.SetEncryption((header.Flags & LHD_PASSWORD) ? int{header.UnpVer} : int{CIPHER_NONE}, run.Password);
  Io.SetPackedSize(header.PackSize);
  Io.SetFiles(&archive, &output);
  Io.SetTestMode(testMode);
  Io.SetSkipUnpackedChecksum(skipSolid);

  const std::int64_t unpackedSize = header.UnpSize;
  if (header.Method == METHOD_STORE) {
    CopyStoredData(Io, unpackedSize);
  } else {
    Decoder.SetUnpackedSize(unpackedSize);
    if (header.UnpVer <= UNPACK_VERSION_15)
      Decoder.Decode(false, archive.Solid && run.FileCount > 1);
    else
      Decoder.Decode(true, header.Flags & LHD_SOLID);
  }
  // The volume switch may have closed the archive for good in the middle of the data.
  if (archive.IsOpen()) archive.SkipBlock();
}

// The checksum of what came out against the header's (the header of the last part,
// for an entry split over volumes). Output of another size than the header's is broken
// too, whatever its checksum.
bool Extraction::DecodedIntact(const Archive& archive) const {
  const FileHeaderRecord& header = archive.FileHeader;
  if (Io.UnpackedWritten != header.UnpSize) return false;
  if (archive.OldFormat) return Io.UnpackedChecksum == header.FileCRC;
  return static_cast<std::uint32_t>(~header.FileCRC) == Io.UnpackedChecksum;
}

void Extraction::ReportBroken(const FileHeaderRecord& header) {
  const int text = (header.Flags & LHD_PASSWORD) ? TXT_CRC_FAILED_ENCRYPTED : TXT_CRC_FAILED;
  const std::string message = Text(text, {header.WorkingName});
  // A part that continues from an earlier volume is named without the volume.
  if (header.Flags & LHD_SPLIT_BEFORE)
    Op.Report(message);
  else
    Op.ReportForArchive(message);
  Op.RaiseExitCode(EXIT_CRC);
  Op.Ui().Sound(1);
}

void Extraction::FinishOutput(File& output, const FileHeaderRecord& header, bool broken, bool link) {
  std::uint32_t attributes = header.FileAttr;
  // A Unix mode has no archive bit (the same bit is group execute there).
  if (Op.Cmd.ResetArchiveAttribute && header.HostOS != HOST_UNIX)
    attributes &= ~static_cast<std::uint32_t>(FILE_ATTR_ARCHIVE);
  if (broken && !Op.Cmd.KeepBrokenFiles) return;
  if (link) return FinishLink(output, header.FileTime);
  output.SetModTime(header.FileTime);
  output.ApplyEntryAttributes(header.HostOS, attributes, Umask);
  output.Close();
}

// The link's target was decoded into memory: the link is made from it, with the entry's
// time. A broken link is not made even with -kb: a target cut short names anything.
void Extraction::FinishLink(File& target, DosTime entryTime) {
  std::string text(static_cast<std::size_t>(Io.UnpackedWritten), '\0');
  target.Seek(0, SEEK_FROM_START);
  text.resize(target.Read(text.data(), text.size()));
  if (text.empty() || text.find('\0') != std::string::npos) {
    Op.Warn(Text(TXT_BAD_LINK_TARGET, {Place.Name}));
    return;
  }
  if (!CreateExtractedLink(Place, text)) return ReportCannotCreate(Place.Name, errno);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = FromDosTime(entryTime);
  times[1].tv_nsec = 0;
  utimensat(Place.Folder.Get(), Place.Leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

Extraction::Step Extraction::AfterEntry(ArchiveRun& run, bool matched, bool atNextBlock) {
  // Each file named without wildcards has been found: the rest of the archive is not
  // read.
  const StringList& masks = Op.Cmd.FileMasks;
  if (matched && ++run.MatchedCount >= masks.Count() && !masks.HasWildcards()) return Step::ArchiveDone;
  if (!run.Arc.IsOpen()) return Step::ArchiveDone;
  if (atNextBlock) return Step::Next;
  if (run.Arc.Solid) return Step::ArchiveDone;  // a solid stream cannot go on past an entry not decoded
  run.Arc.SkipBlock();
  return Step::Next;
}

}  // namespace qob
