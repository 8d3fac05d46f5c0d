// A Cancel from another thread at any moment of an operation that runs on a worker, as
// the window program runs them: around the operation's end, where a stop request once
// wrote into an operation that was already gone, and in the middle of an extraction,
// which must leave each output either complete or deleted.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "formats/qob/qob_command.h"
#include "formats/qob/qob_operation_frame.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

class CancelTest : public ::testing::Test {
 protected:
  CancelTest() {
    // Break checks in the program's first 100 ms do nothing; step past them.
    SilentUserInterface silent;
    Operation(silent).CheckUserBreak();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }

  TempDir Dir;
  SettingsStore Settings{Dir / "ambrix.ini"};
  RecordingUi Ui;
  CommandHost Host{Ui, Settings};
  std::mt19937 Random{20261216};
};

TEST_F(CancelTest, ACancelAroundTheEndOfAnOperationStopsItOrComesTooLateAndNothingElse) {
  std::atomic<int> checksAfterASentCancel{0};
  std::atomic<int> unexpectedCodes{0};
  for (int round = 0; round < 400; ++round) {
    std::atomic<bool> sent{false};
    const int checks = static_cast<int>(Random() % 40);
    const auto delay = std::chrono::microseconds(Random() % 300);
    int code = -1;
    std::thread worker([&] {
      code = RunQobOperation(
          Host, [](CommandData&) {},
          [&](Operation& op) {
            for (int i = 0; i < checks; ++i) {
              const bool cancelled = sent.load();
              op.Progress().SetFile(i, checks);
              op.CheckUserBreak();
              // A check that began after the Cancel was sent had to stop.
              if (cancelled) ++checksAfterASentCancel;
            }
          });
    });
    std::thread canceller([&] {
      std::this_thread::sleep_for(delay);
      Host.RequestBreak();
      sent = true;
    });
    // The front end's sampler reads the counters meanwhile.
    std::int64_t seen = 0;
    while (!sent) seen += Host.Progress()->Read().FileDone;
    worker.join();
    canceller.join();
    if (code != EXIT_SUCCESS_CODE && code != EXIT_USER_BREAK) ++unexpectedCodes;
    Host.ClearBreak();
  }
  EXPECT_EQ(checksAfterASentCancel, 0);
  EXPECT_EQ(unexpectedCodes, 0);
  // With the request cleared, the next operation runs to its end.
  EXPECT_EQ(RunQobOperation(
                Host, [](CommandData&) {}, [](Operation& op) { op.CheckUserBreak(); }),
            EXIT_SUCCESS_CODE);
}

TEST_F(CancelTest, AnExtractionCancelledAtAnyMomentLeavesEachFileCompleteOrAbsent) {
  const std::string first(200000, 'a');
  std::string second;
  for (int i = 0; second.size() < 300000; ++i) second += std::to_string(i * 7919) + ' ';
  const std::string archive =
      BuildArchive(Dir / "arc.qob", {{.Name = "first.txt", .Data = first, .Compressed = true},
                                     {.Name = "second.txt", .Data = second, .Compressed = true}})
          .front();
  QobCommand command(Host);
  int stopped = 0;
  for (int round = 0; round < 30; ++round) {
    const std::string out = Dir / ("out" + std::to_string(round));
    ExtractRequest request;
    request.Archive = archive;
    request.Items = {ItemNamed("*")};
    request.DestinationFolder = out;
    const auto delay = std::chrono::microseconds(Random() % 4000);
    int code = -1;
    std::thread worker([&] { code = command.Extract(request); });
    std::this_thread::sleep_for(delay);
    Host.RequestBreak();
    worker.join();
    Host.ClearBreak();

    ASSERT_TRUE(code == EXIT_SUCCESS_CODE || code == EXIT_USER_BREAK) << code;
    if (code == EXIT_USER_BREAK) ++stopped;
    const std::pair<std::string, const std::string*> files[] = {{"first.txt", &first},
                                                                {"second.txt", &second}};
    for (const auto& [name, data] : files) {
      const std::string path = out + "/" + name;
      if (std::filesystem::exists(path)) {
        EXPECT_TRUE(TempDir::Read(path) == *data) << name << " left incomplete in round " << round;
      } else {
        EXPECT_EQ(code, EXIT_USER_BREAK) << name << " missing after a finished extraction";
      }
    }
  }
  // The delays reach from before the start to after the end: some rounds were stopped.
  EXPECT_GT(stopped, 0);
}

}  // namespace
}  // namespace qob::test
