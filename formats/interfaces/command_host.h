#pragma once
// What the command objects of every archive type share with the program around them:
// the user interface, the settings, and the user's request to stop (the command
// window's Cancel, Ctrl+C on the console), which has to reach whichever operation is
// running at that moment.

#include <atomic>

#include "core/operation/operation.h"
#include "core/operation/user_interface.h"
#include "core/settings/settings_store.h"

namespace qob {

class CommandHost {
 public:
  CommandHost(UserInterface& ui, const SettingsStore& settings) : UiRef(ui), SettingsRef(settings) {}
  CommandHost(const CommandHost&) = delete;
  CommandHost& operator=(const CommandHost&) = delete;

  UserInterface& Ui() const { return UiRef; }
  const SettingsStore& Settings() const { return SettingsRef; }

  // Asks the running operation, and every later one until ClearBreak, to stop. Uses only
  // lock-free atomics, so a signal handler or another thread may call it.
  void RequestBreak() noexcept;
  bool BreakRequested() const noexcept { return Break.load(); }
  void ClearBreak() noexcept { Break.store(false); }

  // For the lifetime of this object, op is the running operation: a break request sets
  // its user-break flag (at once when one is already pending).
  class RunningOperation {
   public:
    RunningOperation(CommandHost& host, Operation& op);
    ~RunningOperation();
    RunningOperation(const RunningOperation&) = delete;
    RunningOperation& operator=(const RunningOperation&) = delete;

   private:
    CommandHost& Host;
    Operation* Previous;
  };

 private:
  static_assert(std::atomic<Operation*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                "RequestBreak must be safe in a signal handler");

  UserInterface& UiRef;
  const SettingsStore& SettingsRef;
  std::atomic<bool> Break{false};
  std::atomic<Operation*> Running{nullptr};
};

}  // namespace qob
