#pragma once
// The user's request to stop (the command window's Cancel, Ctrl+C on the console), as a
// flag shared by the front end that sets it and every operation that polls it.
//
// The flag lives in shared state that the source and each token hold, so it outlives
// whichever side ends first: a Cancel that arrives while an operation ends, or after it
// ended, writes to the shared flag and never to the operation. Setting it is one
// store to a lock-free atomic, which a signal handler may do; std::stop_source is not
// used because its request_stop is not documented as safe in a signal handler (it runs
// the registered callbacks under a lock).

#include <atomic>
#include <memory>

namespace qob {

class StopToken {
 public:
  // A token that is never asked to stop: for operations nobody can cancel.
  StopToken() = default;

  bool StopRequested() const noexcept { return Flag && Flag->load(); }

 private:
  friend class StopSource;
  explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : Flag(std::move(flag)) {}

  std::shared_ptr<const std::atomic<bool>> Flag;
};

class StopSource {
 public:
  StopSource() = default;
  StopSource(const StopSource&) = delete;
  StopSource& operator=(const StopSource&) = delete;

  // Safe in a signal handler and from any thread.
  void RequestStop() noexcept { Flag->store(true); }
  // For the front end between operations: the next operation starts unasked. An
  // operation that has seen the request keeps it (Operation::CheckUserBreak).
  void Clear() noexcept { Flag->store(false); }
  bool StopRequested() const noexcept { return Flag->load(); }

  StopToken Token() const { return StopToken(Flag); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free, "RequestStop must be safe in a signal handler");

  // Made once and never replaced, so that the handler reads a pointer nobody writes.
  const std::shared_ptr<std::atomic<bool>> Flag = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace qob
