/*
 * Adds, updates, freshens and moves files into a ZIP archive, deletes entries, and sets the
 * archive comment, each through one ZipRewrite. ZipAdd scans the files first, then opens the
 * rewrite and maps old entry names to libzip indexes. For each wanted item it builds a libzip
 * source (a link's target text, a planned deflate job or the file itself), adds or replaces the
 * entry, and sets its mode, times, compression and encryption. Deflate jobs begin only after every
 * entry is placed, just before Finish lets libzip read them, and moved files are deleted after
 * Finish.
 */
#include "formats/zip/zip_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "core/bytes/little_endian.h"
#include "core/file/file_attributes.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"
#include "formats/zip/zip_allocator.h"
#include "formats/zip/zip_archive_handle.h"
#include "formats/zip/zip_deflate_jobs.h"
#include "formats/zip/zip_link_source.h"
#include "formats/zip/zip_names.h"
#include "formats/zip/zip_rewrite.h"
#include "operations/add/entry_header.h"
#include "operations/add/moved_files.h"
#include "operations/add/work_archive.h"
#include "operations/extract/entry_selection.h"
#include "operations/scan/file_scan.h"

namespace qob {

namespace {

// Id of the extended timestamp extra field that SetTimestampField writes.
constexpr std::uint16_t EXTRA_TIMESTAMP = 0x5455;
constexpr std::uint8_t TIMESTAMP_HAS_MODIFIED = 0x01;
// DOS attribute bits a Linux ZIP tool puts beside the mode.
constexpr std::uint32_t DOS_READ_ONLY = 0x01;
constexpr std::uint32_t DOS_FOLDER = 0x10;
// Extensions of files that are compressed already: stored unless the best method asks
// for every byte.
constexpr std::array<std::string_view, 6> STORED_EXTENSIONS = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj"};
// Method 5 is the top of the range ZipLevelOfMethod clamps to; at that method, files with a stored
// extension are deflated too.
constexpr int BEST_METHOD = 5;

// The copied old archive name and the stored name of a new entry, "/" between folders.
std::string StoredNameOf(std::string archiveForm) {
  // "dir\\file.txt" becomes "dir/file.txt"; names that already use "/" pass unchanged.
  std::replace(archiveForm.begin(), archiveForm.end(), '\\', '/');
  return archiveForm;
}

bool IsStoredExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // Only a dot in the last name part counts: "a.b/c" has no extension, and "c.ZIP" matches ".zip"
  // because the comparison ignores case.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
  const std::string_view extension = std::string_view(name).substr(dot);
  return std::any_of(STORED_EXTENSIONS.begin(), STORED_EXTENSIONS.end(),
                     [&](std::string_view stored) { return CompareNoCase(extension, stored) == 0; });
}

void SetTimestampField(zip_t* archive, zip_uint64_t index, std::int64_t modified) {
  // Five bytes: a flags byte saying only the modification time follows, then that time as a 32-bit
  // little-endian value.
  std::array<std::uint8_t, 5> field{};
  field[0] = TIMESTAMP_HAS_MODIFIED;
  StoreLE32(field.data() + 1, static_cast<std::uint32_t>(static_cast<std::int32_t>(modified)));
  // Any existing field with this id is removed from both headers first, so the entry carries one
  // timestamp field.
  zip_file_extra_field_delete_by_id(archive, index, EXTRA_TIMESTAMP, ZIP_EXTRA_FIELD_ALL,
                                    ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
  zip_file_extra_field_set(archive, index, EXTRA_TIMESTAMP, ZIP_EXTRA_FIELD_NEW, field.data(), field.size(),
                           ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
}

class ZipAdd {
 public:
  ZipAdd(Operation& op, const AddPipeline& pipeline) : Op(op), Pipeline(pipeline), Rewrite(op) {}
  void Run();

 private:
  // Whether the item goes in, and the index of the entry it replaces (or -1).
  bool Wanted(const AddFileItem& item, const std::string& archiveForm, zip_int64_t& replaces) const;
  void AddItem(const AddFileItem& item, const std::string& diskName, const std::string& archiveForm,
               zip_int64_t replaces);
  zip_int64_t AddFolder(const std::string& stored, zip_int64_t replaces, zip_flags_t encoding);
  zip_source_t* SourceFor(const AddFileItem& item, const std::string& diskName, bool deflated,
                          std::int64_t modified);
  bool Stores(const std::string& stored, mode_t mode) const;
  void SetEntryFacts(zip_uint64_t index, const AddFileItem& item, const std::string& stored,
                     std::int64_t modified);
  void ReportItemError(const std::string& diskName);

  Operation& Op;
  const AddPipeline Pipeline;
  // Before Rewrite: libzip, discarded with it, still calls the sources' FREE.
  std::optional<ZipDeflateJobs> Deflated;
  ZipRewrite Rewrite;
  // Filled from the old listing in Run; Wanted looks up each item's archive-form name here to find
  // the entry it would replace.
  std::map<std::string, zip_int64_t> OldIndex;  // archive-form name -> index
  // Old entries' times by name, for the newer-than test of update and freshen.
  std::map<std::string, std::int64_t> OldTime;
  // Each added item with its size and time, kept for deleting the sources of a move.
  std::vector<StoredSource> Stored;
  std::list<std::string> LinkTargets;  // libzip reads them at the end: they must not move
};

// The time an entry gets, to the second, which the scan's DOS time does not keep.
std::int64_t ModifiedTime(const AddFileItem& item, const std::string& diskName) {
  struct stat st;
  const bool link = S_ISLNK(item.UnixMode);
  // For a link, the link's own time is taken, not its target's. When the file cannot be stat'ed,
  // the scan's DOS time is used, which is exact only to two seconds.
  const bool found = (link ? lstat(diskName.c_str(), &st) : stat(diskName.c_str(), &st)) == 0;
  return found ? static_cast<std::int64_t>(st.st_mtime) : FromDosTime(item.ModTime);
}

// Where the buffers of the deflated entries spill first: beside the work file.
std::string SpillFolderFor(const Operation& op) {
  if (!op.Cmd.TempFolder.empty()) return op.Cmd.TempFolder;
  const std::string folder = FolderOf(ResolvedArchivePath(op.Cmd.ArchiveName));
  // An archive named without a folder spills into ".".
  return folder.empty() ? "." : folder;
}

void ZipAdd::Run() {
  KeepFreedMemoryForNextEntries();
  // The scan comes before the work file exists: a folder that holds it never adds it.
  AddList list;
  FileScan scan(Op, list);
  scan.SetExclusions(Op.Cmd.ExclusionMasks);
  scan.ScanFiles();

  // True: a missing archive is created.
  Rewrite.Open(true);
  Deflated.emplace(Op, Pipeline, ZipLevelOfMethod(Op.Cmd.Method), SpillFolderFor(Op));
  // On a libzip write failure the deflate jobs are asked first, and they may stop the run with
  // their own cause.
  Rewrite.OnWriteFailure([this] { Deflated->StopForFailure(); });
  ShowArchiveAction(Op, Op.Cmd.ArchiveName, Rewrite.Existed());
  const auto& old = Rewrite.Listing().Entries;
  for (std::size_t i = 0; i < old.size(); ++i) {
    // Index i is valid in libzip as well, because Open checked that both list the same number of
    // entries.
    OldIndex.emplace(old[i].Item.Name, static_cast<zip_int64_t>(i));
    OldTime[old[i].Item.Name] = old[i].Item.Modified;
    Rewrite.SetLatestTime(old[i].Item.Modified);
  }
  std::size_t added = 0;
  for (const AddFileItem& item : list.Items) {
    Op.CheckUserBreak();
    const std::string archiveForm = ArchiveNameForItem(Op, list, item);
    zip_int64_t replaces = -1;
    // An item with no archive name, or one that is not wanted, is skipped and not counted.
    if (archiveForm.empty() || !Wanted(item, archiveForm, replaces)) continue;
    AddItem(item, list.NameOf(item), archiveForm, replaces);
    ++added;
  }
  // The comment is set even when no file is added, so a run with only -z still rewrites the
  // archive.
  if (const std::optional<std::string> comment = ZipCommentFromSwitch(Op))
    zip_set_archive_comment(Rewrite.Zip(), comment->empty() ? nullptr : comment->data(),
                            static_cast<zip_uint16_t>(comment->size()));
  // With nothing added and no comment switch, the rewrite is dropped without writing.
  if (added == 0 && Op.Cmd.CommentFile.empty()) {
    Op.Warn(LoadText(TXT_NO_FILES_TO_ADD));
    return;
  }
  // Begin runs after every entry has been planned and placed, and before Finish closes libzip.
  Deflated->Begin();
  Rewrite.Finish();
  // Sources are deleted after Finish, whose failures end the run first.
  if (Op.Cmd.Command == CommandKind::Move) DeleteMovedSources(Op, Stored);
}

bool ZipAdd::Wanted(const AddFileItem& item, const std::string& archiveForm, zip_int64_t& replaces) const {
  const auto found = OldIndex.find(archiveForm);
  replaces = found == OldIndex.end() ? -1 : found->second;
  // A name not in the archive is added unless the run only freshens.
  if (replaces < 0) return !Op.Cmd.FreshenOnly;
  // Without -u or -f, every name already in the archive is replaced.
  if (!Op.Cmd.UpdateOnly && !Op.Cmd.FreshenOnly) return true;
  // Only a file newer than its entry replaces it; DOS times count in steps of 2 seconds.
  return ToDosTime(FromDosTime(item.ModTime)) > ToDosTime(OldTime.at(archiveForm));
}

void ZipAdd::ReportItemError(const std::string& diskName) {
  // The message is read before the error is cleared, so the next entry starts without it.
  const std::string text = zip_error_strerror(zip_get_error(Rewrite.Zip()));
  zip_error_clear(Rewrite.Zip());
  Op.Warn(Text(TXT_ZIP_ENTRY_ERROR, {diskName, text}));
}

zip_source_t* ZipAdd::SourceFor(const AddFileItem& item, const std::string& diskName, bool deflated,
                                std::int64_t modified) {
  if (S_ISLNK(item.UnixMode)) {
    // The link itself: its target text is the entry's data, as Linux ZIP tools keep links.
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(diskName.c_str(), target.data(), target.size());
    if (length < 0) return nullptr;
    target.resize(static_cast<std::size_t>(length));
    // The text is kept in LinkTargets because the link source refers to it until libzip writes.
    LinkTargets.push_back(std::move(target));
    return MakeLinkSource(Rewrite.Zip(), LinkTargets.back(), modified);
  }
  if (deflated) return Deflated->Plan(Rewrite.Zip(), diskName, item.Size, modified);
  // Start 0 and length -1 mean the whole file, read when libzip writes.
  return zip_source_file(Rewrite.Zip(), diskName.c_str(), 0, -1);
}

bool ZipAdd::Stores(const std::string& stored, mode_t mode) const {
  const int method = Op.Cmd.Method;
  // Method 0 or below stores every file, methods 1 to 4 store files with an extension from
  // STORED_EXTENSIONS, and links are always stored. For example, method 3 stores "a.zip" but
  // method 5 deflates it.
  return method <= 0 || (method < BEST_METHOD && IsStoredExtension(stored)) || S_ISLNK(mode);
}

zip_int64_t ZipAdd::AddFolder(const std::string& stored, zip_int64_t replaces, zip_flags_t encoding) {
  // A folder already in the archive keeps its entry and index.
  if (replaces >= 0) return replaces;
  return zip_dir_add(Rewrite.Zip(), stored.c_str(), encoding);
}

void ZipAdd::AddItem(const AddFileItem& item, const std::string& diskName, const std::string& archiveForm,
                     zip_int64_t replaces) {
  const bool folder = (item.Attributes & FILE_ATTR_FOLDER) != 0;
  ShowFileAction(Op, diskName, replaces >= 0, false, false);
  const std::string stored = StoredNameOf(archiveForm);
  // A name that is no valid UTF-8 (a Linux file name may be any bytes) is stored as its
  // bytes, without the flag: it still comes back as it went in.
  zip_flags_t encoding = IsPlainAscii(stored) ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
  const std::int64_t modified = ModifiedTime(item, diskName);
  // Decided before the source is built, because SourceFor hands deflated files to the jobs instead
  // of to libzip.
  const bool deflated = !folder && !Stores(stored, item.UnixMode);
  zip_int64_t index = -1;
  if (folder) {
    index = AddFolder(stored, replaces, encoding);
    // The raw retry matters only for a new folder, since a replaced folder has already returned
    // its index.
    if (index < 0 && encoding == ZIP_FL_ENC_UTF_8) index = AddFolder(stored, replaces, ZIP_FL_ENC_RAW);
  } else {
    zip_source_t* source = SourceFor(item, diskName, deflated, modified);
    if (!source) {
      // errno is saved before Warn, so the reported error is the one from building the source.
      const int error = errno;
      Op.Warn(Text(TXT_CANNOT_OPEN, {diskName}));
      Op.ReportSystemError(error);
      return;
    }
    if (replaces >= 0) {
      // A replaced entry keeps its index and stored name; its encoding is not changed.
      index = zip_file_replace(Rewrite.Zip(), static_cast<zip_uint64_t>(replaces), source, 0) == 0 ? replaces
                                                                                                   : -1;
    } else {
      index = zip_file_add(Rewrite.Zip(), stored.c_str(), source, encoding);
      if (index < 0 && encoding == ZIP_FL_ENC_UTF_8) {
        // A failed add leaves the source with the caller, so the same source is tried again with
        // the name as raw bytes.
        zip_error_clear(Rewrite.Zip());
        index = zip_file_add(Rewrite.Zip(), stored.c_str(), source, ZIP_FL_ENC_RAW);
      }
    }
    // The source is freed only when neither attempt took it.
    if (index < 0) zip_source_free(source);
  }
  if (index < 0) return ReportItemError(diskName);
  // Tells the jobs which index their planned source ended up at.
  if (deflated) Deflated->Placed(static_cast<zip_uint64_t>(index));
  SetEntryFacts(static_cast<zip_uint64_t>(index), item, stored, modified);
  // Folders are recorded too, together with their folder flag.
  Stored.push_back({diskName, folder, item.Size, item.ModTime});
}

void ZipAdd::SetEntryFacts(zip_uint64_t index, const AddFileItem& item, const std::string& stored,
                           std::int64_t modified) {
  zip_t* archive = Rewrite.Zip();
  const bool folder = (item.Attributes & FILE_ATTR_FOLDER) != 0;
  Rewrite.SetLatestTime(modified);
  mode_t mode = item.UnixMode;
  // Mode 0 gets 0755 for a folder and 0644 for a file.
  if (mode == 0) mode = folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
  std::uint32_t dos = folder ? DOS_FOLDER : 0;
  // An entry its owner cannot write gets the DOS read-only bit, so a 0444 file gets (0100444 <<
  // 16) | 0x01.
  if (!(mode & S_IWUSR)) dos |= DOS_READ_ONLY;
  zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(mode) << 16 | dos);
  // Sets the DOS time libzip writes; the timestamp field adds the exact second.
  zip_file_set_mtime(archive, index, static_cast<time_t>(modified), 0);
  SetTimestampField(archive, index, modified);
  if (folder) return;
  // This must give the same answer as in AddItem: a deflated entry's source is packed already, and
  // a stored one is written as it is.
  const bool store = Stores(stored, mode);
  // A deflated entry's source is packed already; the method it names keeps libzip from
  // packing it again.
  zip_set_file_compression(archive, index, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                           store ? 0 : static_cast<zip_uint32_t>(ZipLevelOfMethod(Op.Cmd.Method)));
  // With a password, each file entry added in this run uses traditional PKWARE encryption; folders
  // return before this point.
  if (!Op.Cmd.Password.empty())
    zip_file_set_encryption(archive, index, ZIP_EM_TRAD_PKWARE, Op.Cmd.Password.c_str());
}

}  // namespace

int ZipLevelOfMethod(int method) {
  static constexpr std::array<int, 6> LEVELS = {0, 1, 3, 6, 8, 9};
  // The method is clamped to 0..5 before the lookup: 3 gives level 6, 7 gives 9, and -1 gives 0.
  return LEVELS[static_cast<std::size_t>(std::clamp(method, 0, 5))];
}

void AddToZipArchive(Operation& op) {
  AddToZipArchiveWith(op, AddPipeline::ForCommand(op.Cmd));
}

void AddToZipArchiveWith(Operation& op, const AddPipeline& pipeline) {
  ZipAdd(op, pipeline).Run();
}

namespace {

// The size of the archive file for the summary; -1 when there is none.
std::int64_t ArchiveSize(const std::string& name) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  // Any error, including a missing file, gives -1.
  return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace

void DeleteFromZipArchive(Operation& op) {
  ZipRewrite rewrite(op);
  // False: the archive must already exist.
  rewrite.Open(false);
  const auto& entries = rewrite.Listing().Entries;
  std::size_t deleted = 0;
  std::vector<std::int64_t> deletedSizes;  // of the files, for the summary
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ListItem& item = entries[i].Item;
    // Entries that stay feed the latest time, so -tl follows only the entries that are left.
    if (!IsSelected(op.Cmd, item.Name)) {
      rewrite.SetLatestTime(item.Modified);
      continue;
    }
    ShowCopyAction(op, item.Name, false, false);
    // The listing index is libzip's index, as Open checked; the deletions take effect in Finish.
    zip_delete(rewrite.Zip(), i);
    ++deleted;
    // Folders add no size to the summary.
    if (!item.IsFolder()) deletedSizes.push_back(static_cast<std::int64_t>(item.UnpackedSize));
  }
  if (deleted == 0) {
    op.Warn(LoadText(TXT_NO_FILES_TO_DELETE));
    return;
  }
  if (const std::optional<std::string> comment = ZipCommentFromSwitch(op))
    zip_set_archive_comment(rewrite.Zip(), comment->empty() ? nullptr : comment->data(),
                            static_cast<zip_uint16_t>(comment->size()));
  // Read before Finish; when no entry is left and Finish removes the archive, the size read
  // afterwards is -1.
  const std::int64_t before = ArchiveSize(op.Cmd.ArchiveName);
  rewrite.Finish();
  for (const std::int64_t size : deletedSizes) op.Progress().CountDone(size);
  op.Progress().AddWritten({op.Cmd.ArchiveName, before, ArchiveSize(op.Cmd.ArchiveName)});
}

void SetZipComment(Operation& op) {
  ZipRewrite rewrite(op);
  rewrite.Open(false);
  for (const ZipListedEntry& entry : rewrite.Listing().Entries) rewrite.SetLatestTime(entry.Item.Modified);
  // Without a -z switch, the comment is cleared.
  const std::string comment = ZipCommentFromSwitch(op).value_or(std::string());
  // A nullptr with length 0 removes the comment.
  zip_set_archive_comment(rewrite.Zip(), comment.empty() ? nullptr : comment.data(),
                          static_cast<zip_uint16_t>(comment.size()));
  const std::int64_t before = ArchiveSize(op.Cmd.ArchiveName);
  rewrite.Finish();
  // The comment's length in bytes is counted as the work done.
  op.Progress().CountDone(static_cast<std::int64_t>(comment.size()));
  op.Progress().AddWritten({op.Cmd.ArchiveName, before, ArchiveSize(op.Cmd.ArchiveName)});
}

}  // namespace qob
