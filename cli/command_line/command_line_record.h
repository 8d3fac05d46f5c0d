#pragma once
// What the words of a command line (and of the environment variable "qob" after it)
// asked for: the command, the archive, the names and every switch, still in the
// command line's own encodings. FillCommandData turns it into what an operation reads.
//
// Both front ends parse into this record, so it holds no terminal or window state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qob {

// An archive the command will work on, found by the archive search.
struct ArchiveEntry {
  std::string Path;
};

// CommandLineRecord::Recursion when no recursion switch was given.
inline constexpr int RECURSION_ABSENT = -1;

struct CommandLineRecord {
  // The first positional word until a second one arrives; then the second. "." means
  // "ask for it" (the window program's dialogs).
  std::string ArchiveName;
  std::vector<ArchiveEntry> ArchiveList;  // filled by the archive search
  std::string DestinationFolder;          // E and X: where to extract to
  std::string Command;                    // upper-cased by the completion
  std::vector<std::string> FileArguments;
  std::vector<std::string> ExclusionMasks;  // -x, -x@

  std::string ArchivePath;  // -ap<path>: folder inside the archive
  std::string CommentFile;  // -z<file>
  std::string TempFolder;   // -w<folder>
  // -sfx[module], or the rest of an S command. An empty module (or "*") is the default one.
  bool SfxRequested = false;
  std::string SfxModule;

  // The switches' values. Where "absent" must differ from "off", 0 is absent and the
  // explicit "off" has its own value, so that a default can fill the absent case.
  int Recursion = RECURSION_ABSENT;    // -r 1, -r0 2, -r- 0
  char Method = 0;                     // -m<0..5>: the digit character; 0 when absent
  std::uint32_t Dictionary = 0;        // -md, bytes; 0 when absent
  std::int64_t VolumeSize = 0;         // -v: bytes; VOLUME_AUTODETECT; 0 when absent
  std::int32_t SolidFlags = 0;         // SolidFlag bits; SOLID_SWITCHED_OFF for -s-
  std::int32_t SolidGroupCount = 0;    // -s<N>
  int AuthenticityVerification = 0;    // -av 1, -av- -1
  int Multimedia = 0;                  // -mm 1, -mmf 2, -mm- -1
  int Threads = 0;                     // -mt<1..64>: compression threads; 0 when absent
  int RecoveryRecord = 0;              // -rr -1, -rr<1..8>, -rr- 0
  bool RecoveryRecordSet = false;      // -rr- is an answer too, not an absent switch
  int ExcludePathMode = 0;             // -ep 1, -ep1 2
  bool EraseDisk = false;              // -vd
  bool KeepBrokenFiles = false;        // -kb
  bool DisableNameSort = false;        // -ds
  bool OnlyArchiveAttribute = false;   // -ao
  bool StoreLinks = false;             // -ol
  bool ClearArchiveAttribute = false;  // -ac
  bool Update = false;                 // -u
  bool Freshen = false;                // -f
  bool OpenShared = false;             // -dh
  bool KeepArchiveTime = false;        // -tk
  bool LatestFileTime = false;         // -tl (wins over -tk)
  bool IsoTimes = false;               // -ti: the listing's times in ISO 8601
  bool NamesToLower = false;           // -cl
  bool NamesToUpper = false;           // -cu
  bool DeleteAfterArchiving = false;   // -df
  bool Synchronize = false;            // -as
  bool NameByDate = false;             // -ag
  std::string DateFormat;              // -ag<format>
  // "--" seen: the rest of the words of the same source are positional.
  bool EndOfSwitches = false;

  // The window-level answers and the password.
  bool AssumeYes = false;    // -y
  bool Quiet = false;        // -q: errors, warnings and prompts only
  bool YesToAll = false;     // -o+
  bool NoToAll = false;      // -o-
  std::string Password;      // -p<password>
  bool AskPassword = false;  // -p alone: ask for the password before running

  static constexpr std::int64_t VOLUME_AUTODETECT = -1;
  // Names, paths and masks are refused beyond this many bytes ("Path too long").
  static constexpr std::size_t MAX_TEXT = 1023;
  static constexpr std::size_t MAX_DATE_FORMAT = 30;
  static constexpr std::int32_t SOLID_SWITCHED_OFF = -1;
};

// A problem found in the words. The front end shows Message ("qob: " in front on the
// console); the worst ExitCode of all problems is the program's.
struct CommandLineError {
  std::string Message;
  int ExitCode;
};

}  // namespace qob
