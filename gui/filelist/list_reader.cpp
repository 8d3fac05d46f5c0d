/*
 * Runs the reader's requests: a disk folder through std::filesystem, and an archive and its
 * folders through the reader's own archive shell. Both paths hand each item to a Batcher, which
 * numbers it and emits full batches as Batch signals, and then end with one Finished signal that
 * carries a ListingEnd. Each request checks its ticket against the latest one before it starts,
 * and again for each item, so the work for an overtaken request stops early. ChangeArchiveFolder
 * works in the archive that an earlier OpenArchive left open in the shell.
 */
#include "gui/filelist/list_reader.h"

#include <filesystem>
#include <unordered_set>

#include "core/file/file_attributes.h"
#include "core/operation/user_interface.h"
#include "core/settings/settings_store.h"
#include "formats/interfaces/command_host.h"
#include "formats/shell/archive_shell.h"

namespace ambrix {

namespace fs = std::filesystem;

namespace {

// The reader is alone with the archive: no prompt can be answered while a list is read,
// so every question gets its Cancel or No answer.
class NoPromptsUi : public qob::UserInterface {
 public:
  // Diagnostics raised while a list is read are dropped here.
  void AddDiagnostic(const qob::Diagnostic&) override {}
};

// Converts a file time to whole seconds since the system clock's epoch, going through
// file_clock::to_sys because the standard does not fix file_clock's own epoch.
std::int64_t SecondsOf(fs::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// Sends full batches as they fill and the rest at the end.
class Batcher {
 public:
  // One batch is reserved up front; clear() keeps that capacity, so the vector is not grown again
  // for each batch.
  Batcher(ListReader& reader, quint64 ticket) : Reader(reader), Ticket(ticket) {
    Items.reserve(LIST_BATCH_SIZE);
  }
  void Add(qob::ListItem item) {
    // Count runs on across batches, so the 2001st item of a listing gets Index 2001, not 1.
    item.Index = ++Count;
    Items.push_back(std::move(item));
    if (Items.size() == LIST_BATCH_SIZE) Flush();
  }
  // An empty batch is not sent, so a listing of exactly 2000 items, which Add has already sent in
  // full, ends with no empty batch.
  void Flush() {
    if (Items.empty()) return;
    emit Reader.Batch(Ticket, Items);
    Items.clear();
  }

 private:
  ListReader& Reader;
  quint64 Ticket;
  ListBatch Items;
  std::int32_t Count = 0;
};

}  // namespace

ListReader::ListReader(const QString& settingsPath)
    : Settings(std::make_unique<qob::SettingsStore>(settingsPath.toStdString())),
      Silent(std::make_unique<NoPromptsUi>()),
      Host(std::make_unique<qob::CommandHost>(*Silent, *Settings)),
      Shell(std::make_unique<qob::ArchiveShell>(*Host)) {
  qRegisterMetaType<ambrix::ListBatch>();
  qRegisterMetaType<ambrix::ListingEnd>();
}

ListReader::~ListReader() = default;

// A stale ticket, on entry or between entries, returns at once with no Finished signal; batches
// already sent carry the old ticket for the list to drop.
void ListReader::ReadDiskFolder(quint64 ticket, const QString& folder) {
  if (Stale(ticket)) return;
  Batcher batcher(*this, ticket);
  ListingEnd end;
  std::error_code error;
  // With skip_permission_denied, a folder that cannot be opened for lack of permission gives an
  // empty listing with no error; any other failure to open sets Result to -1 and skips the loop,
  // so Finished reports it with no items.
  fs::directory_iterator it(folder.toStdString(), fs::directory_options::skip_permission_denied, error);
  if (error) end.Result = -1;
  // The error-code form of increment stops the loop at the first failing step instead of throwing;
  // the items read so far are still sent, and Result stays 1.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (Stale(ticket)) return;
    const fs::directory_entry& entry = *it;
    qob::ListItem item;
    item.Name = entry.path().filename().string();
    std::error_code statError;
    // statError is reused, because each noexcept call sets it afresh. An entry whose type cannot
    // be read counts as a file.
    const bool isFolder = entry.is_directory(statError);
    item.Attributes = isFolder ? qob::FILE_ATTR_FOLDER : qob::FILE_ATTR_ARCHIVE;
    if (!isFolder) {
      const std::uintmax_t size = entry.file_size(statError);
      // A size that cannot be read shows as 0.
      item.UnpackedSize = statError ? 0 : size;
    }
    const fs::file_time_type time = entry.last_write_time(statError);
    // A time that cannot be read leaves Modified at ListItem's default.
    if (!statError) item.Modified = SecondsOf(time);
    batcher.Add(std::move(item));
  }
  batcher.Flush();
  // This check keeps a request overtaken after its last item from reporting an end.
  if (!Stale(ticket)) emit Finished(ticket, end);
}

// Any result other than OPEN_DONE ends the request at once, with that result in the ListingEnd and
// no items.
void ListReader::OpenArchive(quint64 ticket, const QString& path, const QString& folderInside) {
  if (Stale(ticket)) return;
  ListingEnd end;
  end.Result = Shell->OpenArchive(path.toStdString(), false);
  if (end.Result != qob::OPEN_DONE) {
    if (!Stale(ticket)) emit Finished(ticket, end);
    return;
  }
  // With an empty folderInside, the listing starts in the folder the shell is in after opening.
  if (!folderInside.isEmpty()) Shell->ChangeFolder(folderInside.toStdString());
  ListArchiveFolder(ticket);
}

void ListReader::ChangeArchiveFolder(quint64 ticket, const QString& folder) {
  if (Stale(ticket)) return;
  // A refused change, such as ".." at the root, sends no items and reports FolderRefused.
  if (!Shell->ChangeFolder(folder.toStdString())) {
    ListingEnd end;
    end.FolderRefused = true;
    if (!Stale(ticket)) emit Finished(ticket, end);
    return;
  }
  ListArchiveFolder(ticket);
}

// Lists the shell's current folder. Names arrive as paths inside the archive, are cut down to the
// part below the listed folder, and folder entries are thinned to one for each name.
void ListReader::ListArchiveFolder(quint64 ticket) {
  const std::string& folder = Shell->GetFolder();
  // The folder's own path and its "\" are cut from the front of each name.
  const std::size_t prefix = folder.empty() ? 0 : folder.size() + 1;
  Batcher batcher(*this, ticket);
  std::unordered_set<std::string> folders;
  std::string previousFolder;
  qob::ListItem item;
  bool complete = true;
  while (Shell->NextFolderItem(item)) {
    if (Stale(ticket)) {
      complete = false;
      continue;  // runs the cursor to its end, so the next listing starts at the top
    }
    // Example: folder "docs" gives a prefix of 5, so "docs\a.txt" becomes "a.txt"; at the root the
    // prefix is 0 and a leading "\" is dropped next. The min keeps substr from throwing on a name
    // shorter than the prefix; such a name becomes empty and is skipped.
    std::string name = item.Name.substr(std::min(prefix, item.Name.size()));
    if (!name.empty() && name.front() == '\\') name.erase(0, 1);
    if (name.empty()) continue;
    if (item.IsFolder()) {
      // One folder entry comes for every item below it: keep the first.
      if (name == previousFolder || !folders.insert(name).second) continue;
      // previousFolder catches the common run of the same folder in a row without a hash lookup,
      // and the set catches repeats that arrive apart.
      previousFolder = name;
    }
    item.Name = std::move(name);
    batcher.Add(std::move(item));
  }
  // A request that went stale sends neither its last partial batch nor Finished.
  if (!complete) return;
  batcher.Flush();
  ListingEnd end;
  end.ArchiveFolder = QString::fromStdString(folder);
  end.SupportedOps = Shell->GetSupportedOps();
  end.Info = Shell->GetInfo();
  emit Finished(ticket, end);
}

}  // namespace ambrix
