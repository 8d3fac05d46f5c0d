// Ctrl+C reaches the running operation through the host.

#include "cli/user_break.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

TEST(UserBreakTest, ASignalAsksTheRunningOperationToStopOnce) {
  TempDir dir;
  SettingsStore settings(dir / "ambrix.ini");
  RecordingUi ui;
  CommandHost host(ui, settings);
  Operation op(ui, host.BreakToken());

  InstallUserBreakHandlers(host);
  std::raise(SIGINT);
  EXPECT_TRUE(host.BreakRequested());
  EXPECT_TRUE(op.UserBreakRequested());
  // The program's end is set for CLEAN_STOP_SECONDS later, whatever the operation does;
  // taken back here, or the test program would end.
  EXPECT_GT(alarm(0), 0u);

  // The handler is gone after the first signal: a second one would end the program.
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  // The others stay installed until they come; put them back for the rest of the tests.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace qob::test
