#include "codec/io/packed_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qob {
namespace {

struct Collected final : PackedSink {
  void TakePacked(const std::uint8_t* data, std::size_t count) override { Bytes.append(data, data + count); }
  std::string Bytes;
};

std::string Pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251 + seed);
  return bytes;
}

void TakeInPieces(PackedBuffer& buffer, const std::string& bytes, std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    buffer.TakePacked(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), n);
  }
}

std::string Replayed(const PackedBuffer& buffer) {
  Collected sink;
  buffer.ReplayInto(sink);
  return sink.Bytes;
}

// Bytes come back in the order taken, across the bound, and a buffer cleared for the next
// entry gives back only that entry's bytes, though its memory and file were longer.
TEST(PackedBuffer, ReplaysWhatItTookAcrossTheBoundAndAfterClear) {
  const struct {
    std::size_t Bound;
    bool Spills;
  } cases[] = {{0, true}, {1000, true}, {200000, true}, {1 << 20, false}};
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bound);
    PackedBuffer buffer(c.Bound, dir.Path().string());
    const std::string first = Pattern(300000, 1);
    TakeInPieces(buffer, first, 8191);
    EXPECT_EQ(buffer.Size(), static_cast<std::int64_t>(first.size()));
    EXPECT_EQ(buffer.HasSpilled(), c.Spills);
    EXPECT_TRUE(Replayed(buffer) == first);

    buffer.Clear();
    const std::string second = Pattern(c.Bound + 5000, 2);
    TakeInPieces(buffer, second, 333);
    EXPECT_TRUE(Replayed(buffer) == second);
    // The temporary file has no name: nothing of it shows in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

// A folder that refuses the file hands it to the system temp folder; when that refuses
// too, the failure names the folder and its cause.
TEST(PackedBuffer, SpillFallsBackToTheSystemTempFolderThenFails) {
  test::TempDir dir;
  const std::string missing = (dir.Path() / "missing").string();
  const char* saved = std::getenv("TMPDIR");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;

  setenv("TMPDIR", dir.Path().c_str(), 1);
  PackedBuffer fallback(10, missing);
  TakeInPieces(fallback, Pattern(100, 3), 100);
  EXPECT_TRUE(Replayed(fallback) == Pattern(100, 3));

  setenv("TMPDIR", (missing + "/too").c_str(), 1);
  PackedBuffer refused(10, missing);
  std::optional<SpillFailed> failure;
  try {
    TakeInPieces(refused, Pattern(100, 3), 100);
  } catch (const SpillFailed& caught) {
    failure = caught;
  }
  if (previous) {
    setenv("TMPDIR", previous->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->Creating);
  EXPECT_EQ(failure->Folder, missing + "/too");
  EXPECT_EQ(failure->Error, ENOENT);
}

}  // namespace
}  // namespace qob
