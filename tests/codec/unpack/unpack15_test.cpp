// The version-15 decoder: hand-assembled streams checked against output worked out from
// the code tables, round trips through the test encoder on varied data, solid runs,
// the edge cases of its codes, pull mode and damaged input.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/unpack/unpack.h"
#include "tests/codec/unpack/memory_io.h"
#include "tests/support/v15_encoder.h"

namespace qob {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

Bytes FromText(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Bits written as text ("0110 1..."), most significant first, spaces ignored.
Bytes FromBitText(const std::string& bits) {
  Bytes bytes;
  int count = 0;
  for (char c : bits) {
    if (c == ' ') continue;
    if (count % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
    ++count;
  }
  return bytes;
}

struct Decoded {
  Bytes Output;
  bool Damaged = false;
  bool Finished = false;
};

Decoded DecodeVersion15(const Bytes& packed, std::int64_t size) {
  MemoryIO io(packed);
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(size);
  unpack.Decode(false, false);
  return {io.Output, unpack.IsDamaged(), unpack.IsFinished()};
}

Bytes RoundTrip(const Bytes& data) {
  const Decoded decoded = DecodeVersion15(EncodeVersion15(data), static_cast<std::int64_t>(data.size()));
  EXPECT_FALSE(decoded.Damaged);
  return decoded.Output;
}

Bytes SampleText(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"archive ", "volume ",  "the ",    "of ",       "solid ",
                                      "window ",  "comment ", "header ", "checksum ", "\n",
                                      "data ",    "entry ",   "1995 ",   "and "};
  std::mt19937 random(seed);
  Bytes text;
  while (text.size() < size)
    for (const char* c = words[random() % std::size(words)]; *c != 0 && text.size() < size; ++c)
      text.push_back(*c);
  return text;
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(Unpack15Test, HandAssembledLiteralsDecodeAsTheTablesSay) {
  // Start: literal average 0x3500 picks family H1; equal weights make flag 1 a literal.
  // The first flag byte is place 1 of the flag set, which holds 0xFF (eight literal
  // flags): H2 codes 1 as 00001. Literal set: identity at first.
  //   'A' (place 65): H1 codes 60..75 as 8 bits from 0xE0, so 65 is 1110 0101; 'A' moves
  //       to place 0.
  //   'A' (place 0): H1 codes 0 as 00000.
  //   'B' (place 66, not moved): 1110 0110.
  const Decoded aab = DecodeVersion15(FromBitText("00001 11100101 00000 11100110"), 3);
  EXPECT_EQ(aab.Output, FromText("AAB"));
  EXPECT_FALSE(aab.Damaged);

  // Flags 1 1 0 0 (two literals and a short match): byte 0xC0 sits at place 64 of the
  // flag set (256 - 64), and H2 codes 53..116 as 8 bits from 0x80: 1000 1011. The short
  // match: table set 1, code 0 (length 2) is the bit 0; its distance place 1 holds 1,
  // so the distance is 2, and H2 codes 1 as 00001.
  const Decoded abab = DecodeVersion15(FromBitText("10001011 11100101 11100110 0 00001"), 4);
  EXPECT_EQ(abab.Output, FromText("ABAB"));
  EXPECT_FALSE(abab.Damaged);
}

TEST(Unpack15Test, RoundTripsVariedData) {
  Bytes runs;
  for (int i = 0; i < 40; ++i)
    runs.insert(runs.end(), static_cast<std::size_t>(1 + i * 37 % 300), static_cast<std::uint8_t>(i % 3));
  // A random block repeated at distances that need the far code (32 KB to 64 KB) and
  // the long code.
  Bytes far = RandomBytes(40000, 3);
  far.insert(far.end(), far.begin(), far.begin() + 30000);
  const Bytes nearRandom = RandomBytes(5000, 4);
  far.insert(far.end(), nearRandom.begin(), nearRandom.end());
  far.insert(far.end(), nearRandom.begin(), nearRandom.end());
  Bytes big = SampleText(1200000, 5);  // wraps the 1 MB window
  const Bytes noise = RandomBytes(70000, 6);
  big.insert(big.begin() + 500000, noise.begin(), noise.end());

  struct Case {
    const char* Name;
    Bytes Data;
  };
  const std::vector<Case> cases = {
      {"one byte", {0x42}}, {"text", SampleText(100000, 1)}, {"random", RandomBytes(60000, 2)},
      {"runs", runs},       {"long repeats", far},           {"over 1 MB", big},
  };
  for (const Case& c : cases) EXPECT_TRUE(RoundTrip(c.Data) == c.Data) << c.Name;
}

TEST(Unpack15Test, GreedyStreamsReachEveryKindOfCommand) {
  // The round trips above prove something only if the encoder's streams use every code.
  Version15Encoder encoder;
  Bytes data = SampleText(150000, 7);
  const Bytes random = RandomBytes(40000, 8);
  data.insert(data.end(), random.begin(), random.end());
  data.insert(data.end(), random.begin(), random.end());
  for (int i = 0; i < 50; ++i)
    data.insert(data.end(), static_cast<std::size_t>(30 + i), static_cast<std::uint8_t>('a' + i % 5));
  encoder.Encode(data);
  const Bytes packed = encoder.FinishFile();
  const Version15Encoder::Counts& counts = encoder.Written();
  EXPECT_GT(counts.Literals, 0u);
  EXPECT_GT(counts.RunLiterals, 0u);
  EXPECT_GT(counts.ShortMatches, 0u);
  EXPECT_GT(counts.RepeatLast, 0u);
  EXPECT_GT(counts.RepeatBits, 0u);
  EXPECT_GT(counts.HistoryMatches, 0u);
  EXPECT_GT(counts.Toggles, 0u);
  EXPECT_GT(counts.FarMatches, 0u);
  EXPECT_GT(counts.LongMatches, 0u);
  EXPECT_GT(counts.NearLongMatches, 0u);
  EXPECT_GT(counts.RunMatches, 0u);
  EXPECT_GT(counts.RunEnds, 0u);
  const Decoded decoded = DecodeVersion15(packed, static_cast<std::int64_t>(data.size()));
  EXPECT_FALSE(decoded.Damaged);
  EXPECT_TRUE(decoded.Output == data);
}

TEST(Unpack15Test, ToggleCodeFlipsTheToggleAndWritesNothing) {
  Version15Encoder encoder;
  for (char c : std::string("0123456789")) encoder.PutLiteral(static_cast<std::uint8_t>(c));
  encoder.PutToggle();
  EXPECT_EQ(encoder.Toggle(), 1u);
  encoder.PutLiteral('x');
  encoder.PutToggle();
  encoder.PutToggle();
  // With the toggle set, code 14 (a far match) exists; its distance reaches the zeros
  // before the file.
  encoder.PutFarMatch(6, 0x8000);
  const Bytes packed = encoder.FinishFile();
  const Decoded decoded = DecodeVersion15(packed, 17);
  Bytes expected = FromText("0123456789x");
  expected.insert(expected.end(), 6, 0);
  EXPECT_EQ(decoded.Output, expected);
  EXPECT_EQ(encoder.Expected(), expected);
  EXPECT_FALSE(decoded.Damaged);
}

TEST(Unpack15Test, LongMatchLengthsCarryTheDistanceBonuses) {
  // Raw length 0: 3, plus 8 when the distance is 256 or less, plus 1 from the bonus
  // threshold (0x2001 at first) on.
  Version15Encoder encoder;
  EXPECT_EQ(encoder.ShortestLongMatch(200), 11u);
  EXPECT_EQ(encoder.ShortestLongMatch(256), 11u);
  EXPECT_EQ(encoder.ShortestLongMatch(257), 3u);
  EXPECT_EQ(encoder.ShortestLongMatch(0x2001), 4u);

  const Bytes prefix = RandomBytes(300, 9);
  for (std::uint8_t byte : prefix) encoder.PutLiteral(byte);
  encoder.PutLongMatch(11, 200);
  encoder.PutLongMatch(3, 290);
  const Bytes packed = encoder.FinishFile();
  Bytes expected = prefix;
  for (int i = 0; i < 11; ++i) expected.push_back(expected[expected.size() - 200]);
  for (int i = 0; i < 3; ++i) expected.push_back(expected[expected.size() - 290]);
  const Decoded decoded = DecodeVersion15(packed, static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(decoded.Output, expected);
  EXPECT_FALSE(decoded.Damaged);
}

TEST(Unpack15Test, LiteralRunModeStartsAfterSixteenLiteralsAndEndsOnEscape) {
  // With equal weights a literal takes one flag of the eight a flag byte holds. The
  // mode starts after a literal with more than 16 before it in a row that used the
  // last flag: the 24th, at the end of the third flag byte.
  Version15Encoder encoder;
  const Bytes text = SampleText(40, 10);
  std::size_t literals = 0;
  while (!encoder.LiteralRunMode()) encoder.PutLiteral(text[literals++]);
  EXPECT_EQ(literals, 24u);
  encoder.PutLiteral('q');  // in the mode: no flag
  encoder.PutRunMatch(4, 7);
  encoder.PutRunMatch(3, 1);
  encoder.EndLiteralRun();
  EXPECT_FALSE(encoder.LiteralRunMode());
  encoder.PutShortMatch(5, 3);
  encoder.PutLiteral('z');
  const Bytes packed = encoder.FinishFile();
  const Bytes& expected = encoder.Expected();
  const Decoded decoded = DecodeVersion15(packed, static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(decoded.Output, expected);
  EXPECT_FALSE(decoded.Damaged);
}

TEST(Unpack15Test, RepeatsAndHistoryMatches) {
  Version15Encoder encoder;
  const Bytes prefix = RandomBytes(2000, 11);
  for (std::uint8_t byte : prefix) encoder.PutLiteral(byte);
  encoder.PutLongMatch(20, 1000);
  encoder.PutShortMatch(4, 100);
  encoder.PutLongMatch(9, 1500);
  encoder.PutShortMatch(2, 7);
  for (int age = 0; age < 4; ++age) encoder.PutHistoryMatch(age, 5 + static_cast<std::uint32_t>(age));
  // Code 9 twice, then the repeat bit: both a repeat and a plain short match. Any other
  // short command clears the count of code-9 repeats.
  encoder.PutRepeatLast();
  encoder.PutRepeatLast();
  encoder.PutRepeatLast();
  encoder.PutShortMatch(3, 50);
  encoder.PutRepeatLast();
  encoder.PutShortMatch(4, 60);
  encoder.PutRepeatLast();
  encoder.PutHistoryMatch(1, 6);
  encoder.PutRepeatLast();
  encoder.PutRepeatLast();
  const Bytes packed = encoder.FinishFile();
  EXPECT_EQ(encoder.Written().RepeatBits, 1u);
  const Bytes& expected = encoder.Expected();
  const Decoded decoded = DecodeVersion15(packed, static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(decoded.Output, expected);
  EXPECT_FALSE(decoded.Damaged);
}

TEST(Unpack15Test, RandomCommandScriptsRoundTrip) {
  // Commands of every kind in random order and with random lengths and distances, as a
  // greedy encoder would rarely choose them; each script is split into a solid pair.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto below = [&](std::uint32_t bound) { return static_cast<std::uint32_t>(random() % bound); };
    Version15Encoder encoder;
    std::vector<Bytes> packed;
    std::vector<std::size_t> sizes;
    for (int file = 0; file < 2; ++file) {
      encoder.StartFile(file > 0);
      const std::size_t start = encoder.Expected().size();
      for (int i = 0; i < 200; ++i) encoder.PutLiteral(static_cast<std::uint8_t>(random()));
      for (int command = 0; command < 2500; ++command) {
        const auto produced = static_cast<std::uint32_t>(encoder.Expected().size());
        if (encoder.LiteralRunMode()) {
          const std::uint32_t pick = below(10);
          if (pick < 6)
            encoder.PutLiteral(static_cast<std::uint8_t>(random()));
          else if (pick < 9)
            encoder.PutRunMatch(3 + below(2), 1 + below(std::min(produced, 8223u)));
          else
            encoder.EndLiteralRun();
          continue;
        }
        switch (below(9)) {
          case 0:
            for (std::uint32_t n = 1 + below(30); n > 0; --n)
              encoder.PutLiteral(static_cast<std::uint8_t>(random()));
            break;
          case 1:
            encoder.PutShortMatch(2 + below(9), 1 + below(256));
            break;
          case 2:
          case 3:
            encoder.PutRepeatLast();
            break;
          case 4: {
            const int age = static_cast<int>(below(4));
            const std::uint32_t distance = encoder.HistoryAt(age);
            if (distance == 0) break;
            const std::uint32_t bonus = encoder.ShortestLongMatch(distance) - 3 - (distance <= 256 ? 8 : 0) +
                                        (distance > 256 ? 1 : 0);
            encoder.PutHistoryMatch(age, 2 + bonus + below(age == 0 ? 255 : 256));
            break;
          }
          case 5:
            encoder.PutToggle();
            break;
          case 6:
            if (encoder.Toggle() == 1) encoder.PutFarMatch(5 + below(256), 0x8000 + below(0x8000));
            break;
          default: {
            const std::uint32_t distance = 1 + below(0x7FFF);
            encoder.PutLongMatch(encoder.ShortestLongMatch(distance) + below(256), distance);
            break;
          }
        }
      }
      encoder.PutLiteral('.');  // a toggle or a run's end last would never be read
      packed.push_back(encoder.FinishFile());
      sizes.push_back(encoder.Expected().size() - start);
    }

    MemoryIO io;
    Unpack unpack(&io);
    unpack.AttachWindow(nullptr);
    for (std::size_t file = 0; file < 2; ++file) {
      io.NextFile(packed[file]);
      unpack.SetUnpackedSize(static_cast<std::int64_t>(sizes[file]));
      unpack.Decode(false, file > 0);
      EXPECT_FALSE(unpack.IsDamaged()) << "file " << file;
    }
    EXPECT_TRUE(io.Output == encoder.Expected());
    EXPECT_GT(encoder.Written().RepeatBits, 0u);
    EXPECT_GT(encoder.Written().FarMatches, 0u);
  }
}

TEST(Unpack15Test, SolidFilesContinueTheAdaptiveState) {
  std::vector<Bytes> files = {SampleText(30000, 12), SampleText(20000, 13), RandomBytes(5000, 14),
                              SampleText(25000, 12)};
  Version15Encoder encoder;
  std::vector<Bytes> packed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    encoder.StartFile(i > 0);
    encoder.Encode(files[i]);
    packed.push_back(encoder.FinishFile());
  }

  MemoryIO io;
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  for (std::size_t i = 0; i < files.size(); ++i) {
    io.NextFile(packed[i]);
    io.Output.clear();
    unpack.SetUnpackedSize(static_cast<std::int64_t>(files[i].size()));
    unpack.Decode(false, i > 0);
    EXPECT_TRUE(io.Output == files[i]) << "file " << i;
    EXPECT_FALSE(unpack.IsDamaged()) << "file " << i;
  }

  // The second file's codes rely on the tables the first file adapted: decoded from a
  // fresh start it comes out wrong.
  const Decoded alone = DecodeVersion15(packed[1], static_cast<std::int64_t>(files[1].size()));
  EXPECT_FALSE(alone.Output == files[1]);
}

TEST(Unpack15Test, PullModeResumesWithTheFlagStateItStoppedWith) {
  const Bytes data = SampleText(2500000, 15);
  const Bytes packed = EncodeVersion15(data);
  MemoryIO io(packed);
  Unpack unpack(&io);
  io.SuspendTarget = &unpack;
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(static_cast<std::int64_t>(data.size()));
  int calls = 0;
  while (!unpack.IsFinished() && calls < 100) {
    unpack.Decode(false, false);
    ++calls;
  }
  unpack.SetSuspended(false);
  EXPECT_GT(calls, 2);
  EXPECT_TRUE(io.Output == data);
  EXPECT_FALSE(unpack.IsDamaged());
}

TEST(Unpack15Test, DamagedStreamsEndAsDamagedWithinTheirSize) {
  const Bytes data = SampleText(200000, 16);
  const Bytes packed = EncodeVersion15(data);
  const auto size = static_cast<std::int64_t>(data.size());

  // Cut short: what came before the cut is kept.
  const Decoded cut = DecodeVersion15(Bytes(packed.begin(), packed.begin() + 10000), size);
  EXPECT_TRUE(cut.Damaged);
  EXPECT_TRUE(cut.Finished);
  ASSERT_GT(cut.Output.size(), 1000u);
  EXPECT_TRUE(std::equal(cut.Output.begin(), cut.Output.end() - 300, data.begin()));

  // No data at all, and a flag byte at place 256 (all ones), which no flag set has.
  for (const Bytes& bad : {Bytes{}, Bytes(64, 0xFF)}) {
    const Decoded decoded = DecodeVersion15(bad, 100);
    EXPECT_TRUE(decoded.Damaged);
    EXPECT_TRUE(decoded.Output.empty());
  }

  // Noise: never more than the size, never a hang.
  std::mt19937 random(17);
  for (int round = 0; round < 40; ++round) {
    Bytes noise = RandomBytes(1 + random() % 3000, static_cast<std::uint32_t>(round));
    const Decoded decoded = DecodeVersion15(noise, 1 + random() % 100000);
    EXPECT_TRUE(decoded.Finished);
    EXPECT_LE(decoded.Output.size(), 100000u);
  }
  // A flipped bit in the middle changes the output or ends the file as damaged.
  Bytes flipped = packed;
  flipped[packed.size() / 2] ^= 0x10;
  const Decoded changed = DecodeVersion15(flipped, size);
  EXPECT_TRUE(changed.Damaged || changed.Output != data);
}

}  // namespace
}  // namespace qob
