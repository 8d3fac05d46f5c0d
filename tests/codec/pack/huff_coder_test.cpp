// The block coder on hand-made commands: each kind of command must decode to the bytes
// its meaning promises, whatever the compressor would have chosen.

#include "codec/pack/huff_coder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/codec/pack/pack_test_support.h"

namespace qob::test {
namespace {

using namespace pack;

// One step of a test stream: the command bytes and what the decoder must do for them.
struct Step {
  std::vector<std::uint8_t> Command;
  std::uint32_t Length = 0;  // a match: copy Length bytes from Distance back
  std::uint32_t Distance = 0;
  int Literal = -1;
};

Step Lit(std::uint8_t b) { return {{CMD_LITERAL, b}, 0, 0, b}; }
Step Long(std::uint32_t length, std::uint32_t distance) {
  const std::uint32_t code = length - 3 - (distance > 8191) - (distance > 0x3FFFF);
  const std::uint32_t v = distance - 1;
  return {{CMD_LONG_MATCH, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(v),
           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)},
          length,
          distance};
}
Step Short(std::uint32_t distance) { return {{CMD_SHORT_MATCH, static_cast<std::uint8_t>(distance - 1)}, 2, distance}; }
// The last match again; the caller says which one that was.
Step Repeat(std::uint32_t length, std::uint32_t distance) { return {{CMD_REPEAT}, length, distance}; }
// History number k (0 newest); the caller says which distance that is.
Step History(int k, std::uint32_t length, std::uint32_t distance) {
  const std::uint32_t code = length - 2 - (distance > 256) - (distance > 8191) - (distance > 0x3FFFF);
  return {{CMD_HISTORY, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(code)}, length, distance};
}

std::vector<Step> Literals(const Bytes& bytes) {
  std::vector<Step> steps;
  for (const auto b : bytes) steps.push_back(Lit(b));
  return steps;
}

Bytes Expected(const std::vector<Step>& steps) {
  Bytes out;
  for (const Step& step : steps) {
    if (step.Literal >= 0) {
      out.push_back(static_cast<std::uint8_t>(step.Literal));
    } else {
      for (std::uint32_t i = 0; i < step.Length; ++i) out.push_back(out[out.size() - step.Distance]);
    }
  }
  return out;
}

// Codes the steps as one file and decodes it.
Bytes RoundTrip(const std::vector<Step>& steps, std::size_t size) {
  MemoryPackIO io;
  BoundaryQueue queue(io);
  HuffCoder coder(io);
  coder.SetHeaderQueue(&queue);
  coder.PutCommand(CMD_FILE_START);
  for (const Step& step : steps) {
    for (const auto b : step.Command) coder.PutCommand(b);
    coder.EncodeBlockIfFull();
  }
  coder.PutCommand(CMD_FILE_END);
  coder.EncodeBlock();
  coder.FlushBits();
  const PackedFiles packed{io.Packed, queue.Spans};
  const auto out = UnpackFiles(packed, {Bytes(size)}, false);
  return out.empty() ? Bytes{} : out[0];
}

struct CommandCase {
  std::string Name;
  std::vector<Step> Steps;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.Name; }

class CommandsDecode : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandsDecode, ToTheBytesTheyMean) {
  const Bytes expected = Expected(GetParam().Steps);
  EXPECT_TRUE(RoundTrip(GetParam().Steps, expected.size()) == expected);
}

std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<CommandCase> CommandCases() {
  const Bytes abc = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // Enough bytes for distances past 0x40000, where matches are coded two bytes shorter.
  const std::vector<Step> far = Literals(RandomBytes(0x40000 + 600, 1));
  return {
      {"OneLiteral", {Lit('x')}},
      {"OverlappingMatch", {Lit('a'), Long(10, 1)}},
      {"ShortMatchesOfEveryDistanceClass",
       Join({Literals(RandomBytes(300, 2)), {Short(1), Short(4), Short(5), Short(8), Short(9), Short(16), Short(17),
                                             Short(32), Short(33), Short(64), Short(65), Short(128), Short(129),
                                             Short(192), Short(193), Short(256)}})},
      // The history ring after the long matches, newest first: 15, 10, 7, 3.
      {"RepeatAndHistory",
       Join({Literals(abc), {Long(3, 3), Long(4, 7), Long(5, 10), Long(3, 15), Repeat(3, 15), History(2, 6, 10),
                             History(3, 2, 10), History(2, 9, 15), History(1, 3, 10), Repeat(3, 10)}})},
      {"LengthsAroundTheDistanceThresholds",
       Join({far, {Long(4, 0x3FFFF), Long(5, 0x40000), Long(257, 0x40001), Long(258, 1000), History(1, 5, 0x40001),
                   Long(3, 257), Short(256), History(1, 3, 257), History(1, 2, 256), History(0, 257, 256),
                   History(2, 4, 257), Long(3, 8191), Long(4, 8192), History(1, 3, 8191), History(1, 4, 8192)}})},
  };
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommandsDecode, ::testing::ValuesIn(CommandCases()),
                         [](const auto& info) { return info.param.Name; });

TEST(HuffCoderOutput, GoesOutInCipherSizedPiecesWithZeroPadding) {
  // A block cipher pads every write to 16 bytes, so inside a file's data only whole
  // 16-byte pieces may be written; the zeros after a write are what it pads with.
  MemoryPackIO io;
  Pack pack(0x10000, io);
  const Bytes noise = RandomBytes(40000, 3);
  io.SetSource(noise);
  pack.CompressFile(false, 0);
  pack.Flush();
  ASSERT_GE(io.WriteSizes.size(), 4u);
  for (std::size_t i = 0; i + 1 < io.WriteSizes.size(); ++i) EXPECT_EQ(io.WriteSizes[i] % 16, 0u) << i;
  EXPECT_TRUE(io.PaddingAlwaysZero);
}

TEST(HuffCoderHeaderQueue, IsToldOfEachFileBoundaryInStreamOrder) {
  // Three files of a solid group in one block: their boundaries come while the block is
  // written, the end of the block after them.
  MemoryPackIO io;
  BoundaryQueue queue(io);
  Pack pack(0x10000, io);
  pack.SetHeaderQueue(&queue);
  const Bytes first = TextLike(3000, 4), second = {'a', 'b', 'c'}, third = TextLike(2000, 5);
  for (const Bytes* file : {&first, &second, &third}) {
    io.SetSource(*file);
    pack.CompressFile(file != &first, 2);
  }
  EXPECT_EQ(queue.Events, "");
  pack.Flush();
  EXPECT_EQ(queue.Events, "SFSFSFB");
  // The three-byte file is byte-aligned at both ends: its data stands on its own.
  ASSERT_EQ(queue.Spans.size(), 3u);
  const auto out = UnpackFiles({io.Packed, queue.Spans}, {first, second, third}, true);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[1] == second);
  EXPECT_TRUE(out[2] == third);
}

}  // namespace
}  // namespace qob::test
