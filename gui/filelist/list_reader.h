#pragma once
// Reads disk folders and archive folders for the file list on a thread of its own, so
// that a big folder or archive never freezes the window. The reader keeps an archive
// shell of its own (over a host whose user interface answers no prompts): the archive
// stays open in it while the list browses its folders.
//
// Every request carries a ticket; the list takes only the batches and the end of the
// latest ticket, and a newer request makes the reader drop the one in hand early.

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "formats/interfaces/archive_types.h"

namespace qob {
class ArchiveShell;
class CommandHost;
class SettingsStore;
class UserInterface;
}  // namespace qob

namespace ambrix {

// Items go to the list in batches of this many: each batch is one queued signal, so the
// window paints and scrolls between them.
inline constexpr std::size_t LIST_BATCH_SIZE = 2000;

using ListBatch = std::vector<qob::ListItem>;

// How a reading ended.
struct ListingEnd {
  int Result = 1;              // 1 done; for archives also OpenResult's -1 or 0
  QString ArchiveFolder;       // archive mode: the folder inside the archive listed
  bool FolderRefused = false;  // ChangeFolder refused (".." at the archive's root)
  unsigned SupportedOps = 0;   // archive mode: what the archive's type can do (the shell's mask)
  qob::ArchiveInfo Info;       // archive mode: what the archive is (the address box's line)
};

class ListReader : public QObject {
  Q_OBJECT

 public:
  // The settings file the reader's shell reads (the same file as the window's).
  explicit ListReader(const QString& settingsPath);
  ~ListReader() override;

  // The newest ticket handed out; a request whose ticket is older stops early.
  std::atomic<quint64>& LatestTicket() { return Latest; }

 public slots:
  // Reads the entries of a disk folder (without "." and "..").
  void ReadDiskFolder(quint64 ticket, const QString& folder);
  // Opens the archive and lists the given folder inside it ("" for the root).
  void OpenArchive(quint64 ticket, const QString& path, const QString& folderInside);
  // With the archive open: changes the folder (the shell's ChangeFolder: "\\", "..", or
  // a full path inside the archive) and lists it.
  void ChangeArchiveFolder(quint64 ticket, const QString& folder);

 signals:
  void Batch(quint64 ticket, const ambrix::ListBatch& items);
  void Finished(quint64 ticket, const ambrix::ListingEnd& end);

 private:
  void ListArchiveFolder(quint64 ticket);
  bool Stale(quint64 ticket) const { return Latest.load() != ticket; }

  std::atomic<quint64> Latest{0};
  std::unique_ptr<qob::SettingsStore> Settings;
  std::unique_ptr<qob::UserInterface> Silent;
  std::unique_ptr<qob::CommandHost> Host;
  std::unique_ptr<qob::ArchiveShell> Shell;
};

}  // namespace ambrix

Q_DECLARE_METATYPE(ambrix::ListBatch)
Q_DECLARE_METATYPE(ambrix::ListingEnd)
