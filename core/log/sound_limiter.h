#pragma once
// Beeps at the ends of long operations and at diagnostic rows are rationed: at most one
// every five seconds, and none when General/Sound is off. The beep itself is the front
// end's; this decides whether it sounds.

#include <chrono>
#include <functional>
#include <optional>

#include "core/settings/settings_store.h"

namespace qob {

inline constexpr std::chrono::milliseconds MIN_BEEP_INTERVAL{5000};

class SoundLimiter {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit SoundLimiter(Clock clock = std::chrono::steady_clock::now) : Now(std::move(clock)) {}

  // True when a beep should sound now: General/Sound is set and no beep sounded in the
  // last five seconds (the first beep always may). A true answer counts as a beep.
  bool ShouldBeep(const SettingsStore& settings);

private:
  Clock Now;
  std::optional<std::chrono::steady_clock::time_point> LastBeep;
};

}  // namespace qob
