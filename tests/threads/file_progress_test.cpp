// The current file's bar during a parallel add: the writer shows a file's line and then
// waits for its job, and from that moment the bar follows the worker's reading of that
// file; a job the writer is not waiting for only adds to the overall count.
//
// The sources are named pipes fed by the test, so that each moment is reached on
// purpose: a worker reading a pipe waits for the next bytes, and an entry cannot be
// written before its pipe is closed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "operations/add/compression_pool.h"
#include "operations/add/entry_compressor.h"
#include "operations/add/entry_header.h"
#include "tests/operations/add/add_fixture.h"

namespace qob::test {
namespace {

// A named pipe the test writes to and a worker reads: the worker waits for bytes until
// the pipe is closed, which it then reads as the file's end.
class FedPipe {
 public:
  FedPipe(const std::string& path, Operation& op) : Path(path), Source(std::make_unique<File>(op)) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    // Read-write: the pipe has a writer before the source opens it, so that the
    // worker's reads wait for bytes instead of finding the end.
    Feed = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(Feed, 0) << path;
    EXPECT_TRUE(Source->Open(path)) << path;
  }
  ~FedPipe() { Close(); }

  void Write(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t written = ::write(Feed, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(written, 0) << Path;
      done += static_cast<std::size_t>(written);
    }
  }
  void Close() {
    if (Feed >= 0) ::close(Feed);
    Feed = -1;
  }
  std::unique_ptr<File> TakeSource() { return std::move(Source); }

 private:
  std::string Path;
  std::unique_ptr<File> Source;
  int Feed = -1;
};

// Whether the condition on the operation's counters holds within a few seconds (a
// worker reading a few kilobytes takes far less, even under a sanitizer).
bool Eventually(const std::function<bool(const ProgressCounters::Sample&)>& holds, Operation& op) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds(op.Progress().Read())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return holds(op.Progress().Read());
}

class FileProgress : public AddTest {};

TEST_F(FileProgress, FollowsTheJobTheWriterWaitsForAndNoOther) {
  constexpr std::int64_t FIRST_SIZE = 300000;
  constexpr std::int64_t SECOND_SIZE = 90000;
  const std::string first = TextBytes(FIRST_SIZE, 1);
  const std::string second = TextBytes(SECOND_SIZE, 2);
  std::filesystem::create_directories(Src());

  CompressionPool pool(Op, {.Threads = 2,
                            .MakePacker =
                                [this](const std::atomic<bool>* abandoned) {
                                  auto compressor = std::make_unique<EntryCompressor>(
                                      Op, UsableDictionary(1 << 20), AudioOption::Off);
                                  compressor->MoveOffOperationThread(abandoned);
                                  return compressor;
                                },
                            .MemoryBound = 1 << 20,
                            .SpillFolder = Dir.Path().string()});
  std::optional<CompressedEntry> taken;
  std::atomic<bool> handedOver{false};
  std::thread writer;
  // Declared after the pool and the writer: the pipes close first, so that a failed
  // check never leaves a worker or the writer waiting for bytes.
  FedPipe firstPipe(Src() + "/first", Op);
  FedPipe secondPipe(Src() + "/second", Op);
  struct JoinFirst {
    std::thread& Thread;
    FedPipe& Pipe;
    ~JoinFirst() {
      Pipe.Close();
      if (Thread.joinable()) Thread.join();
    }
  } joinWriter{writer, firstPipe};

  Op.Progress().Reset();
  const JobId firstJob = pool.Start({}, firstPipe.TakeSource(), FIRST_SIZE, 2);
  const JobId secondJob = pool.Start({}, secondPipe.TakeSource(), SECOND_SIZE, 2);

  // The second job is read to its end while the writer has not come to the first: the
  // overall count shows it, the file's bar does not.
  secondPipe.Write(second);
  secondPipe.Close();
  EXPECT_TRUE(Eventually([&](const auto& s) { return s.OverallDone == SECOND_SIZE; }, Op));
  EXPECT_EQ(Op.Progress().Read().FileDone, 0);

  // The writer starts the first file and waits for its job, which has read part of it.
  firstPipe.Write(first.substr(0, 100000));
  Op.Progress().StartFile("first");
  writer = std::thread([&] {
    taken = pool.Take(firstJob);
    handedOver = true;
  });
  EXPECT_TRUE(Eventually(
      [&](const auto& s) { return s.FileDone >= 65536 && s.FileDone <= 100000 && s.FileTotal == FIRST_SIZE; },
      Op))
      << Op.Progress().Read().FileDone;

  // More of the file moves the bar on, before the entry is handed to the writer.
  firstPipe.Write(first.substr(100000, 100000));
  EXPECT_TRUE(Eventually([&](const auto& s) { return s.FileDone > 100000 && s.FileDone <= 200000; }, Op))
      << Op.Progress().Read().FileDone;
  EXPECT_FALSE(handedOver);

  firstPipe.Write(first.substr(200000));
  firstPipe.Close();
  writer.join();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->Read.UnpSize, FIRST_SIZE);
  EXPECT_EQ(Op.Progress().Read().FileDone, FIRST_SIZE);
  EXPECT_EQ(pool.Take(secondJob).Read.UnpSize, SECOND_SIZE);
}

}  // namespace
}  // namespace qob::test
