/*
 * Allows a beep when General/Sound is set and five seconds have passed since the last allowed
 * beep.
 */
#include "core/log/sound_limiter.h"

namespace qob {

bool SoundLimiter::ShouldBeep(const SettingsStore& settings) {
  if (settings.ReadNumber(SETTING_GENERAL_SOUND) == 0) return false;
  std::chrono::steady_clock::time_point now = Now();
  if (LastBeep && now - *LastBeep < MIN_BEEP_INTERVAL) return false;
  LastBeep = now;
  return true;
}

}  // namespace qob
