/*
 * Checks that ShouldBeep lets at most one beep through in five seconds, measured from the last
 * beep it allowed, and none while SETTING_GENERAL_SOUND is 0.
 */
#include "core/log/sound_limiter.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace qob {
namespace {

using namespace std::chrono_literals;

TEST(SoundLimiterTest, AtMostOneBeepInFiveSeconds) {
  test::TempDir dir;
  SettingsStore settings(dir / "ambrix.ini");
  std::chrono::steady_clock::time_point now{};
  // The lambda reads now by reference, so each change of now moves the limiter's clock.
  SoundLimiter limiter([&] { return now; });

  EXPECT_TRUE(limiter.ShouldBeep(settings)) << "the first beep sounds, also right at the start";
  now += 4999ms;
  EXPECT_FALSE(limiter.ShouldBeep(settings));
  now += 1ms;
  EXPECT_TRUE(limiter.ShouldBeep(settings)) << "five seconds after the last beep, not the last call";

  ASSERT_TRUE(settings.WriteNumber(SETTING_GENERAL_SOUND, 0));
  now += 10s;
  EXPECT_FALSE(limiter.ShouldBeep(settings));
  ASSERT_TRUE(settings.WriteNumber(SETTING_GENERAL_SOUND, 1));
  EXPECT_TRUE(limiter.ShouldBeep(settings)) << "a silenced beep does not count";
}

}  // namespace
}  // namespace qob
