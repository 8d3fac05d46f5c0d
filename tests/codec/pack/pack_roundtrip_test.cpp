// Round trips through Pack and Unpack: whatever the compressor decides, the decoder must
// give back every byte.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>

#include "tests/codec/pack/pack_test_support.h"

namespace qob::test {
namespace {

constexpr std::uint32_t KB = 1024;

std::size_t PackedSize(const Bytes& file, const PackSettings& settings) {
  return PackFiles({file}, settings).Stream.size();
}

// Every method with every dictionary, on data longer than the small dictionaries, with
// near and far repeats that reach beyond them.
class MethodAndDictionary : public ::testing::TestWithParam<std::tuple<int, std::uint32_t>> {};

TEST_P(MethodAndDictionary, RoundTrips) {
  const auto [method, dictionary] = GetParam();
  Bytes data = WithRepeats(150 * KB, 7);
  const Bytes text = TextLike(60 * KB, 8);
  data.insert(data.end(), text.begin(), text.end());
  data.insert(data.end(), data.begin() + 1000, data.begin() + 60000);  // a repeat 210 KB back
  ExpectRoundTrip({data}, {.Method = method, .Dictionary = dictionary});
}

INSTANTIATE_TEST_SUITE_P(AllSettings, MethodAndDictionary,
                         ::testing::Combine(::testing::Range(1, 6),
                                            ::testing::Values(64 * KB, 128 * KB, 256 * KB, 512 * KB, 1024 * KB)));

// Kinds of input that stress different paths: no matches at all, endless matches of
// distance 1, many short history matches, sizes around the block and read boundaries.
struct DataCase {
  std::string Name;
  Bytes Data;
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.Name; }

class DataKinds : public ::testing::TestWithParam<std::tuple<DataCase, int>> {};

TEST_P(DataKinds, RoundTrip) {
  const auto& [data, method] = GetParam();
  ExpectRoundTrip({data.Data}, {.Method = method, .Dictionary = 256 * KB});
}

std::vector<DataCase> Kinds() {
  return {
      {"Empty", {}},
      {"OneByte", {0x41}},
      {"Random", RandomBytes(100 * KB, 1)},
      {"Text", TextLike(200 * KB, 2)},
      {"RunOfOneByte", RepeatedByte(300 * KB, 0xAA)},
      {"Repeats", WithRepeats(200 * KB, 3)},
      {"JustOverFirstRead", TextLike(64 * KB + 300, 4)},
  };
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataKinds, ::testing::Combine(::testing::ValuesIn(Kinds()), ::testing::Values(1, 3, 5)),
                         [](const auto& info) {
                           return std::get<0>(info.param).Name + "_m" + std::to_string(std::get<1>(info.param));
                         });

// Methods 1..3 and 4..5 keep different indexes: a solid group that moves between them
// must still find the earlier files' bytes, and separate streams must not see a stale
// index of the finder they used before.
TEST(PackRoundTrip, MethodsChangingBetweenFiles) {
  const Bytes base = WithRepeats(120 * KB, 11);
  const Bytes text = TextLike(40 * KB, 12);
  std::vector<Bytes> files;
  for (int i = 0; i < 5; ++i) {
    Bytes file(base.begin() + i * 20 * KB, base.begin() + i * 20 * KB + 30 * KB);
    file.insert(file.end(), text.begin() + i * 5 * KB, text.end());
    files.push_back(std::move(file));
  }
  const std::vector<int> methods = {1, 5, 2, 4, 3};
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "separate");
    ExpectRoundTrip(files, {.Methods = methods, .Dictionary = 128 * KB, .Solid = solid});
  }
  // Each file after the first repeats most of the one before: in a solid group the
  // finder in use must see it, whichever finder coded it.
  const PackedFiles solid = PackFiles(files, {.Methods = methods, .Dictionary = 128 * KB, .Solid = true});
  const PackedFiles separate = PackFiles(files, {.Methods = methods, .Dictionary = 128 * KB});
  for (std::size_t i = 1; i < files.size(); ++i) {
    EXPECT_LT(solid.FileData(i).size(), separate.FileData(i).size() * 3 / 4) << "file " << i;
  }
}

TEST(PackRoundTrip, RunOfOneByteShrinksToAFewBytes) {
  // A literal and then matches of distance 1: the longest matches, nearly free.
  EXPECT_LT(PackedSize(RepeatedByte(300 * KB, 0), {.Method = 2}), 1000u);
}

TEST(PackRoundTrip, SixtyFourKilobyteDictionaryCodesAFullFirstRead) {
  // The first read fills the whole 64 KB ring; coding must still go through every byte.
  for (const std::size_t size : {std::size_t{64 * KB}, std::size_t{64 * KB + 1}, std::size_t{130 * KB}}) {
    SCOPED_TRACE(size);
    ExpectRoundTrip({TextLike(size, 5)}, {.Method = 5, .Dictionary = 64 * KB});
  }
}

