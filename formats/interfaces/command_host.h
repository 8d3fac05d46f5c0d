#pragma once
// What the command objects of every archive type share with the program around them:
// the user interface, the settings, how the front end runs operations, its "all"
// answers between operations, the user's request to stop (the command window's Cancel,
// Ctrl+C on the console) and the progress counters the front end draws from.
//
// The host belongs to the front end and outlives every operation it runs. The stop
// request and the progress counters are shared state that each operation holds a share
// of, so the front end may set the one and read the other from its own thread while an
// operation runs on another, and a Cancel that comes as the operation ends touches
// nothing the operation owns.

#include <memory>
#include <mutex>

#include "core/operation/operation.h"
#include "core/operation/progress_counters.h"
#include "core/operation/stop_request.h"
#include "core/operation/user_interface.h"
#include "core/settings/settings_store.h"

namespace qob {

// How the front end runs operations: an "all" answer outlives the operation only
// outside the interactive window (a command line or a group operation runs several).
enum class RunMode { Interactive, CommandLine, GroupOperation };

class CommandHost {
 public:
  CommandHost(UserInterface& ui, const SettingsStore& settings, RunMode mode = RunMode::Interactive)
      : UiRef(ui), SettingsRef(settings), Mode(mode) {}
  CommandHost(const CommandHost&) = delete;
  CommandHost& operator=(const CommandHost&) = delete;

  UserInterface& Ui() const { return UiRef; }
  const SettingsStore& Settings() const { return SettingsRef; }

  // Asks the running operation, and every later one until ClearBreak, to stop. One store
  // to a lock-free atomic: a signal handler or another thread may call it, before,
  // during or after an operation.
  void RequestBreak() noexcept { Stop.RequestStop(); }
  bool BreakRequested() const noexcept { return Stop.StopRequested(); }
  // Between operations only: the next one starts unasked.
  void ClearBreak() noexcept { Stop.Clear(); }
  // What an operation polls in its user-break check.
  StopToken BreakToken() const { return Stop.Token(); }

  // The counters every operation run through this host writes.
  const std::shared_ptr<ProgressCounters>& Progress() const { return Counters; }

  // The window-level answers an operation starts with (-y, -o+, -o- and what earlier
  // operations answered).
  WindowAnswers Answers() const;
  void SetAnswers(const WindowAnswers& answers);
  // Takes back the answers of an operation that ended: No to All holds for the later
  // operations; Yes to All only outside the interactive window, whose answers do not
  // outlive the operation.
  void TakeBackAnswers(const WindowAnswers& fromOperation);

 private:
  UserInterface& UiRef;
  const SettingsStore& SettingsRef;
  const RunMode Mode;
  StopSource Stop;
  const std::shared_ptr<ProgressCounters> Counters = std::make_shared<ProgressCounters>();
  // The operation's thread hands answers back while the front end may read them.
  mutable std::mutex AnswersLock;
  WindowAnswers Kept;
};

}  // namespace qob
