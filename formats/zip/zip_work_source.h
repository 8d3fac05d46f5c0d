#pragma once
// The libzip source through which an archive is changed. libzip reads the old archive
// through it (from the start of its ZIP data, so that a self-extracting file whose
// offsets were never adjusted reads as well) and writes the new archive through it into
// the work file "ziXXXXXX" (in the temporary folder, or beside the archive), which is
// made when the source is made. libzip would otherwise write a temporary file of its own
// beside the archive and rename it over the archive itself without syncing it; here the
// work file is synced when libzip commits it, and the caller puts it in the archive's
// place only then. A work file that was not committed is deleted with the source.
// A self-extracting module in front of the old archive is put in front of the new one,
// whose offsets are then adjusted to count from the start of the file.

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qob {

class ZipWorkSource {
 public:
  ZipWorkSource() { zip_error_init(&Error); }
  ~ZipWorkSource();
  ZipWorkSource(const ZipWorkSource&) = delete;
  ZipWorkSource& operator=(const ZipWorkSource&) = delete;

  // Reads the old archive from dataOffset on (no archive: an empty one) and makes the
  // work file in workFolder (empty: the current folder). False with errno on failure.
  bool Prepare(const std::string& archiveName, bool exists, std::int64_t dataOffset,
               const std::string& workFolder);

  // Reads the old archive from the start of the file instead: the offsets of a module's
  // ZIP data that were adjusted count from there. The module is still written in front.
  void ReadFromFileStart() {
    ReadSize += ReadStart;
    ReadStart = 0;
  }

  // A new libzip source over this object; the object must outlive it.
  zip_source_t* MakeSource(zip_error_t* error);

  const std::string& WorkName() const { return WorkPath; }
  int WorkDescriptor() const { return WriteHandle; }
  // libzip wrote the whole new archive and it is on the disk.
  bool Committed() const { return CommittedFlag; }
  // libzip found that no entry is left: the archive is to be deleted.
  bool RemoveRequested() const { return RemoveFlag; }
  // The work file is the caller's from now on: it is not deleted.
  void Release() { Released = true; }

 private:
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Fail(int zipError, int systemError);
  // Writes the old archive's self-extracting module at the start of the work file.
  bool CopyModule();
  // Whole writes at the work file's position; false with errno.
  bool WriteAll(const char* bytes, std::size_t length);
  bool FlushPending();

  int ReadHandle = -1;
  std::int64_t ReadStart = 0;
  std::int64_t ReadSize = 0;
  std::int64_t ReadPosition = 0;
  std::int64_t ModuleSize = 0;
  int WriteHandle = -1;
  std::vector<char> Pending;  // written by libzip, not yet by the system
  std::int64_t WriteEnd = 0;  // the file position behind Pending
  std::string WorkPath;
  bool CommittedFlag = false;
  bool RemoveFlag = false;
  bool Released = false;
  zip_error_t Error;
};

}  // namespace qob
