#include "formats/zip/zip_extraction.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "archive/format/file_header.h"
#include "core/file/beneath_path.h"
#include "core/file/file.h"
#include "core/file/file_attributes.h"
#include "core/file/file_system.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/zip/zip_archive_handle.h"
#include "operations/extract/entry_names.h"
#include "operations/extract/entry_selection.h"
#include "operations/extract/extract.h"
#include "operations/extract/finish_folders.h"
#include "operations/extract/output_file.h"

namespace qob {

namespace {

constexpr std::size_t READ_CHUNK = 1 << 16;

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

bool IsUnixEntry(const ListItem& item) {
  return item.UnixMode != 0;
}

bool IsLinkEntry(const ListItem& item) {
  return IsUnixEntry(item) && S_ISLNK(item.UnixMode) && !item.IsFolder();
}

// The host and attributes in the form the file layer applies: a Unix mode as it is, the
// DOS bits of every other host by the Windows rule.
std::uint8_t HostOf(const ListItem& item) {
  return IsUnixEntry(item) ? HOST_UNIX : HOST_MSDOS;
}
std::uint32_t AttributesOf(const ListItem& item) {
  return IsUnixEntry(item) ? item.UnixMode : item.Attributes;
}

void SetTimeAt(int folder, const std::string& leaf, std::int64_t modified, int flags) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
  times[1].tv_sec = static_cast<time_t>(modified);
  times[1].tv_nsec = 0;
  utimensat(folder, leaf.c_str(), times, flags);
}

class ZipExtraction {
 public:
  explicit ZipExtraction(Operation& op) : Op(op) {}

  void Run();

 private:
  enum class Opened { Ready, Skipped };

  void ExtractEntry(zip_t* archive, zip_uint64_t index, const ZipListedEntry& entry);
  ZipFilePtr OpenEntry(zip_t* archive, zip_uint64_t index, const ZipListedEntry& entry, bool& skipped);
  bool PassesUpdateRules(const std::string& outputName, std::int64_t modified) const;
  bool ClaimFor(const ListItem& item, const std::string& relative, bool link);
  // Copies the entry's data into output (or only reads it); false when a check failed.
  bool CopyData(zip_file_t* file, const ZipListedEntry& entry, File* output, std::string* linkTarget);
  void PrintEntry(zip_file_t* file, const ZipListedEntry& entry);
  void ReportBroken(const ZipListedEntry& entry);
  // An output not made: said with the system's reason (errno as the failure left it).
  void ReportCannotCreate(const std::string& name);
  void MakeFolder(const std::string& relative, const ListItem& item);
  void Warn(int text, const std::string& name, int exitCode = EXIT_WARNING) {
    Op.Warn(Text(text, {name}), exitCode);
  }

