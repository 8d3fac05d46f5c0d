// Damaged and hostile input: every case must end the file safely, produce no more than
// the unpacked size, and leave the decoder finished (a pull-mode consumer would otherwise
// resume it forever).

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/unpack/unpack.h"
#include "tests/codec/unpack/memory_io.h"
#include "tests/codec/unpack/random_stream.h"
#include "tests/support/stream_writer.h"

namespace qob {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  Bytes Output;
  bool Damaged;
  bool Finished;
};

Outcome Decode(MemoryIO& io, std::int64_t size, bool currentFormat = true) {
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(size);
  unpack.Decode(currentFormat, false);
  return {io.Output, unpack.IsDamaged(), unpack.IsFinished()};
}

Outcome Decode(const Bytes& packed, std::int64_t size) {
  MemoryIO io(packed);
  return Decode(io, size);
}

Bytes RepeatCodeFirst() {
  // A table whose first code-length symbol is 16, "repeat the length before".
  StreamWriter writer;
  writer.PutBits(0, 2);                                                      // LZ, fresh
  for (int i = 0; i < stream::BITLENGTH_SYMBOLS; ++i) writer.PutBits(5, 4);  // all 19 codes 5 bits long
  writer.PutBits(16, 5);
  writer.PutBits(3, 2);
  for (int i = 0; i < 100; ++i) writer.PutBits(0x5A, 8);
  return writer.Bytes();
}

Bytes OnlyTableChanges() {
  // Tables in which the main table codes just the table change, repeated until the data
  // ends: nothing is ever produced, and the input running dry must end it.
  std::vector<std::uint8_t> lengths(stream::LZ_TABLE_SIZE, 0);
  lengths[stream::SYM_NEW_TABLES] = 1;
  StreamWriter writer;
  writer.PutLzTables(lengths);
  for (int i = 0; i < 3000; ++i) {
    writer.PutTableChange();
    writer.PutLzTables(lengths, i % 2 == 0);
  }
  return writer.Bytes();
}

TEST(UnpackDamagedTest, DamagedStreamsEndTheFileAsDamaged) {
  const StreamScript valid = RandomStream(21, 100000);
  const Bytes packed = valid.Writer.Bytes();
  const auto size = static_cast<std::int64_t>(valid.Expected.size());
  struct Case {
    const char* Name;
    Bytes Packed;
    std::int64_t Size;
  };
  const Case cases[] = {
      {"repeat code at the first length", RepeatCodeFirst(), 1000},
      {"stream cut in half",
       Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2)), size},
      {"stream cut inside its tables", Bytes(packed.begin(), packed.begin() + 20), size},
      {"no data at all", Bytes{}, 10},
      {"only table changes", OnlyTableChanges(), 10},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Decode(c.Packed, c.Size);
    EXPECT_TRUE(outcome.Damaged) << c.Name;
    EXPECT_TRUE(outcome.Finished) << c.Name;
    EXPECT_LT(static_cast<std::int64_t>(outcome.Output.size()), c.Size) << c.Name;
  }
}

TEST(UnpackDamagedTest, TruncatedStreamKeepsWhatWasDecodedBeforeTheCut) {
  const StreamScript valid = RandomStream(22, 300000);
  const Bytes packed = valid.Writer.Bytes();
  const Outcome outcome =
      Decode(Bytes(packed.begin(), packed.begin() + 20000), static_cast<std::int64_t>(valid.Expected.size()));
  ASSERT_TRUE(outcome.Damaged);
  // All but the last step before the data ran out decoded real data.
  ASSERT_GT(outcome.Output.size(), 1000u);
  const std::size_t sure = outcome.Output.size() - 300;
  EXPECT_TRUE(std::equal(outcome.Output.begin(), outcome.Output.begin() + static_cast<std::ptrdiff_t>(sure),
                         valid.Expected.begin()));
}

TEST(UnpackDamagedTest, ReadErrorsEndTheFile) {
  const StreamScript valid = RandomStream(23, 300000);
  ASSERT_GT(valid.Writer.Bytes().size(), 8192u + 2 * 8160u);
  for (int goodReads : {0, 1, 2}) {
    MemoryIO io(valid.Writer.Bytes());
    io.FailReadsFrom = goodReads;
    const Outcome outcome = Decode(io, static_cast<std::int64_t>(valid.Expected.size()));
    EXPECT_TRUE(outcome.Damaged) << goodReads << " good reads";
    EXPECT_TRUE(outcome.Finished);
    // Nothing is written when the first read fails; what was decoded before a later
    // error is kept.
    EXPECT_EQ(outcome.Output.empty(), goodReads == 0) << goodReads << " good reads";
    EXPECT_TRUE(std::equal(outcome.Output.begin(), outcome.Output.end(), valid.Expected.begin()));
  }
}

TEST(UnpackDamagedTest, InputThatClaimsMoreThanWasAskedForIsAnError) {
  class Overreporting : public MemoryIO {
   public:
    using MemoryIO::MemoryIO;
    int ReadPacked(std::uint8_t* buffer, int count) override {
      return MemoryIO::ReadPacked(buffer, count) + 1;
    }
  };
  Overreporting io(Bytes(100, 0));
  const Outcome outcome = Decode(io, 10);
  EXPECT_TRUE(outcome.Damaged);
  EXPECT_TRUE(outcome.Output.empty());
}

TEST(UnpackDamagedTest, FarDistancesAndOverlongMatchesStayInsideTheWindowAndTheFile) {
  // Distances past what was written copy the zeroed window; a match longer than the bytes
  // left stops at the file's size. Neither is detected as damage: the checksum decides.
  StreamWriter writer;
  writer.PutLzTables(FlatLzLengths());
  writer.PutLiteral('a');
  writer.PutLongMatch(10, 5000);
  writer.PutShortMatch(200);
  writer.PutLongMatch(200, 3);
  const Outcome outcome = Decode(writer.Bytes(), 20);
  Bytes expected(20, 0);
  expected[0] = 'a';
  EXPECT_EQ(outcome.Output, expected);
  EXPECT_FALSE(outcome.Damaged);
}

TEST(UnpackDamagedTest, RandomBytesNeverOverrunTheUnpackedSize) {
  std::mt19937 random(99);
  for (int round = 0; round < 100; ++round) {
    Bytes packed(1 + random() % 20000);
    for (auto& byte : packed) byte = static_cast<std::uint8_t>(random());
    const std::int64_t size = random() % 3 == 0 ? 5 : static_cast<std::int64_t>(random() % 1500000);
    const Outcome outcome = Decode(packed, size);
    EXPECT_TRUE(outcome.Finished);
    EXPECT_LE(static_cast<std::int64_t>(outcome.Output.size()), size) << "round " << round;
  }
}

}  // namespace
}  // namespace qob
