#include "core/operation/command_data.h"

#include <algorithm>
#include <thread>

#include "core/text/case.h"

namespace qob {

std::int32_t DefaultCompressionThreads() {
  // hardware_concurrency may say 0 when it cannot tell.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<std::int32_t>(std::clamp<unsigned>(cores, 1, MAX_COMPRESSION_THREADS));
}

std::string CommandData::NameInCase(std::string_view workingName) const {
  switch (NameCase) {
    case NAMECASE_UPPER:
      return ToUpper(workingName);
    case NAMECASE_LOWER:
      return ToLower(workingName);
    default:
      return std::string(workingName);
  }
}

void CommandData::WipePassword() {
  // A volatile pointer keeps the compiler from dropping stores to memory that is
  // about to be released.
  // Growing to the capacity makes every byte the string owns part of its contents,
  // so the whole buffer, not only the current text, is overwritten.
  Password.resize(Password.capacity());
  volatile char* bytes = Password.data();
  for (std::size_t i = 0; i < Password.size(); ++i) bytes[i] = 0;
  Password.clear();
}

void CommandData::Reset() {
  WipePassword();
  Command.reset();
  ArchiveName.clear();
  FileMasks.Reset();
  ArchiveNames.Reset();
  ExclusionMasks.Reset();
  DestinationFolder.clear();

  Dictionary = DEFAULT_DICTIONARY;
  TempFolder.clear();
  SfxModule.clear();
  CommentFile.clear();
  ArchivePathPrefix.clear();
  OverwriteMode = OVERWRITE_ASK;
  Method = DEFAULT_METHOD;
  RecoverySectors = 0;
  SolidFlags = 0;
  SolidGroupSize = 0;
  ResetArchiveAttribute = 0;
  ArchiveAttrOnly = 0;
  StoreLinks = 0;
  Threads = DefaultCompressionThreads();
  AddAuthenticity = 0;
  Multimedia = MULTIMEDIA_OFF;
  FreshenOnly = 0;
  UpdateOnly = 0;
  PathMode = PATHS_FULL;
  SfxWanted = 0;
  RecurseMode = RECURSE_OFF;
  VolumesOn = 0;
  VolumeSize = 0;
  VolumeSizeAuto = 0;
  SkipAuthenticityTest = 0;
  NoSolidSort = 0;
  ArchiveTime = ARCTIME_NOW;
  NameCase = NAMECASE_KEEP;
  KeepBrokenFiles = 0;
  EraseVolumeDisk = 0;
  OpenShared = 0;
  Synchronize = 0;
  NameByDate = 0;
  DatePattern.clear();
}

}  // namespace qob
