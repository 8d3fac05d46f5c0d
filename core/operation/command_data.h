#pragma once
// What an operation is to do: the command, the archive, the names it applies to and
// every option. The command adapters fill it before the run; the operations only read it
// (Operation::Cmd is const), and what they work out from it as they run (an archive name
// by date, a volume size from free space, a recovery record's size) lives in the object
// that runs them. Each option carries its switch name of the command line beside it.
//
// Command data is plain options, used by every layer from the file object up, so it
// lives at the bottom of the core beside the operation that holds it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/operation/command_kind.h"
#include "core/text/string_list.h"

namespace qob {

// Bits of CommandData::SolidFlags.
enum SolidFlag : std::uint32_t {
  SOLID_ON = 0x01,          // -s
  SOLID_EVERY_N = 0x02,     // -s<N>: a new solid group every SolidGroupSize files
  SOLID_PER_EXTENSION = 0x04,  // -se
  SOLID_PER_VOLUME = 0x08,  // -sv
};

enum OverwriteModeValue : std::int32_t { OVERWRITE_ASK = 0, OVERWRITE_ALL = 1, OVERWRITE_SKIP = 2 };
enum PathModeValue : std::int32_t { PATHS_FULL = 0, PATHS_NONE = 1, PATHS_NO_BASE = 2 };
// RECURSE_BELOW_MASKS: a folder named on its own is scanned with its sub-folders, while
// a top-level wildcard mask stays in its folder.
enum RecurseModeValue : std::int32_t {
  RECURSE_OFF = 0,
  RECURSE_ALWAYS = 1,
  RECURSE_WILDCARDS = 2,
  RECURSE_BELOW_MASKS = 3
};
enum MultimediaValue : std::int32_t { MULTIMEDIA_OFF = 0, MULTIMEDIA_AUTO = 1, MULTIMEDIA_FORCED = 2 };
enum ArchiveTimeValue : std::int32_t { ARCTIME_NOW = 0, ARCTIME_KEEP = 1, ARCTIME_LATEST = 2 };
enum NameCaseValue : std::int32_t { NAMECASE_KEEP = 0, NAMECASE_UPPER = 1, NAMECASE_LOWER = 2 };

// The most threads -mt gives an add; the default is one per core, up to this.
inline constexpr std::int32_t MAX_COMPRESSION_THREADS = 64;
// The number of cores the system reports (at least 1, at most MAX_COMPRESSION_THREADS).
std::int32_t DefaultCompressionThreads();

// Passwords are refused above this length before they reach the cipher.
inline constexpr std::size_t MAX_PASSWORD_LENGTH = 127;

class CommandData {
public:
  CommandData() { Reset(); }

  // Every option back to its default and the lists emptied; the password is wiped.
  void Reset();

  // Overwrites the password's bytes before letting it go, so that it does not stay in
  // memory after the operation.
  void WipePassword();

  std::optional<CommandKind> Command;  // none until an adapter names one
  std::string ArchiveName;  // at most 1023 characters
  StringList FileMasks;
  StringList ArchiveNames;
  // Masks of names to leave out (-x, -x@), matched with the folder-tree path mode.
  StringList ExclusionMasks;
  // Where extraction writes. Empty means the current folder; the program never changes
  // its current folder for an operation, so that operations cannot disturb each other.
  std::string DestinationFolder;

  std::uint32_t Dictionary;          // -md       compression dictionary in bytes
  std::string TempFolder;            // -w<f>     folder for temporary archives
  std::string SfxModule;             // -sfx[m]   module to put in front of the archive
  std::string CommentFile;           // -z<f>     the switch text with its letter: "z" + file
  std::string ArchivePathPrefix;     // -ap<p>    folder inside the archive
  std::string Password;              // -p<pw>    at most MAX_PASSWORD_LENGTH characters
  std::int32_t OverwriteMode;        // -o+ 1, -o- 2
  std::int32_t Method;               // -m<0..5>
  std::int32_t RecoverySectors;      // -rr[N] (-1 default size), -rr- 0
  std::uint32_t SolidFlags;          // -s -s<N> -se -sv -s-
  std::int32_t SolidGroupSize;       // -s<N>
  std::int32_t ResetArchiveAttribute;  // -ac
  std::int32_t ArchiveAttrOnly;      // -ao
  std::int32_t AddAuthenticity;      // -av
  std::int32_t Multimedia;           // -mm 1, -mmf 2, -mm- 0
  std::int32_t FreshenOnly;          // -f
  std::int32_t UpdateOnly;           // -u
  std::int32_t PathMode;             // -ep 1, -ep1 2
  std::int32_t SfxWanted;            // -sfx
  std::int32_t RecurseMode;          // -r 1, -r0 2, -r- 0
  std::int32_t VolumesOn;            // -v...
  std::int64_t VolumeSize;           // -v<size>
  std::int32_t VolumeSizeAuto;       // -v or -v0: the target's free space
  std::int32_t SkipAuthenticityTest; // -av-
  std::int32_t NoSolidSort;          // -ds
  std::int32_t ArchiveTime;          // -tk 1, -tl 2
  std::int32_t NameCase;             // -cu 1, -cl 2
  std::int32_t KeepBrokenFiles;      // -kb
  std::int32_t EraseVolumeDisk;      // -vd
  std::int32_t OpenShared;           // -dh
  std::int32_t Synchronize;          // -as
  std::int32_t NameByDate;           // -ag
  std::string DatePattern;           // -ag<pattern>; empty means "yyyymmddhhnnss"
  std::int32_t StoreLinks;           // -ol       symbolic links as links, not their targets
  std::int32_t Threads;              // -mt<N>    threads compressing non-solid entries (1..64)

  // An entry's working name in the case -cu/-cl ask for: how it is stored, and so how
  // names are compared with what an archive holds.
  std::string NameInCase(std::string_view workingName) const;

  static constexpr std::uint32_t DEFAULT_DICTIONARY = 262144;
  static constexpr std::int32_t DEFAULT_METHOD = 3;
};

}  // namespace qob
