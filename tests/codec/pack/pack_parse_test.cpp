// Method 5's parse: windows of positions coded together, with the distance history of
// each path carried through them. The paths the plain round trips do not reach: window
// ends on and around a file's end and the reads, history commands the parse chooses
// across block boundaries and from one solid file into the next, and matches longer
// than what remains of a window.

#include <gtest/gtest.h>

#include <string>

#include "codec/pack/parse_prices.h"
#include "tests/codec/pack/pack_test_support.h"

namespace qob::test {
namespace {

constexpr std::uint32_t KB = 1024;

// Records of fixed layout whose fields come back from a few records earlier: the cheap
// way through them is mostly history commands, and they fill many blocks.
Bytes Records(std::size_t count, std::uint32_t seed) {
  const Bytes noise = RandomBytes(count * 8 + 64, seed);
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string head = "id=" + std::to_string(i % 97) + ";name=";
    out.insert(out.end(), head.begin(), head.end());
    // A field copied from 3 or 7 records back, so that two distances alternate.
    const std::size_t back = (i % 3 == 0 ? 3 : 7) * 40;
    for (int k = 0; k < 12; ++k) out.push_back(out.size() > back ? out[out.size() - back] : 'a' + k);
    out.insert(out.end(), noise.begin() + i * 8, noise.begin() + i * 8 + 3);
    out.push_back('\n');
  }
  return out;
}

TEST(ParsedStream, HistoryCommandsAcrossBlocksAndSolidFiles) {
  // One file of many blocks, then solid files that go on with the history left by the
  // one before, read in small pieces so that windows end at every read.
  const std::vector<Bytes> files = {Records(20000, 1), Records(300, 2), {}, Records(5000, 3)};
  for (const bool solid : {true, false}) {
    SCOPED_TRACE(solid ? "solid" : "separate");
    ExpectRoundTrip(files, {.Method = 5, .Dictionary = 256 * KB, .Solid = solid});
    ExpectRoundTrip(files, {.Method = 5, .Dictionary = 64 * KB, .Solid = solid, .ReadLimit = 777});
  }
  // Pricing the history is what the parse is for: it must beat method 4's greedy choice.
  const std::size_t greedy = PackFiles(files, {.Method = 4, .Solid = true}).Stream.size();
  const std::size_t parsed = PackFiles(files, {.Method = 5, .Solid = true}).Stream.size();
  EXPECT_LT(parsed, greedy);
}

TEST(ParsedStream, FileEndsOnAndAroundWindowEnds) {
  constexpr std::uint32_t W = pack::PARSE_WINDOW;
  for (const std::uint32_t size :
       {W - 1, W, W + 1, 2 * W + 296, 64 * KB - 1, 64 * KB, 64 * KB + 296, 64 * KB + 297}) {
    SCOPED_TRACE(size);
    Bytes text = TextLike(size, size);
    ExpectRoundTrip({text}, {.Method = 5, .Dictionary = 64 * KB});
    // Ending inside a long match: the last window holds a copy of earlier bytes.
    const std::size_t tail = std::min<std::size_t>(size / 2, 600);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(tail),
              text.end() - static_cast<std::ptrdiff_t>(tail));
    ExpectRoundTrip({text, text}, {.Method = 5, .Dictionary = 64 * KB, .Solid = true});
  }
}

TEST(ParsedStream, MatchesLongerThanTheWindowsLeft) {
  // Random bytes repeated whole: matches of the longest length, one after the other, end
  // windows early and cross every window and read boundary; a second copy shifted by
  // one byte starts them at odd places.
  Bytes data = RandomBytes(40 * KB, 9);
  const Bytes copy = data;
  data.insert(data.end(), copy.begin(), copy.end());
  data.push_back(0x5A);
  data.insert(data.end(), copy.begin() + 1, copy.end());
  const std::vector<Bytes> files = {data};
  ExpectRoundTrip(files, {.Method = 5, .Dictionary = 128 * KB});
  ExpectRoundTrip(files, {.Method = 5, .Dictionary = 128 * KB, .ReadLimit = 1000});
  EXPECT_LT(PackFiles(files, {.Method = 5, .Dictionary = 128 * KB}).Stream.size(), copy.size() + 4 * KB);
}

}  // namespace
}  // namespace qob::test
