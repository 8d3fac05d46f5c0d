#include "codec/unpack/unpack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/codec/unpack/memory_io.h"
#include "tests/codec/unpack/random_stream.h"
#include "tests/codec/unpack/stream_script.h"
#include "tests/support/stream_writer.h"

namespace qob {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

TEST(UnpackTest, OneTableAndOneLiteralDecodeToOneByte) {
  StreamWriter writer;
  writer.PutLzTables(FlatLzLengths());
  writer.PutLiteral('Q');
  MemoryIO io(writer.Bytes());
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(1);
  unpack.Decode(true, false);
  EXPECT_EQ(io.Output, Bytes{'Q'});
  EXPECT_TRUE(unpack.IsFinished());
  EXPECT_FALSE(unpack.IsDamaged());
  EXPECT_EQ(io.Requests, std::vector<int>{8192});
}

TEST(UnpackTest, MatchOfDistanceOneRepeatsThePreviousByte) {
  StreamWriter writer;
  writer.PutLzTables(FlatLzLengths());
  writer.PutLiteral('z');
  writer.PutLongMatch(10, 1);
  writer.PutLiteral('!');
  const std::string expected = "zzzzzzzzzzz!";
  EXPECT_EQ(DecodeFile(writer.Bytes(), 12), Bytes(expected.begin(), expected.end()));
}

TEST(UnpackTest, RandomStreamsOfEveryCommandDecodeLikeTheWindowModel) {
  // Includes one stream longer than the window, so that copies and flushes wrap.
  for (const auto& [seed, size] : {std::pair{1u, 200000u}, {2u, 50000u}, {3u, 2500000u}}) {
    const StreamScript script = RandomStream(seed, size);
    MemoryIO io(script.Writer.Bytes());
    Unpack unpack(&io);
    unpack.AttachWindow(nullptr);
    unpack.SetUnpackedSize(static_cast<std::int64_t>(script.Expected.size()));
    unpack.Decode(true, false);
    ASSERT_EQ(io.Output.size(), script.Expected.size()) << "seed " << seed;
    EXPECT_TRUE(io.Output == script.Expected) << "seed " << seed;
    EXPECT_FALSE(unpack.IsDamaged());
    // Reads are whole cipher blocks: 8192 bytes first, 8160 after that.
    ASSERT_FALSE(io.Requests.empty());
    EXPECT_EQ(io.Requests.front(), 8192);
    for (std::size_t i = 1; i < io.Requests.size(); ++i) EXPECT_EQ(io.Requests[i], 8160);
  }
}

TEST(UnpackTest, StepsOfTheLongestCodesDecodeAcrossInputRefills) {
  // Every match takes the most bits a step can: a 15-bit length slot with 5 extra bits and
  // a 15-bit distance slot with 16 extra bits. The decoder's runs of unchecked steps must
  // still stop for input in time.
  std::vector<std::uint8_t> lengths(stream::LZ_TABLE_SIZE, 0);
  for (int c = 'a'; c <= 'z'; ++c) lengths[c] = 5;
  for (int slot = 0; slot < 28; ++slot) lengths[stream::SYM_LONG_FIRST + slot] = 15;
  lengths[stream::MAIN_SYMBOLS] = 1;
  for (int slot = 36; slot < 48; ++slot) lengths[stream::MAIN_SYMBOLS + slot] = 15;
  lengths[stream::MAIN_SYMBOLS + stream::DISTANCE_SYMBOLS] = 1;
  std::mt19937 random(12);
  StreamScript script;
  script.Writer.PutLzTables(lengths);
  for (int i = 0; i < 300; ++i) script.Literal(static_cast<std::uint8_t>('a' + random() % 26));
  for (int i = 0; i < 6000; ++i) {
    if (i % 500 == 0) script.Literal('z');
    script.LongMatch(229 + random() % 32, 262145 + random() % (stream::WINDOW_SIZE - 262144));
  }
  ASSERT_GT(script.Writer.Bytes().size(), 4u * 8192u);
  EXPECT_TRUE(DecodeFile(script.Writer.Bytes(), static_cast<std::int64_t>(script.Expected.size())) ==
              script.Expected);
}

int DistanceSlotOf(std::uint32_t distance) {
  int slot = 0;
  while (slot + 1 < stream::DISTANCE_SYMBOLS && stream::DISTANCE_BASE[slot + 1] <= distance - 1) ++slot;
  return slot;
}

// A match with length slot 0 at the given distance, coded symbol by symbol so that the
// expected length comes from the test's table, not from the writer's coding of lengths.
void PutLongMatchSlotZero(StreamWriter& writer, std::uint32_t distance) {
  writer.PutMainSymbol(stream::SYM_LONG_FIRST);
  const int slot = DistanceSlotOf(distance);
  writer.PutDistanceSlot(slot);
  writer.PutBits(distance - 1 - stream::DISTANCE_BASE[slot], stream::DISTANCE_BITS[slot]);
}

TEST(UnpackTest, FarMatchesAreLongerThanCoded) {
  struct Case {
    bool History;
    std::uint32_t Distance;
    std::uint32_t Length;  // decoded from length slot 0
  };
  const Case cases[] = {
      {false, 0x1FFF, 3}, {false, 0x2000, 4}, {false, 0x3FFFF, 4}, {false, 0x40000, 5}, {true, 0x100, 2},
      {true, 0x101, 3},   {true, 0x1FFF, 3},  {true, 0x2000, 4},   {true, 0x40000, 5},
  };
  for (const Case& c : cases) {
    // The copies reach past the start of the file and so copy zeros; the markers around
    // them show how long they were.
    StreamWriter writer;
    writer.PutLzTables(FlatLzLengths());
    writer.PutLiteral('A');
    PutLongMatchSlotZero(writer, c.Distance);
    Bytes expected = {'A'};
    if (c.History) {
      expected.resize(expected.size() + 3 + (c.Distance >= 0x2000) + (c.Distance >= 0x40000));
      expected.push_back('B');
      writer.PutLiteral('B');
      writer.PutMainSymbol(stream::SYM_HISTORY_FIRST);  // the newest distance: c.Distance
      writer.PutRepeatSlot(0);
    }
    expected.resize(expected.size() + c.Length);
    expected.push_back('X');
    writer.PutLiteral('X');
    EXPECT_EQ(DecodeFile(writer.Bytes(), static_cast<std::int64_t>(expected.size())), expected)
        << (c.History ? "history" : "long") << " match at distance " << c.Distance;
  }
}

TEST(UnpackTest, RepeatAfterAHistoryMatchCopiesItAgainAndPushesItsDistance) {
  StreamScript script;
  script.Writer.PutLzTables(FlatLzLengths());
  for (int i = 0; i < 400; ++i) script.Literal(static_cast<std::uint8_t>(i * 7 % 251));
  script.LongMatch(5, 288);
  script.LongMatch(4, 10);
  script.HistoryMatch(1, 9);  // distance 288, coded as length 6 plus one for the distance
  ASSERT_EQ(script.HistoryAt(0), 288u);
  script.RepeatLast();                   // length 9 (the incremented one) at distance 288
  ASSERT_EQ(script.HistoryAt(1), 288u);  // pushed again, so age 1 is not the 10 of before
  script.HistoryMatch(1, 4);
  script.Literal('.');
  const Bytes& expected = script.Expected;
  // The repeat copies the 9 bytes that stood 288 bytes before it.
  const std::size_t repeatStart = 400 + 5 + 4 + 9;
  for (std::size_t i = 0; i < 9; ++i) ASSERT_EQ(expected[repeatStart + i], expected[repeatStart + i - 288]);
  EXPECT_EQ(DecodeFile(script.Writer.Bytes(), static_cast<std::int64_t>(expected.size())), expected);
}

TEST(UnpackTest, DeltaBitDecidesWhetherLengthsAddToThoseReadBefore) {
  std::mt19937 random(11);
  const std::vector<std::uint8_t> second = RandomLzLengths(random);
  for (bool delta : {false, true}) {
    StreamWriter writer;
    writer.PutLzTables(FlatLzLengths());
    writer.PutLiteral('a');
    writer.PutTableChange();
    writer.PutLzTables(second, delta);
    for (std::uint8_t byte : {'b', 'c', 'd'}) writer.PutLiteral(byte);
    writer.PutLongMatch(6, 4);
    EXPECT_EQ(DecodeFile(writer.Bytes(), 10), (Bytes{'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'a', 'b'}))
        << (delta ? "delta-coded" : "fresh") << " tables";
  }
}

TEST(UnpackTest, MatchAcrossTheWindowEndWrapsAndIsFlushedInTwoPieces) {
  StreamScript script;
  script.Writer.PutLzTables(FlatLzLengths());
  for (int i = 0; i < 1000; ++i) script.Literal(static_cast<std::uint8_t>(i * 13 % 256));
  while (script.Expected.size() < stream::WINDOW_SIZE - 400) script.LongMatch(258, 1000);
  while (script.Expected.size() < stream::WINDOW_SIZE - 100) script.Literal('w');
  script.LongMatch(250, 777);  // from 100 bytes before the end to 150 bytes past it
  for (int i = 0; i < 20; ++i) script.Literal('e');

  std::vector<std::uint8_t> window(stream::WINDOW_SIZE);
  MemoryIO io(script.Writer.Bytes());
  {
    Unpack unpack(&io);
    unpack.AttachWindow(window.data());
    unpack.SetUnpackedSize(static_cast<std::int64_t>(script.Expected.size()));
    unpack.Decode(true, false);
    EXPECT_TRUE(io.Output == script.Expected);

    const std::uint8_t* end = window.data() + window.size();
    bool twoPieces = false;
    for (std::size_t i = 0; i + 1 < io.Pieces.size(); ++i)
      twoPieces |= io.Pieces[i].Data + io.Pieces[i].Size == end && io.Pieces[i + 1].Data == window.data();
    EXPECT_TRUE(twoPieces) << "a flush over the window end hands out the part up to the end, then the rest";
    StreamHandover handover;
    unpack.ExportState(handover);
    EXPECT_TRUE(handover.Wrapped);
    EXPECT_TRUE(handover.HasData);
    EXPECT_EQ(handover.SavedPosition, script.Expected.size() & stream::WINDOW_MASK);

    // A following non-solid file starts from a zeroed window, also in the part that was
    // written before the wrap.
    StreamWriter next;
    next.PutLzTables(FlatLzLengths());
    next.PutLongMatch(100, 0x80000);
    io.NextFile(next.Bytes());
    io.Output.clear();
    unpack.SetUnpackedSize(100);
    unpack.Decode(true, false);
    EXPECT_EQ(io.Output, Bytes(100, 0));
  }
  EXPECT_EQ(window[5], 0) << "a caller's window stays allocated after the decoder is gone";
}

}  // namespace
}  // namespace qob
