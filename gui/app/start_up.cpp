#include "gui/app/start_up.h"

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "cli/command_line/command_line_parser.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_store.h"
#include "formats/interfaces/program_files.h"
#include "gui/app/main_window.h"
#include "gui/app/single_instance.h"
#include "gui/app/temp_sweep_runner.h"
#include "gui/app/user_dialogs.h"
#include "gui/app/window_placement.h"
#include "gui/filelist/file_list.h"
#include "gui/widgets/theme_icon.h"

#ifndef AMBRIX_VERSION
#define AMBRIX_VERSION "0"
#endif

namespace ambrix {

namespace {

enum TextNumber {
  TEXT_ERROR = 102,
  TEXT_PROGRAM = qob::TXT_PROGRAM_NAME,
  TEXT_NOT_AVAILABLE = qob::TXT_NOT_AVAILABLE_YET
};

QString Text(int id, const std::vector<qob::TextArg>& args = {}) {
  return QString::fromStdString(qob::Text(id, args));
}

// The translation catalog that stands in for the language module: beside the program,
// then in the installed data folder. Without one the built-in texts are used, silently.
void InstallTranslationCatalog() {
  qob::InstallTranslation(qob::FindShippedFile(qob::ShippedFile::Data, "qoblng.txt"));
}

// General/Priority: 0 low (nice 19), 1 normal; 2 (high) stays normal, since raising the
// priority needs privileges a desktop program does not have.
void ApplyPriority(const qob::SettingsStore& settings) {
  if (settings.ReadNumber(qob::SETTING_GENERAL_PRIORITY) == 0) setpriority(PRIO_PROCESS, 0, 19);
}

QString StartFolder(const qob::SettingsStore& settings) {
  if (settings.ReadNumber(qob::SETTING_GENERAL_RESTORE_FOLDER) != 0) {
    const std::string last = settings.ReadText(qob::SETTING_GENERAL_LAST_FOLDER);
    if (!last.empty()) return QString::fromStdString(last);
  } else {
    const std::string start = settings.ReadText(qob::SETTING_PATHS_START_FOLDER);
    if (!start.empty()) return QString::fromStdString(start);
  }
  return QDir::currentPath();
}

}  // namespace

StartRequest ReadCommandLine(const std::vector<std::string>& arguments,
                             const std::optional<std::string>& environment) {
  const qob::ParsedCommandLine parsed = qob::ParseCommandLine(arguments, environment);
  StartRequest request;
  request.ExitCode = parsed.ExitCode;
  for (const qob::CommandLineError& error : parsed.Errors) request.Errors.push_back(error.Message);
  request.Command = QString::fromStdString(parsed.Record.Command);
  const QString name = QString::fromStdString(parsed.Record.ArchiveName);
  if (name.isEmpty() || name == QStringLiteral(".")) return request;
  const QFileInfo info(name);
  if (info.isDir())
    request.Folder = info.absoluteFilePath();
  else
    request.Archive = info.absoluteFilePath();
  return request;
}

int RunAmbrix(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ambrix"));
  QApplication::setApplicationDisplayName(QStringLiteral("Ambrix"));
  QApplication::setApplicationVersion(QStringLiteral(AMBRIX_VERSION));
  ChooseIconTheme();
  QApplication::setWindowIcon(
      ThemeIcon({"package-x-generic", "application-x-archive"}, QStyle::SP_DriveHDIcon));

  // Settings and first run, then the texts.
  const qob::SettingsStore settings(qob::SettingsStore::DefaultPath());
  const bool firstRun = settings.IsFirstRun();
  InstallTranslationCatalog();

  // Whether another instance runs is known before this one serves the name.
  const QString socketName = InstanceSocketName();
  const bool otherInstance = OtherInstanceRunning(socketName);

  WidgetDialogs dialogs(nullptr);
  MainWindow window(settings, dialogs);
  WidgetDialogs windowDialogs(&window);
  ApplyPriority(settings);

  std::vector<std::string> arguments(argv + 1, argv + argc);
  const char* environment = std::getenv(qob::COMMAND_LINE_ENVIRONMENT_VARIABLE);
  const StartRequest request =
      ReadCommandLine(arguments, environment ? std::optional<std::string>(environment) : std::nullopt);
  if (request.ExitCode != 0) {
    QStringList lines;
    for (const std::string& error : request.Errors) lines.append(QString::fromStdString(error));
    dialogs.ShowError(Text(TEXT_ERROR), lines.join('\n'));
    return request.ExitCode;
  }
  if (!request.Command.isEmpty()) {
    // Commands given to the window program run in the command window, which comes
    // with the operations' own window; until then the console archiver runs them.
    dialogs.ShowNote(Text(TEXT_PROGRAM), Text(TEXT_NOT_AVAILABLE, {request.Command.toStdString()}));
    return 0;
  }

  if (!request.Archive.isEmpty()) {
    if (settings.ReadNumber(qob::SETTING_GENERAL_REUSE_WINDOW) != 0 && otherInstance &&
        MayHandOver(request.Archive) &&
        HandArchiveToOtherInstance(socketName, request.Archive) == HandOver::Taken)
      return 1;
  }

  InstanceServer server([&window](const QString& path) { return window.TakeArchive(path); });
  if (!otherInstance) server.Listen(socketName);

  TempSweepRunner sweep;
  sweep.Start();

  bool failedStart = false;
  if (request.Archive.isEmpty()) {
    window.List().ReadFolder(request.Folder.isEmpty() ? StartFolder(settings) : request.Folder);
    RestorePlacement(window, settings, otherInstance);
  } else {
    window.List().ReadFolder(QFileInfo(request.Archive).absolutePath(),
                             QFileInfo(request.Archive).fileName());
    QObject::connect(&window, &MainWindow::StartArchiveResult, &window, [&](bool opened) {
      if (opened) {
        RestorePlacement(window, settings, otherInstance);
      } else {
        failedStart = true;
        QApplication::exit(1);
      }
    });
    window.OpenStartArchive(request.Archive);
  }
  window.List().setFocus();
  // The settings sheet that a first run opens on its Integration page is not part of
  // this window yet: the first run only leaves the settings file behind.
  (void)firstRun;

  const int code = app.exec();
  sweep.Finish();
  return failedStart ? 1 : code;
}

}  // namespace ambrix
