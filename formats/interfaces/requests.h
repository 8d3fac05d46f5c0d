#pragma once
// The requests that the front ends hand to the archive shell, one record per command.
// Fields a command does not use keep their zero value. Requests belong to the caller;
// the command objects copy what they need.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/interfaces/archive_types.h"

namespace qob {

// Extract and test.
struct ExtractRequest {
  std::string Archive;
  int Format = FMT_QOB;
  // The entries to process, named as listed; a folder item stands for everything below it.
  std::vector<ListItem> Items;
  std::string Password;  // empty for none
  // The folder inside the archive the user is browsing; it is taken off the front of the
  // extracted names.
  std::string BaseFolder;
  // Where the files go; empty for the current folder. The program never changes its
  // current folder for an operation, so the destination travels with the request.
  std::string DestinationFolder;
  bool WithPaths = false;  // keep the folders below the base folder
  bool Test = false;       // test instead of extracting
  bool Print = false;      // the files' data to standard output instead of files (QOB)
  bool Update = false;     // only entries newer than the existing files, or missing ones
  bool Freshen = false;    // only entries whose files exist and are older
  bool OverwriteAll = false;
  bool SkipExisting = false;  // wins over OverwriteAll
  bool ClearArchiveAttribute = false;
  bool KeepBroken = false;  // keep files whose check failed
  bool LowerCase = false;
  bool UpperCase = false;         // wins over LowerCase
  std::int32_t Authenticity = 0;  // -1 skips the authenticity test of QOB archives
  // Masks of names to leave out (the command line's -x).
  std::vector<std::string> ExclusionMasks;
};

// Values of AddRequest::VolumeSize besides a size in bytes.
inline constexpr std::int64_t VOLUME_SIZE_NONE = 0;
inline constexpr std::int64_t VOLUME_SIZE_AUTO = -1;  // from the free space of the target disk

// Values of the recovery-record fields besides a size.
inline constexpr std::int32_t RECOVERY_NONE = 0;
inline constexpr std::int32_t RECOVERY_DEFAULT_SIZE = -1;

// Values of the authenticity fields: -1 never, 0 leave as it is, anything else add.
inline constexpr std::int32_t AUTHENTICITY_NEVER = -1;

struct AddRequest {
  std::string Archive;
  // Files and folders to add, named relative to the current folder.
  std::vector<ListItem> Items;
  bool Qob = true;          // a QOB archive; false: ZIP
  std::string TempFolder;   // for the temporary archive; empty: the archive's own folder
  std::string CommentFile;  // its text becomes the archive comment; empty for none
  std::string SfxModule;
  std::int32_t Recurse = 0;  // QOB: the recursion mode; ZIP: any nonzero value recurses
  std::int64_t VolumeSize = VOLUME_SIZE_NONE;
  bool Update = false;
  bool Freshen = false;
  bool Move = false;             // delete the files after adding them
  std::uint32_t SolidFlags = 0;  // SolidFlag bits
  std::int32_t SolidGroupSize = 0;
  std::int32_t Authenticity = 0;  // AUTHENTICITY_NEVER, or nonzero to add the block
  std::int32_t Multimedia = 0;
  std::int32_t Threads = 0;  // compressing non-solid entries (-mt); 0: the command's default
  std::int32_t RecoveryRecord = RECOVERY_NONE;
  bool Sfx = false;
  bool EraseDisk = false;
  bool ArchiveAttributeOnly = false;
  bool ClearArchiveAttribute = false;
  bool StoreLinks = false;  // symbolic links as links, not the files they name
  std::int32_t Method = 3;       // 0 store ... 5 best
  std::uint32_t Dictionary = 0;  // bytes; sizes the compressor lacks become 1 MB
  std::int32_t PathMode = 0;     // PathModeValue
  std::string Password;
  std::string PathInsideArchive;
  bool NoSort = false;
  bool OpenShared = false;
  bool KeepArchiveTime = false;
  bool LatestTime = false;  // wins over KeepArchiveTime
  bool LowerCase = false;
  bool UpperCase = false;
  bool Synchronize = false;
  bool NameByDate = false;
  std::string DateFormat;
  // Masks of names to leave out (the command line's -x).
  std::vector<std::string> ExclusionMasks;
};

struct DeleteRequest {
  std::string Archive;
  // The archive's format; FMT_NONE takes that of the archive the shell opened last.
  int Format = FMT_NONE;
  std::vector<ListItem> Items;
  std::string CommentFile;
  std::string TempFolder;
  std::string SfxModule;  // "*": the default module of the format
  std::int32_t Method = 3;
  std::uint32_t Dictionary = 0;
  std::int32_t Authenticity = 0;
  std::int32_t RecoveryRecord = RECOVERY_NONE;
  bool KeepArchiveTime = false;
  bool LatestTime = false;
};

// Lock, protect and set the comment.
struct MaintainRequest {
  std::string Archive;
  int Format = FMT_QOB;
  std::string CommentFile;
  std::string TempFolder;
  std::string SfxModule;  // "*": the default module of the format
  std::int32_t Authenticity = 0;
  std::int32_t RecoveryRecord = RECOVERY_NONE;
  bool KeepArchiveTime = false;
  bool LatestTime = false;
};

struct SfxRequest {
  std::string Archive;
  int Format = FMT_QOB;
  std::string CommentFile;
  std::string SfxModule;
  std::string TempFolder;
  std::int32_t Authenticity = 0;
  std::int32_t RecoveryRecord = RECOVERY_NONE;
  bool KeepArchiveTime = false;
  bool LatestTime = false;
  bool DeletePlainArchive = false;  // ZIP: delete the plain archive after the conversion
};

struct RepairRequest {
  std::string Archive;
  bool Qob = true;  // repair as QOB; false: as ZIP
  // Where the repaired archive is written; empty: the current folder.
  std::string DestinationFolder;
};

// A request's item for a name given on a command line or picked in a list.
inline ListItem ItemNamed(std::string name, std::uint32_t attributes = 0) {
  ListItem item;
  item.Name = std::move(name);
  item.Attributes = attributes;
  return item;
}

}  // namespace qob
