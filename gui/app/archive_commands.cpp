#include "gui/app/archive_commands.h"

#include <QFileInfo>

#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/shell/archive_shell.h"
#include "gui/command/run_operation.h"

namespace ambrix {

namespace {

QString Title(int id, const QString& archive) {
  return QString::fromStdString(qob::Text(id, {QFileInfo(archive).fileName().toStdString()}));
}

// The archive's type, as the job's own shell recognises it.
int FormatOf(qob::ArchiveShell& shell, const std::string& archive) {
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

OperationRunner* DeleteFromArchive(QWidget* parent, const ArchiveSelection& chosen,
                                   std::function<void(int exitCode)> onDone) {
  qob::DeleteRequest request;
  request.Archive = chosen.Archive.toStdString();
  request.Items = chosen.Items;
  return RunOperation(
      parent, Title(qob::TXT_DELETING_FROM, chosen.Archive),
      [request](qob::ArchiveShell& shell, OperationRunner&) mutable {
        request.Format = FormatOf(shell, request.Archive);
        if (request.Format == qob::FMT_NONE) return static_cast<int>(qob::EXIT_OPEN);
        return shell.DeleteFiles(request);
      },
      std::move(onDone), OperationLook{CommandWindowKind::Other, false});
}

}  // namespace ambrix
