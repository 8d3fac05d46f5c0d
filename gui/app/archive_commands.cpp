/*
 * Turns the main window's choices into extract, add and delete requests and runs each one through
 * RunOperation, whose lambda gets the job's own shell on the worker. Each lambda captures its
 * request by value and is mutable, so the type found in that shell can be written into the copy
 * before ExtractFiles, AddFiles or DeleteFiles runs. ExtractForViewing builds on
 * ExtractFromArchive with a completion that checks for the extracted file.
 */
#include "gui/app/archive_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/file/temp_sweep.h"
#include "core/operation/command_data.h"
#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/shell/archive_shell.h"
#include "gui/command/run_operation.h"

namespace ambrix {

namespace {

// The text's one argument is the archive's file name alone, without its folders.
QString Title(int id, const QString& archive) {
  return QString::fromStdString(qob::Text(id, {QFileInfo(archive).fileName().toStdString()}));
}

// The archive's type, as the job's own shell recognises it.
int FormatOf(qob::ArchiveShell& shell, const std::string& archive) {
  // Any result other than OPEN_DONE gives FMT_NONE, which each caller turns into EXIT_OPEN without
  // running the command.
  return shell.OpenArchive(archive, true) == qob::OPEN_DONE ? shell.GetFormat() : qob::FMT_NONE;
}

}  // namespace

OperationRunner* ExtractFromArchive(QWidget* parent, const ArchiveSelection& chosen,
                                    const QString& destination, bool test,
                                    std::function<void(int exitCode)> onDone) {
  qob::ExtractRequest request;
  request.Archive = chosen.Archive.toStdString();
  request.Items = chosen.Items;
  request.BaseFolder = chosen.FolderInside.toStdString();
  request.DestinationFolder = destination.toStdString();
  request.WithPaths = true;
  request.Test = test;
  request.Password = chosen.Password.toStdString();
  const QString title = Title(test ? qob::TXT_TESTING : qob::TXT_EXTRACTING_FROM, chosen.Archive);
  return RunOperation(
      parent, title,
      [request](qob::ArchiveShell& shell, OperationRunner&) mutable {
        request.Format = FormatOf(shell, request.Archive);
        if (request.Format == qob::FMT_NONE) return static_cast<int>(qob::EXIT_OPEN);
        return shell.ExtractFiles(request);
      },
      std::move(onDone), OperationLook{CommandWindowKind::Extract, false});
}

OperationRunner* AddToArchive(QWidget* parent, const AddJob& job, std::function<void(int exitCode)> onDone) {
  qob::AddRequest request;
  request.Archive = job.Archive.toStdString();
  request.Qob = job.Qob;
  for (const QString& file : job.Files) request.Items.push_back(qob::ItemNamed(file.toStdString()));
  // Each chosen name goes in without the folders above it, as the list showed it; a
  // chosen folder brings everything below it.
  request.PathMode = qob::PATHS_NO_BASE;
  request.Recurse = qob::RECURSE_BELOW_MASKS;
  request.PathInsideArchive = job.FolderInside.toStdString();
  request.Password = job.Password.toStdString();
  // Whether the archive exists is decided when the command is made. It picks the title and decides
  // whether the lambda checks the type.
  const bool exists = QFileInfo::exists(job.Archive);
  return RunOperation(
      parent, Title(exists ? qob::TXT_UPDATING_ARCHIVE : qob::TXT_CREATING_ARCHIVE, job.Archive),
      [request, exists](qob::ArchiveShell& shell, OperationRunner&) mutable {
        if (exists) {
          // An existing archive keeps its type, whatever its name says.
          const int format = FormatOf(shell, request.Archive);
          // Only QOB and ZIP archives can take new files. The type that is found overrides
          // job.Qob, so a ZIP archive named .qob is updated as ZIP.
          if (format != qob::FMT_QOB && format != qob::FMT_ZIP) return static_cast<int>(qob::EXIT_OPEN);
          request.Qob = format == qob::FMT_QOB;
        }
        return shell.AddFiles(request);
      },
      std::move(onDone), OperationLook{CommandWindowKind::Add, false});
}

QString MakePrivateTempFolder() {
  QTemporaryDir folder(
      QDir(QString::fromStdString(qob::SystemTempFolder())).filePath(QStringLiteral("QobDirXXXXXX")));
  // On failure ExtractForViewing gets an empty path and returns nullptr without running anything.
  if (!folder.isValid()) return {};
  // The viewer may read the copy long after the operation: the sweep removes it later.
  folder.setAutoRemove(false);
  return folder.path();
}

OperationRunner* ExtractForViewing(QWidget* parent, const ArchiveSelection& chosen,
                                   std::function<void(const QString& extractedFile)> onExtracted) {
  const QString folder = MakePrivateTempFolder();
  if (folder.isEmpty()) return nullptr;
  // chosen.Items must not be empty, because only its first item is viewed. The name is the last
  // "\"-separated part, so docs\a.txt gives a.txt, and the copy is looked for directly inside
  // folder under that name.
  const QString name = QString::fromStdString(chosen.Items.front().Name).section('\\', -1);
  return ExtractFromArchive(
      parent, chosen, folder, false,
      [folder, file = QDir(folder).filePath(name), onExtracted = std::move(onExtracted)](int) {
        // The exit code is ignored: a copy that exists as a file counts as success and goes to
        // onExtracted. Otherwise the whole folder is removed, so nothing stays behind.
        if (QFileInfo(file).isFile())
          onExtracted(file);
        else
          QDir(folder).removeRecursively();
      });
}

OperationRunner* DeleteFromArchive(QWidget* parent, const ArchiveSelection& chosen,
                                   std::function<void(int exitCode)> onDone) {
  qob::DeleteRequest request;
  request.Archive = chosen.Archive.toStdString();
  request.Items = chosen.Items;
  return RunOperation(
      parent, Title(qob::TXT_DELETING_FROM, chosen.Archive),
      [request](qob::ArchiveShell& shell, OperationRunner&) mutable {
        // As in ExtractFromArchive, an archive whose type cannot be found ends with EXIT_OPEN.
        request.Format = FormatOf(shell, request.Archive);
        if (request.Format == qob::FMT_NONE) return static_cast<int>(qob::EXIT_OPEN);
        return shell.DeleteFiles(request);
      },
      std::move(onDone), OperationLook{CommandWindowKind::Other, false});
}

}  // namespace ambrix
