#pragma once
// The archive commands the main window runs as operations (in a command window, on a
// worker): adding disk files to an archive, extracting and testing the chosen items of
// the open archive (also into a private folder to view one), and deleting them from it.
// Each job opens the archive in its own shell for the archive's type.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "formats/interfaces/archive_types.h"

namespace ambrix {

struct ArchiveSelection {
  QString Archive;
  QString FolderInside;  // "\" between levels; empty at the root
  // Full paths inside the archive; a folder stands for everything below it.
  std::vector<qob::ListItem> Items;
  QString Password;  // the default password; empty: asked for when needed
};

// Disk files and folders to add, and where they go.
struct AddJob {
  QString Archive;       // absolute; an existing archive is updated in its own type
  bool Qob = true;       // the type of a new archive; false: ZIP
  QStringList Files;     // absolute paths; each goes in under its own name, a folder with all below it
  QString FolderInside;  // the folder of the archive they go into; empty: its root
  QString Password;      // empty: none
};

class OperationRunner;

// Each returns the operation's runner, which lives until onDone has run.
// Extracts into destination with the folders below the listed one; test: only tests.
OperationRunner* ExtractFromArchive(QWidget* parent, const ArchiveSelection& chosen,
                                    const QString& destination, bool test,
                                    std::function<void(int exitCode)> onDone);
OperationRunner* AddToArchive(QWidget* parent, const AddJob& job, std::function<void(int exitCode)> onDone);
// Extracts the chosen file into a new folder "QobDir..." of the system's temporary
// folder, where the start-up sweep finds it once it is old, and hands the copy to
// onExtracted. A failed extraction leaves no folder behind; the command window and the
// diagnostic list have said why.
OperationRunner* ExtractForViewing(QWidget* parent, const ArchiveSelection& chosen,
                                   std::function<void(const QString& extractedFile)> onExtracted);
// A new folder "QobDir..." in the system's temporary folder, kept after this program
// ends; empty when it cannot be made.
QString MakePrivateTempFolder();
OperationRunner* DeleteFromArchive(QWidget* parent, const ArchiveSelection& chosen,
                                   std::function<void(int exitCode)> onDone);

}  // namespace ambrix
