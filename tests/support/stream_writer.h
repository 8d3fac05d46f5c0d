#pragma once
// Builds compressed streams by hand for tests, benchmarks and fuzz seeds: bits most
// significant first, code tables from chosen lengths (canonical codes, the run-length
// coded form with its 16/17/18 codes, delta coding against the lengths sent last),
// literals, every kind of match, table changes and audio bytes.
//
// Needs nothing but the stream constants, so benchmarks and fuzz tools can compile it
// directly. Misuse (a symbol without a code, a match that no symbol can express) throws
// std::invalid_argument.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/common/stream_format.h"

namespace qob::test {

// Canonical codes of a length set: codes of one length are consecutive in symbol order,
// shorter codes come first. Symbols of length 0 get code 0.
std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths);

// Lengths of a Huffman code for the counts, at most maxLength bits (the counts are
// flattened until the longest code fits). Unused symbols get 0; a lone used symbol gets 1.
std::vector<std::uint8_t> HuffmanLengths(const std::vector<std::uint32_t>& counts, int maxLength = 15);

// Length sets under which every symbol has a code. They are incomplete codes, which the
// format accepts: main 9 bits, distance 6, repeat-length 5; audio 9.
std::vector<std::uint8_t> FlatLzLengths();
std::vector<std::uint8_t> FlatAudioLengths(int channels);

class StreamWriter {
public:
  StreamWriter();

  void PutBits(std::uint32_t value, int count);
  void AlignToByte();
  std::size_t BitCount() const { return Bits; }
  // The stream so far, its last byte filled up with zero bits.
  std::vector<std::uint8_t> Bytes() const;

  // Code tables: a fresh (delta false) or delta-coded set. LZ: 374 lengths (main,
  // distance, repeat-length); audio: channels x 257. A table change symbol must come
  // first unless these are the first tables of a non-solid file.
  void PutLzTables(const std::vector<std::uint8_t>& lengths, bool delta = false);
  void PutAudioTables(int channels, const std::vector<std::uint8_t>& lengths, bool delta = false);
  // The lengths the decoder will take as the base of the next delta-coded tables.
  const std::array<std::uint8_t, stream::PREVIOUS_LENGTHS>& PreviousLengths() const { return Previous; }

  // Raw symbols of the tables in force.
  void PutMainSymbol(int symbol);
  void PutDistanceSlot(int slot);
  void PutRepeatSlot(int slot);
  void PutAudioSymbol(int channel, int symbol);

  // Commands, coded the way the compressor codes them (length bonuses for far distances
  // taken off the length code).
  void PutLiteral(std::uint8_t byte) { PutMainSymbol(byte); }
  void PutLongMatch(std::uint32_t length, std::uint32_t distance);
  void PutShortMatch(std::uint32_t distance);  // length 2, distance 1..256
  // age 0 is the newest distance of the history; distance is the one it holds.
  void PutHistoryMatch(int age, std::uint32_t length, std::uint32_t distance);
  void PutRepeatLast() { PutMainSymbol(stream::SYM_REPEAT_LAST); }
  void PutTableChange() { PutMainSymbol(stream::SYM_NEW_TABLES); }
  void PutAudioTableChange(int channel) { PutAudioSymbol(channel, stream::SYM_AUDIO_NEW_TABLES); }

private:
  struct Code {
    std::vector<std::uint8_t> Lengths;
    std::vector<std::uint32_t> Codes;
  };
  void PutTables(bool audio, int channels, const std::vector<std::uint8_t>& lengths, bool delta);
  void PutCode(const Code& code, int symbol);
  static Code MakeCode(std::vector<std::uint8_t> lengths);

  std::vector<std::uint8_t> Data;
  std::size_t Bits = 0;
  std::array<std::uint8_t, stream::PREVIOUS_LENGTHS> Previous{};
  Code Main, Distance, RepeatLength;
  std::array<Code, stream::MAX_AUDIO_CHANNELS> Audio;
};

}  // namespace qob::test
