#pragma once
// One extraction or test call: the decoder and the codec's data path that live through
// all its archives and volumes (so that a solid stream goes on across volumes), and the
// count of entries extracted or tested.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/reader/archive.h"
#include "archive/volumes/volume_switcher.h"
#include "codec/io/codec_io.h"
#include "codec/unpack/unpack.h"
#include "core/file/file.h"
#include "core/file/file_attributes.h"
#include "core/operation/operation.h"
#include "operations/extract/archive_authenticity.h"
#include "operations/extract/extract.h"
#include "operations/extract/finish_folders.h"
#include "operations/extract/output_file.h"
#include "operations/extract/reading_volumes.h"
#include "operations/volume_prompts/volume_prompts.h"

namespace qob {

// ExtractArchive's results.
inline constexpr int ARCHIVE_DONE = 0;
// The archive name was changed to the first volume of its set, which is to be processed
// from its start instead.
inline constexpr int RESTART_AT_FIRST_VOLUME = 1;

// The versions needed to extract that this program reads.
inline constexpr std::uint8_t MIN_EXTRACT_VERSION = 13;
inline constexpr std::uint8_t MAX_EXTRACT_VERSION = 26;

class Extraction {
 public:
  Extraction(Operation& op, ExtractProgress showProgress);
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;

  // Processes one archive from its first block; see the results above.
  int ExtractArchive(std::string& archiveName);

  // Entries extracted or tested so far in the call (entries decoded only to keep a
  // solid stream in step do not count).
  std::int64_t ExtractedCount() const { return Extracted; }
  // Selected entries that could not be read here (no password, or their beginning lies
  // in an earlier volume) or whose output exists and was kept; each was reported by name.
  std::int64_t SkippedCount() const { return Skipped; }

 private:
  // What one archive's walk owns: the archive (reused for each of its volumes), its
  // volume switch, the password of its encrypted entries and its counts.
  struct ArchiveRun {
    ArchiveRun(Operation& op, VolumeQuestions& questions) : Arc(op), Switch(op, Arc, questions) {}
    ~ArchiveRun();
    ArchiveRun(const ArchiveRun&) = delete;
    ArchiveRun& operator=(const ArchiveRun&) = delete;

    Archive Arc;
    TestingVolumeSwitcher Switch;  // tests each volume's authenticity block
    std::string Password;          // wiped when the archive is done
    // The archive's file and the volumes of its set that exist: no output replaces them.
    std::vector<FileIdentity> ArchiveFiles;
    std::int64_t FileCount = 0;
    std::size_t MatchedCount = 0;
    bool FirstEntry = true;
    // No password was given for the archive's encrypted entries: they are skipped (and
    // counted) without asking again for each of them.
    bool PasswordRefused = false;
    std::int64_t SkippedForPassword = 0;
  };
  enum class Step { Next, ArchiveDone };

  int ReadEntries(ArchiveRun& run, std::string& archiveName);
  static bool PrepareHeader(FileHeaderRecord& header);
  bool FindFirstVolume(std::string& archiveName) const;
  Step ExtractEntry(ArchiveRun& run);
  bool HasPassword(ArchiveRun& run);
  void ReportEarlierVolumeStart(const FileHeaderRecord& header);
  void ReportSkippedForPassword(const ArchiveRun& run) const;
  bool PassesUpdateRules(const std::string& outputName, DosTime entryTime) const;
  void NoteArchiveFiles(ArchiveRun& run, const std::string& archiveName) const;
  void MakeFolder(const std::string& relative, const FileHeaderRecord& header);
  bool CreateOutput(ArchiveRun& run, File& output, const std::string& relative, bool link);
  void ReportSkippedExisting(const std::string& name);
  void ReportLinkInPath(const std::string& entryName, const std::string& link);
  void ReportCannotCreate(const std::string& name, int error);
  void DecodeEntry(ArchiveRun& run, File& output, bool testMode, bool skipSolid);
  bool DecodedIntact(const Archive& archive) const;
  void ReportBroken(const FileHeaderRecord& header);
  void FinishOutput(File& output, const FileHeaderRecord& header, bool broken, bool link);
  void FinishLink(File& target, DosTime entryTime);
  Step AfterEntry(ArchiveRun& run, bool matched, bool atNextBlock);

  Operation& Op;
  ExtractProgress ShowProgress;
  VolumePrompts Questions;
  ReadingVolumes Volumes;
  CodecIO Io;
  Unpack Decoder;
  std::int64_t Extracted = 0;
  std::int64_t Skipped = 0;
  // The umask, read once for the operation rather than once per file.
  const mode_t Umask = ProcessUmask();
  OutputPlace Place;  // where the current entry's output is made
  std::vector<FolderToFinish> Folders;  // made for folder entries, finished at the end
};

}  // namespace qob