  Operation& Op;
  std::vector<FileIdentity> Reading;
  std::string Password;
  bool PasswordPromptsOver = false;
  OutputPlace Place;
  std::vector<FolderToFinish> Folders;
  std::int64_t Processed = 0;
  std::int64_t MatchedCount = 0;
};

void ZipExtraction::Run() {
  const std::string& archiveName = Op.Cmd.ArchiveName;
  ZipListing listing;
  if (!ListZipArchive(archiveName, listing)) {
    Op.ReportForArchive(Text(TXT_CANNOT_OPEN, {archiveName}));
    Op.StopOperation(EXIT_OPEN);
  }
  std::string error;
  ZipArchivePtr archive = OpenZipData(archiveName, listing.DataOffset, ZIP_RDONLY, error);
  // The directory the list was read from and the one libzip reads must agree entry for
  // entry: the names, modes and times come from the one, the data from the other.
  if (!archive || !listing.Complete ||
      zip_get_num_entries(archive.get(), 0) != static_cast<zip_int64_t>(listing.Entries.size())) {
    Op.ReportForArchive(LoadText(TXT_ZIP_MULTIPART_OR_BROKEN));
    if (!error.empty()) Op.Report(Text(TXT_ZIP_LIBRARY_ERROR, {archiveName, error}));
    Op.StopOperation(EXIT_FATAL);
  }
  struct stat st;
  if (stat(archiveName.c_str(), &st) == 0) Reading.push_back(FileIdentity::Of(st));
  Password = Op.Cmd.Password;

  for (std::size_t i = 0; i < listing.Entries.size(); ++i) {
    Op.CheckUserBreak();
    ExtractEntry(archive.get(), i, listing.Entries[i]);
  }
  FinishFolders(Op.Cmd.DestinationFolder, Folders);
  std::fill(Password.begin(), Password.end(), '\0');
  if (Processed == 0) Op.Warn(LoadText(TXT_NO_FILES_TO_EXTRACT));
}

void ZipExtraction::ExtractEntry(zip_t* archive, zip_uint64_t index, const ZipListedEntry& entry) {
  const ListItem& item = entry.Item;
  if (!IsSelected(Op.Cmd, item.Name)) return;
  ++MatchedCount;
  const bool testing = Op.Cmd.Command == CommandKind::Test;
  const bool printing = Op.Cmd.Command == CommandKind::Print;
  const bool withoutPaths = Op.Cmd.Command == CommandKind::Extract;
  if (!ShowExtractAction(Op, item.Name, testing, false)) Op.StopOperation(EXIT_USER_BREAK);

  const std::string outputEntry =
      OutputNameOf(SafeEntryName(item.Name), Op.Cmd.ArchivePathPrefix, withoutPaths);
  const std::string relative = DiskPathOf(std::string(), outputEntry);
  if (outputEntry.empty()) return;
  if (item.IsFolder()) {
    ++Processed;
    if (!testing && !printing && !withoutPaths) MakeFolder(relative, item);
    return;
  }
  if (!testing && !printing && !PassesUpdateRules(DiskPathOf(Op.Cmd.DestinationFolder, outputEntry), item.Modified))
    return;

  bool skipped = false;
  ZipFilePtr file = OpenEntry(archive, index, entry, skipped);
  if (!file) return;
  ++Processed;
  const bool link = IsLinkEntry(item);
  if (testing) {
    if (!CopyData(file.get(), entry, nullptr, nullptr)) ReportBroken(entry);
    return;
  }
  // Printed, a link entry's data is its target's name, as the listing shows it.
  if (printing) return PrintEntry(file.get(), entry);
  if (link && item.UnpackedSize >= PATH_MAX) return Warn(TXT_BAD_LINK_TARGET, item.Name);
  if (!ClaimFor(item, relative, link)) return;

  if (link) {
    std::string target;
    if (!CopyData(file.get(), entry, nullptr, &target)) return ReportBroken(entry);
    // A target cut short or holding a zero byte names anything: no link is made.
    if (target.empty() || target.find('\0') != std::string::npos)
      return Warn(TXT_BAD_LINK_TARGET, Place.Name);
    if (!CreateExtractedLink(Place, target)) return ReportCannotCreate(Place.Name);
    SetTimeAt(Place.Folder.Get(), Place.Leaf, item.Modified, AT_SYMLINK_NOFOLLOW);
    return;
  }

  File output(Op);
  if (!CreateExtractedFile(output, Place)) return ReportCannotCreate(Place.Name);
  if (!IsRegularOutput(output)) {
    errno = 0;  // nothing failed in the system: the output is simply no file
    Op.RaiseError(ErrorKind::Write, EXIT_WRITE);
  }
  const bool intact = CopyData(file.get(), entry, &output, nullptr);
  if (!intact) {
    ReportBroken(entry);
    // A broken output that is not kept is deleted with `output`.
    if (!Op.Cmd.KeepBrokenFiles) return;
  }
  output.ApplyEntryAttributes(HostOf(item), AttributesOf(item));
  SetTimeAt(Place.Folder.Get(), Place.Leaf, item.Modified, AT_SYMLINK_NOFOLLOW);
  output.Close();
  // Closing does not touch the time, but a write still in flight on some file systems
  // would; the time is set once more on the closed file.
  SetTimeAt(Place.Folder.Get(), Place.Leaf, item.Modified, AT_SYMLINK_NOFOLLOW);
}

// The entry's data, decrypted with the password in use; a password that fails is asked
// for again until the user gives none, which ends the questions for the run.
ZipFilePtr ZipExtraction::OpenEntry(zip_t* archive, zip_uint64_t index, const ZipListedEntry& entry,
                                    bool& skipped) {
  const std::string& name = entry.Item.Name;
  bool triedCurrent = false;
  for (;;) {
    const bool havePassword = !Password.empty();
    if (!entry.Encrypted || havePassword) {
      ZipFilePtr file(
          zip_fopen_index_encrypted(archive, index, 0, entry.Encrypted ? Password.c_str() : nullptr));
      if (file) return file;
      const int code = zip_error_code_zip(zip_get_error(archive));
      zip_error_clear(archive);
      if (code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP) {
        Warn(TXT_UNKNOWN_METHOD, name);
        return nullptr;
      }
      if (code != ZIP_ER_WRONGPASSWD && code != ZIP_ER_NOPASSWD) {
        Op.ReportForArchive(Text(TXT_ZIP_ENTRY_ERROR, {name, ZipErrorText(code)}));
        Op.RaiseExitCode(EXIT_CRC);
        return nullptr;
      }
      triedCurrent = true;
    }
    // The password in use stays when the user gives none: later entries try it too.
    std::string typed;
    if (PasswordPromptsOver || !AskPassword(Op, typed, name)) {
      PasswordPromptsOver = true;
      skipped = true;
      if (triedCurrent || havePassword) {
        Warn(TXT_WRONG_PASSWORD, name, EXIT_CRC);
      } else {
        Warn(TXT_SKIPPED_NO_PASSWORD, name);
      }
      return nullptr;
    }
    Password = std::move(typed);
    Op.CheckUserBreak();
  }
}

bool ZipExtraction::PassesUpdateRules(const std::string& outputName, std::int64_t modified) const {
  if (!Op.Cmd.UpdateOnly && !Op.Cmd.FreshenOnly) return true;
  struct stat st;
  if (stat(outputName.c_str(), &st) != 0) return !Op.Cmd.FreshenOnly;
  return st.st_mtime < modified;
}

bool ZipExtraction::ClaimFor(const ListItem& item, const std::string& relative, bool link) {
  std::string linkMet;
  const Claim claim =
      ClaimOutput(Op, Op.Cmd.DestinationFolder, relative, Reading,
                  static_cast<std::int64_t>(item.UnpackedSize), ToDosTime(item.Modified), Place, linkMet);
  switch (claim) {
    case Claim::Ready:
      return true;
    // A file kept as it was is said by name, as QOB extraction says it, and counted.
    case Claim::Skipped:
      Op.Ui().AddDiagnostic({std::string(), Text(TXT_SKIPPED_EXISTING, {Place.Name}), false});
      Op.RaiseExitCode(EXIT_WARNING);
      Op.Progress().CountSkipped();
      return false;
    case Claim::Cancelled:
      return false;
    case Claim::LinkInPath:
      Op.Warn(Text(TXT_LINK_IN_OUTPUT_PATH, {item.Name, linkMet}));
      Op.Progress().CountFailed();
      return false;
    case Claim::ArchiveItself:
      Op.Warn(Text(TXT_OUTPUT_IS_ARCHIVE, {Place.Name}), EXIT_OPEN);
      Op.Progress().CountFailed();
      return false;
    case Claim::Failed:
      ReportCannotCreate(Place.Name);
      return false;
  }
  return false;
}

bool ZipExtraction::CopyData(zip_file_t* file, const ZipListedEntry& entry, File* output,
                             std::string* linkTarget) {
  std::vector<char> buffer(READ_CHUNK);
  const auto total = static_cast<std::int64_t>(entry.Item.UnpackedSize);
  std::int64_t done = 0;
  Op.Progress().SetFile(0, total);
  for (;;) {
    const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
    if (got < 0) return false;  // the checksum, the data or the password failed
    if (got == 0) break;
    if (output) output->Write(buffer.data(), static_cast<std::size_t>(got));
    if (linkTarget) {
      if (linkTarget->size() + static_cast<std::size_t>(got) >= PATH_MAX) return false;
      linkTarget->append(buffer.data(), static_cast<std::size_t>(got));
    }
    done += got;
    Op.Progress().SetFile(done, total);
    Op.CheckUserBreak();
  }
  // A broken file was processed too: its error is counted with the others.
  Op.Progress().CountDone(done);
  return done == total;
}

void ZipExtraction::PrintEntry(zip_file_t* file, const ZipListedEntry& entry) {
  File output(Op);
  if (!output.OpenStandardOutput()) return ReportCannotCreate(output.Name());
  if (!CopyData(file, entry, &output, nullptr)) ReportBroken(entry);
  output.Close();
}

void ZipExtraction::ReportBroken(const ZipListedEntry& entry) {
  Op.ReportForArchive(Text(entry.Encrypted ? TXT_CRC_FAILED_ENCRYPTED : TXT_CRC_FAILED, {entry.Item.Name}));
  Op.RaiseExitCode(EXIT_CRC);
  Op.Ui().Sound(1);
}

void ZipExtraction::ReportCannotCreate(const std::string& name) {
  const int error = errno;
  Warn(TXT_CANNOT_CREATE, name);
  Op.ReportSystemError(error);
  Op.Progress().CountFailed();
}

void ZipExtraction::MakeFolder(const std::string& relative, const ListItem& item) {
  const std::string& destination = Op.Cmd.DestinationFolder;
  BeneathFolder folder = OpenFolderBeneath(destination, relative, true);
  if (!folder.LinkMet.empty()) {
    Op.Warn(Text(TXT_LINK_IN_OUTPUT_PATH, {item.Name, folder.LinkMet}));
    return;
  }
  if (folder.Descriptor.Get() < 0) {
    Op.Warn(Text(TXT_CANNOT_CREATE_FOLDER, {PathBeneath(destination, relative)}));
    Op.ReportSystemError(folder.Error);
    return;
  }
  Folders.push_back({relative, item.Modified, HostOf(item), AttributesOf(item)});
}


}  // namespace

void ExtractZipArchive(Operation& op) {
  ZipExtraction(op).Run();
}

}  // namespace qob
