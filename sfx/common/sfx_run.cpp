#include "sfx/common/sfx_run.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "core/operation/command_data.h"
#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "sfx/common/self_path.h"

namespace qob {

namespace {

StopSource& BreakSource() {
  static StopSource source;
  return source;
}

void OnBreakSignal(int) {
  BreakSource().RequestStop();
}

// As in qob: the first signal asks for a clean stop, a second one ends the program at
// once; a prompt waiting for its answer is interrupted and counts as Cancel.
void InstallBreakHandlers() {
  BreakSource();
  struct sigaction action {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// The folder to extract into: -d, else what the user types (Enter: the current
// folder), else, with -y or without a terminal, the current folder. Nothing after a
// Cancel.
std::optional<std::string> AskDestination(SfxConsole& ui, const SfxSwitches& switches) {
  if (switches.Destination) return *switches.Destination;
  if (switches.AssumeYes || !ui.InputIsTerminal()) return std::string();
  char current[4096];
  const char* shown = getcwd(current, sizeof current) ? current : ".";
  std::optional<std::string> answer = ui.AskLine(Text(TXT_SFX_EXTRACT_TO, {shown}), false);
  if (!answer) return std::nullopt;
  return *answer;
}

// -p alone: the password before anything is read, as qob asks it.
std::optional<std::string> AskPassword(SfxConsole& ui) {
  std::optional<std::string> password = ui.ShowPasswordDialog(std::string());
  if (!password || password->empty()) return std::nullopt;
  return password;
}

}  // namespace

StopToken SfxBreakToken() {
  return BreakSource().Token();
}

int RunSfxModule(int argc, char** argv, const SfxFormat& format) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const SfxSwitchesResult parsed = ParseSfxSwitches(arguments);
  SfxConsole ui;
  if (!parsed.Error.empty()) {
    ui.AddDiagnostic({std::string(), parsed.Error, true});
    return EXIT_USER_ERROR;
  }
  const SfxSwitches& switches = parsed.Switches;
  if (switches.Action == SfxAction::Help) {
    std::printf("%s", Text(TXT_SFX_USAGE, {argc > 0 ? argv[0] : "archive.run"}).c_str());
    return EXIT_SUCCESS_CODE;
  }
  InstallBreakHandlers();

  ModuleRequest request;
  request.Archive = SelfPath();
  request.Action = switches.Action;
  request.AssumeYes = switches.AssumeYes;
  int exitCode = EXIT_SUCCESS_CODE;
  if (!format.ShowComment(ui, request.Archive, exitCode)) return exitCode;
  if (switches.Password) {
    request.Password = *switches.Password;
  } else if (switches.AskPassword) {
    std::optional<std::string> password = AskPassword(ui);
    if (!password) {
      ui.AddDiagnostic({std::string(), LoadText(TXT_NO_PASSWORD_GIVEN), true});
      return EXIT_USER_ERROR;
    }
    request.Password = std::move(*password);
  }
  if (request.Password.size() > MAX_PASSWORD_LENGTH) {
    ui.AddDiagnostic({std::string(), LoadText(TXT_PASSWORD_TOO_LONG), true});
    return EXIT_USER_ERROR;
  }
  if (request.Action == SfxAction::Extract) {
    std::optional<std::string> destination = AskDestination(ui, switches);
    if (!destination) return EXIT_USER_BREAK;
    request.Destination = std::move(*destination);
  }
  exitCode = format.Run(ui, request);
  std::fill(request.Password.begin(), request.Password.end(), '\0');
  return exitCode;
}

}  // namespace qob
