// A non-solid entry compressed on a worker thread into a buffer, as the parallel add
// does: the same bytes as on the operation's thread, progress the front end can sample
// meanwhile, and a Cancel that stops the worker without the worker touching the
// operation's own state or its user interface.

#include "operations/add/entry_compressor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "core/file/file.h"
#include "core/operation/operation.h"
#include "core/operation/operation_stopped.h"
#include "operations/add/entry_header.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

struct Collected final : PackedSink {
  void TakePacked(const std::uint8_t* data, std::size_t count) override { Bytes.append(data, data + count); }
  std::string Bytes;
};

std::string Text(std::size_t size) {
  static const char* const WORDS[] = {"packed ", "stream ", "entry ", "volume ", "header\n", "worker "};
  std::string text;
  std::uint32_t state = 7;
  while (text.size() < size) {
    state = state * 1103515245 + 12345;
    text += WORDS[(state >> 16) % 6];
  }
  text.resize(size);
  return text;
}

class EntryCompressorThreads : public ::testing::Test {
 protected:
  EntryCompressorThreads() : Op(Ui, Stop.Token()) { Source = Dir.Write("source.txt", Text(400000)); }

  // The entry's packed bytes from a compressor that runs on a thread of its own.
  std::string CompressOnWorker(EntryCompressor& compressor, File& source) {
    PackedBuffer buffer(1 << 14, Dir.Path().string());
    std::thread worker([&] {
      compressor.MoveOffOperationThread();
      compressor.Compress(Header, source, 400000, 2, buffer);
    });
    worker.join();
    Collected out;
    buffer.ReplayInto(out);
    return out.Bytes;
  }

  TempDir Dir;
  RecordingUi Ui;
  StopSource Stop;
  Operation Op;
  std::string Source;
  FileHeaderRecord Header;
};

TEST_F(EntryCompressorThreads, AWorkerGivesTheBytesOfTheOperationsThreadWhileProgressIsSampled) {
  File here(Op);
  ASSERT_TRUE(here.Open(Source));
  EntryCompressor sequential(Op, UsableDictionary(0), AudioOption::Off);
  Collected expected;
  const PendingFileHeader readHere = sequential.Compress(Header, here, 400000, 2, expected);

  File there(Op);
  ASSERT_TRUE(there.Open(Source));
  EntryCompressor parallel(Op, UsableDictionary(0), AudioOption::Off);
  std::atomic<bool> done{false};
  std::int64_t lastSeen = 0;
  std::thread sampler([&] {
    while (!done.load()) lastSeen = Op.Progress().Read().OverallDone;
  });
  const std::string packed = CompressOnWorker(parallel, there);
  done = true;
  sampler.join();

  EXPECT_EQ(readHere.UnpSize, 400000);
  EXPECT_TRUE(packed == expected.Bytes);
  EXPECT_LT(packed.size(), 400000u);
  EXPECT_EQ(Op.Progress().Read().OverallDone, 800000);
  EXPECT_LE(lastSeen, 800000);
}

TEST_F(EntryCompressorThreads, ACancelStopsAWorkerAndLeavesTheOperationToItsThread) {
  File source(Op);
  ASSERT_TRUE(source.Open(Source));
  EntryCompressor compressor(Op, UsableDictionary(0), AudioOption::Off);
  compressor.MoveOffOperationThread();
  PackedBuffer buffer(1 << 14, Dir.Path().string());
  std::optional<int> stopCode;
  std::thread worker([&] {
    // The same file again and again until the Cancel reaches it; bounded all the same.
    for (int round = 0; round < 10000 && !stopCode; ++round) {
      source.Seek(0, SEEK_FROM_START);
      buffer.Clear();
      try {
        compressor.Compress(Header, source, 400000, 2, buffer);
      } catch (const OperationStopped& stop) {
        stopCode = stop.ExitCode();
      }
    }
  });
  while (Op.Progress().Read().OverallDone == 0) std::this_thread::yield();
  Stop.RequestStop();
  worker.join();

  ASSERT_TRUE(stopCode.has_value());
  EXPECT_EQ(*stopCode, EXIT_USER_BREAK);
  // The operation's thread records the stop when it takes the worker's result.
  EXPECT_EQ(Op.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_TRUE(Ui.Rows.empty());
}

}  // namespace
}  // namespace qob::test
