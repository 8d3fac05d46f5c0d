/*
 * Runs a repair in a repair-kind command window. On the worker, the job settles the archive's
 * format: first by opening the archive, then from its extension, then from a dialog shown in the
 * window. It refuses every format but QOB and ZIP and hands the request to the shell. A shared
 * flag carries the format the repair ran as from the worker to the completion callback, which
 * looks in the archive's folder for the output. The window stays open after a repair ran and
 * closes after a cancel or a refusal.
 */
#include "gui/command/repair_front_end.h"

#include <QFileInfo>
#include <QMessageBox>
#include <array>
#include <memory>
#include <optional>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/shell/archive_shell.h"
#include "gui/command/operation_runner.h"
#include "gui/command/prompt_dialogs.h"
#include "gui/command/run_operation.h"

namespace ambrix {

namespace {

QString T(int id) {
  return QString::fromStdString(qob::LoadText(id));
}

// The format an archive's extension names, FMT_NONE for any other.
int FormatOfExtension(const QString& archive) {
  // Matched case-insensitively against QFileInfo::suffix, which takes the text after the last dot.
  // "old.tar.ZIP" gives FMT_ZIP, while a name with no dot gives FMT_NONE.
  static const std::array<std::pair<const char*, int>, 5> extensions = {{{"qob", qob::FMT_QOB},
                                                                         {"zip", qob::FMT_ZIP},
                                                                         {"arj", qob::FMT_ARJ},
                                                                         {"cab", qob::FMT_CAB},
                                                                         {"lzh", qob::FMT_LZH}}};
  const QString suffix = QFileInfo(archive).suffix();
  for (const auto& [extension, format] : extensions)
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0) return format;
  return qob::FMT_NONE;
}

// Used only for a format found from the extension or the dialog; an opened archive supplies its
// own type name.
QString FormatName(int format) {
  switch (format) {
    case qob::FMT_QOB:
      return "QOB";
    case qob::FMT_ZIP:
      return "ZIP";
    case qob::FMT_CAB:
      return "CAB";
    case qob::FMT_ARJ:
      return "ARJ";
    case qob::FMT_LZH:
      return "LZH";
    default:
      return QString();
  }
}

// What the repair leaves in the folder, in the order it is looked for.
QString RepairedArchive(const QString& folder, bool qobFormat) {
  // The names are tried in order and the first that exists wins, so "_reconst.qob" beats
  // "_recover.qob". An empty text means none was found.
  const QStringList names =
      qobFormat ? QStringList{"_reconst.qob", "_recover.qob"} : QStringList{"_reconst.zip"};
  for (const QString& name : names) {
    const QString path = QFileInfo(folder + "/" + name).absoluteFilePath();
    if (QFileInfo::exists(path)) return path;
  }
  return QString();
}

}  // namespace

bool ConfirmRepair(QWidget* parent, const QString& archive) {
  QMessageBox box(
      QMessageBox::Question, T(qob::TXT_REPAIR),
      QString::fromStdString(qob::Text(qob::TXT_ASK_REPAIR, {QFileInfo(archive).fileName().toStdString()})),
      QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName("confirmRepairDialog");
  // Escape or the window's close is not Yes, so it counts as No.
  return box.exec() == QMessageBox::Yes;
}

void RepairArchive(QWidget* parent, const QString& archive,
                   std::function<void(const QString& repaired)> onDone) {
  // The repair writes into this absolute folder, and the completion callback searches the same
  // folder for the result.
  const QString folder = QFileInfo(archive).absolutePath();
  // Whether the repair ran, and as what; written by the worker, read after it ended.
  auto ranAsQob = std::make_shared<std::optional<bool>>();
  auto job = [archive, folder, ranAsQob](qob::ArchiveShell& shell, OperationRunner& runner) {
    WindowUi& ui = runner.Ui();
    ui.ShowOperationText(qob::LoadText(qob::TXT_DETECTING_TYPE));
    int format = qob::FMT_NONE;
    QString name;
    if (shell.OpenArchive(archive.toStdString(), true) == qob::OPEN_DONE) {
      format = shell.GetInfo().Format;
      name = QString::fromStdString(shell.GetInfo().TypeName);
    } else {
      format = FormatOfExtension(archive);
      if (format == qob::FMT_NONE)
        format = ui.AskInWindow([&](QWidget* owner) { return AskArchiveType(owner, archive.toStdString()); })
                     .value_or(std::nullopt)
                     .value_or(qob::FMT_NONE);
      if (format == qob::FMT_NONE) {
        runner.SetKeepOpen(false);  // cancelled: nothing to read
        return static_cast<int>(qob::EXIT_USER_BREAK);
      }
      name = FormatName(format);
    }
    ui.ShowOperationText("---> " + name.toStdString());
    ui.ShowOperationText(std::string());
    // Also reached for an archive that opened as a format other than QOB or ZIP.
    if (format != qob::FMT_QOB && format != qob::FMT_ZIP) {
      ui.AskInWindow([](QWidget* owner) {
        QMessageBox box(QMessageBox::Critical, T(qob::TXT_REPAIR), T(qob::TXT_REPAIR_ONLY_QOB_ZIP),
                        QMessageBox::Ok, owner);
        box.setObjectName("cannotRepairDialog");
        return box.exec();
      });
      // Clears the KeepOpen that the look sets, so the window closes once the error has been
      // shown.
      runner.SetKeepOpen(false);
      return static_cast<int>(qob::EXIT_USER_ERROR);
    }
    qob::RepairRequest request;
    request.Archive = archive.toStdString();
    request.Qob = format == qob::FMT_QOB;
    request.DestinationFolder = folder.toStdString();
    const int code = shell.RunRepair(request);
    ui.ShowOperationText(std::string());
    // Reads the host's stop flag, so a stop asked during the repair shows the aborted text
    // whatever code the shell returned.
    ui.ShowOperationText(qob::LoadText(runner.Host().BreakRequested() ? qob::TXT_ABORTED : qob::TXT_DONE));
    *ranAsQob = request.Qob;
    return code;
  };
  OperationLook look;
  look.Kind = CommandWindowKind::Repair;
  // Leaves the repair's messages on screen; the job clears this on its early returns.
  look.KeepOpen = true;
  RunOperation(
      parent,
      QString::fromStdString(qob::Text(qob::TXT_REPAIRING, {QFileInfo(archive).fileName().toStdString()})),
      std::move(job),
      [folder, ranAsQob, onDone = std::move(onDone)](int) {
        // The exit code is not used. Only whether the repair ran, and as which format, chooses the
        // names searched.
        if (onDone) onDone(ranAsQob->has_value() ? RepairedArchive(folder, **ranAsQob) : QString());
      },
      look);
}

}  // namespace ambrix
