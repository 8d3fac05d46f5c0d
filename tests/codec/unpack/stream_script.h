#pragma once
// A stream and the bytes it must decode to, built side by side: every command goes to the
// StreamWriter and into a plain model of the sliding window (the last 1 MB of output,
// zeros before the first byte) and of the distance history.

#include <array>
#include <cstdint>
#include <vector>

#include "codec/common/stream_format.h"
#include "tests/support/stream_writer.h"

namespace qob::test {

class StreamScript {
public:
  void Literal(std::uint8_t byte) {
    Writer.PutLiteral(byte);
    Expected.push_back(byte);
  }
  void LongMatch(std::uint32_t length, std::uint32_t distance) {
    Writer.PutLongMatch(length, distance);
    Copy(length, distance);
  }
  void ShortMatch(std::uint32_t distance) {
    Writer.PutShortMatch(distance);
    Copy(2, distance);
  }
  void HistoryMatch(int age, std::uint32_t length) {
    const std::uint32_t distance = History[(Counter - 1 - age) & 3];
    Writer.PutHistoryMatch(age, length, distance);
    Copy(length, distance);
  }
  void RepeatLast() {
    Writer.PutRepeatLast();
    Copy(LastLength, LastDistance);
  }
  // The distance the history holds at age 0..3.
  std::uint32_t HistoryAt(int age) const { return History[(Counter - 1 - age) & 3]; }
  std::uint32_t MatchesSoFar() const { return Counter; }
  std::uint32_t LastMatchLength() const { return LastLength; }

  StreamWriter Writer;
  std::vector<std::uint8_t> Expected;

private:
  void Copy(std::uint32_t length, std::uint32_t distance) {
    History[Counter++ & 3] = distance;
    LastLength = length;
    LastDistance = distance;
    for (std::uint32_t i = 0; i < length; ++i)
      Expected.push_back(distance <= Expected.size() ? Expected[Expected.size() - distance] : 0);
  }

  std::array<std::uint32_t, 4> History{};
  std::uint32_t Counter = 0;
  std::uint32_t LastLength = 0;
  std::uint32_t LastDistance = 0;
};

}  // namespace qob::test
