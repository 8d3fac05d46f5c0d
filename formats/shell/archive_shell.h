#pragma once
// ArchiveShell: the one object through which the front ends handle archives. It detects
// the type of a file, reads the item list of the current archive and serves it folder by
// folder, and hands every archive command to the command object of the archive's type,
// after completing the request from the settings. No terminal or window code lives
// here: the shell talks to the user through the host's UserInterface.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/interfaces/archive_types.h"
#include "formats/interfaces/command_host.h"
#include "formats/interfaces/requests.h"
#include "formats/shell/format_table.h"

namespace qob {

// OpenArchive's results.
enum OpenResult : int {
  OPEN_NOT_READABLE = -1,  // the file cannot be opened for reading
  OPEN_UNKNOWN_TYPE = 0,   // no reader knows the file
  OPEN_DONE = 1,
};

// The item list reports its progress every so many entries.
inline constexpr std::size_t LISTING_STATUS_INTERVAL = 32;

class ArchiveShell {
 public:
  // With the registered readers and command objects (format_table.h).
  explicit ArchiveShell(CommandHost& host);
  // With these slots instead (tests put recording command objects in).
  ArchiveShell(CommandHost& host, FormatSlots slots);
  ArchiveShell(const ArchiveShell&) = delete;
  ArchiveShell& operator=(const ArchiveShell&) = delete;

  // --- The current archive ---

  // Recognises the file and makes it the current archive: every reader bids on the
  // first bytes, and the file is opened by the best bidder (among equal bids the reader
  // whose type name is the file's extension, then the table's order); when that reader
  // cannot open it after all, by the next. Unless
  // headerOnly, reads its item list; the header-only form keeps the previous list.
  // Nothing changes when the file is not recognised.
  OpenResult OpenArchive(const std::string& fileName, bool headerOnly);

  // The format index of the file's type, FMT_NONE when no reader knows it or it cannot
  // be read. The current archive stays as it is: this is the recogniser of the archive
  // search.
  int DetectFormat(const std::string& fileName);

  // The next entry of the current folder: an item, or a folder entry for an item in a
  // folder below it (one for each such item: the caller drops repeats). False at the
  // end, which starts the next call from the first item again.
  bool NextFolderItem(ListItem& item);
  // "\" is the root, ".." one level up (false at the root), any other text the full
  // path of a folder inside the archive.
  bool ChangeFolder(const std::string& folder);

  const std::string& GetFolder() const { return Folder; }
  const std::string& GetArchiveName() const { return ArchiveName; }
  int GetFormat() const { return Format; }
  void SetFormat(int format) { Format = format; }
  const ArchiveInfo& GetInfo() const { return Info; }
  bool IsVolume() const;
  unsigned GetSupportedOps() const;
  // Every entry of the current archive, in archive order.
  const std::vector<ListItem>& Items() const { return ItemList; }
  // What the reader told of each entry beside it (method, checksum, host, version),
  // in the order of Items(): the technical listing shows it.
  const std::vector<ItemDetails>& Details() const { return DetailsList; }
  // The last item list ended before the archive did: cut short or at a broken header.
  bool ListingTruncated() const { return Truncated; }

  // --- Commands. Each returns the exit code of what ran. ---

  int ExtractFiles(const ExtractRequest& request);
  int AddFiles(AddRequest request);
  int DeleteFiles(DeleteRequest request);
  int RunRepair(const RepairRequest& request);
  int WriteComment(MaintainRequest request);
  int MakeSfx(SfxRequest request);
  // Lock and protect, QOB archives only: "Locking is supported only for QOB archives"
  // (or protecting) for any other format.
  int LockArchive(MaintainRequest request);
  int ProtectArchive(MaintainRequest request);

  // The comment of the current archive, every line end made CR LF for the window.
  std::string ReadComment();
  // The comment of an archive of the given format as stored; empty for none.
  std::string ArchiveComment(const std::string& archiveName, int format);

  // --- Completion of requests from the settings (the commands apply these first) ---

  // Paths/TempFolder; only for archives on removable disks while
  // Paths/TempRemovableOnly is set. Empty: the archive's own folder.
  std::string GetTempFolder(const std::string& archiveName) const;
  void CompleteAddRequest(AddRequest& request) const;
  void CompleteDeleteRequest(DeleteRequest& request) const;
  void CompleteCommentRequest(MaintainRequest& request) const;
  void CompleteSfxRequest(SfxRequest& request) const;
  void CompleteLockRequest(MaintainRequest& request) const;
  void CompleteProtectRequest(MaintainRequest& request) const;

 private:
  // The indexes of the readers that bid on the bytes, best first.
  std::vector<int> Bidders(const std::string& fileName, std::span<const std::uint8_t> firstBytes) const;
  // The index of the first bidder that opened the file; that reader stays open.
  int ChooseReader(const std::string& fileName, std::span<const std::uint8_t> firstBytes);
  void ReadItemList(ArcFormat& reader);
  // The command object of the format, or nothing after "not supported" was reported.
  ArcCommand* CommandFor(int format, const std::string& archiveName);
  std::string DefaultCommentFile() const;
  // "*" (for the format's default module) made the format's module.
  static void ResolveStarModule(std::string& module, int format);
  void CompleteMaintain(MaintainRequest& request) const;

  CommandHost& Host;
  FormatSlots Slots;
  int Format = FMT_QOB;
  std::vector<ListItem> ItemList;
  std::vector<ItemDetails> DetailsList;
  std::size_t Cursor = 0;
  ArchiveInfo Info;
  std::string Folder;  // inside the archive; empty for the root; no "\" at either end
  std::string ArchiveName;
  bool Truncated = false;
};

}  // namespace qob