TEST(PackRoundTrip, ShortReadsFromThePullSource) {
  // A decoder feeding the compressor hands over its output in pieces of any size.
  for (const std::uint32_t limit : {1u, 100u, 3000u}) {
    SCOPED_TRACE(limit);
    ExpectRoundTrip({WithRepeats(40 * KB, 6)}, {.Method = 4, .Dictionary = 64 * KB, .ReadLimit = limit});
  }
}

TEST(PackRoundTrip, NonSolidFileCodesAsIfItWereTheFirst) {
  // One Pack serves a whole operation: nothing of an earlier file may leak into a
  // non-solid one, whether the earlier stream was small or filled the tables. Earlier
  // files that share the later one's bytes make leftover hash entries look valid.
  const Bytes later = TextLike(30 * KB, 14);
  const Bytes alone = PackFiles({later}, {.Method = 4, .Dictionary = 64 * KB}).Stream;
  const auto prefix = [&later](std::size_t size) { return Bytes(later.begin(), later.begin() + size); };
  for (const Bytes& earlier : {prefix(5 * KB), prefix(16 * KB), later, TextLike(200 * KB, 17)}) {
    SCOPED_TRACE(earlier.size());
    const PackedFiles both = PackFiles({earlier, later}, {.Method = 4, .Dictionary = 64 * KB});
    EXPECT_TRUE(both.FileData(1) == alone);
  }
}

TEST(PackRoundTrip, NewStreamWritesOutTheOldOneFirst) {
  // A caller that starts a non-solid file without flushing must not lose the last one.
  MemoryPackIO io;
  BoundaryQueue queue(io);
  Pack pack(64 * KB, io);
  pack.SetHeaderQueue(&queue);
  const std::vector<Bytes> files = {TextLike(3000, 18), TextLike(4000, 19)};
  for (const Bytes& file : files) {
    io.SetSource(file);
    pack.CompressFile(false, 2);
  }
  pack.Flush();
  const std::vector<Bytes> out = UnpackFiles({io.Packed, queue.Spans}, files, false);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0] == files[0]);
  EXPECT_TRUE(out[1] == files[1]);
}

TEST(PackRoundTrip, AStreamAFailedWriteEndedIsDroppedNotWrittenIntoTheNext) {
  // A worker's compressor goes on to the next entry after one whose output failed half
  // way through a block: that entry's commands and bits must not open the next entry.
  const Bytes stopped = WithRepeats(200 * KB, 20);
  const Bytes next = TextLike(30 * KB, 21);
  for (const int method : {3, 4}) {
    SCOPED_TRACE(method);
    MemoryPackIO io;
    Pack pack(64 * KB, io);
    io.SetSource(stopped);
    io.FailingWrite = 0;
    EXPECT_THROW(pack.CompressFile(false, method - 1), std::runtime_error);
    EXPECT_TRUE(io.WriteSizes.empty());

    io.FailingWrite = -1;
    io.SetSource(next);
    pack.Abandon();
    pack.CompressFile(false, method - 1);
    pack.Flush();
    EXPECT_TRUE(io.Packed == PackFiles({next}, {.Method = method, .Dictionary = 64 * KB}).Stream);
  }
}

TEST(PackRoundTrip, SolidGroupOfSeveralFiles) {
  // Small files share blocks; the three-byte one sits between others inside one block.
  const std::vector<Bytes> files = {TextLike(5000, 10), {'a', 'b', 'c'}, {}, TextLike(70 * KB, 11),
                                    WithRepeats(50 * KB, 12), {'x'}, TextLike(3000, 10)};
  for (const int method : {1, 3, 5}) {
    SCOPED_TRACE(method);
    ExpectRoundTrip(files, {.Method = method, .Dictionary = 128 * KB, .Solid = true});
  }
}

TEST(PackRoundTrip, SolidGroupGainsFromEarlierFiles) {
  const Bytes text = TextLike(20 * KB, 13);
  const std::vector<Bytes> files = {text, text};
  const std::size_t separate = PackFiles(files, {.Method = 3}).Stream.size();
  const std::size_t solid = PackFiles(files, {.Method = 3, .Solid = true}).Stream.size();
  EXPECT_LT(solid, separate * 3 / 4);
  ExpectRoundTrip(files, {.Method = 3, .Solid = true});
}

TEST(PackRoundTrip, SolidGroupLargerThanTheDictionary) {
  std::vector<Bytes> files;
  for (std::uint32_t i = 0; i < 6; ++i) files.push_back(WithRepeats(30 * KB + i * 777, 20 + i));
  ExpectRoundTrip(files, {.Method = 4, .Dictionary = 64 * KB, .Solid = true});
}

}  // namespace
}  // namespace qob::test
