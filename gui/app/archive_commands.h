#pragma once
// The archive commands the main window runs as operations (in a command window, on a
// worker): extracting and testing the chosen items of the open archive, and deleting
// them from it. Each job opens the archive in its own shell for the archive's type.

#include <QString>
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
};

class OperationRunner;

// Each returns the operation's runner, which lives until onDone has run.
// Extracts into destination with the folders below the listed one; test: only tests.
OperationRunner* ExtractFromArchive(QWidget* parent, const ArchiveSelection& chosen,
                                    const QString& destination, bool test,
                                    std::function<void(int exitCode)> onDone);
OperationRunner* DeleteFromArchive(QWidget* parent, const ArchiveSelection& chosen,
                                   std::function<void(int exitCode)> onDone);

}  // namespace ambrix
