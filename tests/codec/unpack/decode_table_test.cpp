/*
 * Checks the lookup-table Huffman decoder that BuildDecodeTable fills and DecodeSymbol reads. One
 * fixed length set is decoded code by code. Then random length sets of six shapes are decoded for
 * all 65536 16-bit peeks and compared with the plain comparison-tree reference, with both table
 * objects reused from build to build.
 */
#include "codec/unpack/decode_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/codec/unpack/reference_decode_table.h"
#include "tests/support/stream_writer.h"

namespace qob {
namespace {

using test::ReferenceBuild;
using test::ReferenceDecode;
using test::ReferenceTable;

// DecodeSymbol gets a 64-bit word whose top 16 bits are the peek. The mask keeps below in the low
// 48 bits, where it fills the bits after the peek with noise, so a decoder whose answer depended
// on those bits would be caught.
DecodedSymbol DecodePeek(const DecodeTable& table, std::uint32_t peek, std::uint64_t below = 0) {
  return DecodeSymbol(table, static_cast<std::uint64_t>(peek) << 48 | (below & 0xFFFFFFFFFFFF));
}

TEST(DecodeTableTest, DecodesTheCanonicalCodeOfALengthSet) {
  // Lengths 3,3,3,3,3,2,4,4 give F=00 A=010 B=011 C=100 D=101 E=110 G=1110 H=1111.
  const std::vector<std::uint8_t> lengths = {3, 3, 3, 3, 3, 2, 4, 4};
  DecodeTable table;
  BuildDecodeTable(lengths.data(), static_cast<int>(lengths.size()), table);
  struct Case {
    std::uint32_t Prefix;
    std::uint32_t Bits;
    std::uint32_t Symbol;
  };
  for (const Case& c : {Case{0b00, 2, 5}, Case{0b010, 3, 0}, Case{0b011, 3, 1}, Case{0b100, 3, 2},
                        Case{0b101, 3, 3}, Case{0b110, 3, 4}, Case{0b1110, 4, 6}, Case{0b1111, 4, 7}}) {
    // The code sits at the top of 16 bits and the rest is filled with ones, so bits after the code
    // must not change the result; F, for example, becomes 00 followed by fourteen ones, 0x3FFF.
    const DecodedSymbol decoded = DecodePeek(table, c.Prefix << (16 - c.Bits) | (0xFFFF >> c.Bits));
    EXPECT_EQ(decoded.Symbol, c.Symbol) << "code of " << c.Bits << " bits";
    EXPECT_EQ(decoded.Length, c.Bits);
  }
}

// Random length sets of every shape the stream can carry.
std::vector<std::uint8_t> RandomLengths(std::mt19937& random, int size, int shape) {
  std::vector<std::uint32_t> counts(size);
  // A quarter of the symbols get count 0; each other symbol gets a count below a random power of
  // two up to 2^15, so counts differ by orders of magnitude.
  for (auto& count : counts) count = random() % 4 == 0 ? 0 : 1 + random() % (1u << (random() % 16));
  std::vector<std::uint8_t> lengths = test::HuffmanLengths(counts, 15);  // complete
  switch (shape) {
    case 0:
      break;
    case 1:  // incomplete: codes taken away
      for (auto& length : lengths)
        if (random() % 3 == 0) length = 0;
      break;
    case 2:  // over-subscribed: codes shortened
      // Shortening a code of a complete set raises its share of the code space, so the set claims
      // more than the whole.
      for (auto& length : lengths)
        if (length > 1 && random() % 3 == 0) length = static_cast<std::uint8_t>(1 + random() % (length - 1));
      break;
    case 3:  // anything at all
      for (auto& length : lengths) length = static_cast<std::uint8_t>(random() % 2 ? 0 : random() % 16);
      break;
    case 4:  // nearly empty: one or two codes, maybe very long
      std::fill(lengths.begin(), lengths.end(), 0);
      for (int i = 0; i < 1 + static_cast<int>(random() % 2); ++i)
        lengths[random() % size] = static_cast<std::uint8_t>(1 + random() % 15);
      break;
    // With 298 symbols, one length of 8 asks for 298 codes where 256 fit, while a length of 15
    // leaves most of the code space unused.
    default:  // all of one length
      std::fill(lengths.begin(), lengths.end(), static_cast<std::uint8_t>(1 + random() % 15));
      break;
  }
  return lengths;
}

TEST(DecodeTableTest, AgreesWithTheComparisonTreeOnEveryPeekForAnyLengthSet) {
  std::mt19937 random(2024);
  std::mt19937_64 noise(5);
  // 19 is the code-length alphabet, and 298 is the size of the reference's symbol list.
  for (int size : {19, 28, 48, 257, 298}) {
    // One table object of each kind across all builds, so that list entries left by an
    // earlier build (reachable through incomplete sets) are compared too.
    DecodeTable fast;
    ReferenceTable reference;
    for (int round = 0; round < 36; ++round) {
      // Each of the six shapes is built six times per alphabet size.
      const int shape = round % 6;
      const std::vector<std::uint8_t> lengths = RandomLengths(random, size, shape);
      BuildDecodeTable(lengths.data(), size, fast);
      ReferenceBuild(lengths, reference);
      // Every 16-bit value is tried, each with fresh noise below it.
      for (std::uint32_t peek = 0; peek <= 0xFFFF; ++peek) {
        const test::ReferenceResult expected = ReferenceDecode(reference, peek);
        const DecodedSymbol actual = DecodePeek(fast, peek, noise());
        if (actual.Symbol != expected.Symbol || actual.Length != expected.Length) {
          std::string set;
          for (std::uint8_t length : lengths) set += std::to_string(length) + " ";
          FAIL() << "alphabet " << size << ", shape " << shape << ", peek " << peek << ": got symbol "
                 << actual.Symbol << "/" << actual.Length << " bits, expected " << expected.Symbol << "/"
                 << expected.Length << "; lengths " << set;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qob
