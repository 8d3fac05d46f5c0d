// Runs of files through one decoder: solid continuation, table changes at a file's end,
// suspension in pull mode, and the state handed to a compressor.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/unpack/unpack.h"
#include "tests/codec/unpack/memory_io.h"
#include "tests/codec/unpack/random_stream.h"
#include "tests/codec/unpack/reference_audio.h"
#include "tests/codec/unpack/stream_script.h"
#include "tests/support/stream_writer.h"

namespace qob {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

// The stream's bytes from offset on; files of a solid stream start on byte boundaries.
Bytes BytesFrom(const StreamWriter& writer, std::size_t offset) {
  // Copies the whole stream and keeps what follows offset, which must be taken right after
  // AlignToByte so that the file starts on a byte.
  const Bytes all = writer.Bytes();
  return Bytes(all.begin() + static_cast<std::ptrdiff_t>(offset), all.end());
}

// Half-open: from is kept, to is not.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(UnpackSolidTest, SecondFileContinuesTheWindowAndHistoryWithoutTables) {
  StreamScript script;
  script.Writer.PutLzTables(FlatLzLengths());
  for (int i = 0; i < 1000; ++i) script.Literal(static_cast<std::uint8_t>(i * 31 % 253));
  // This match ends the first file and leaves 500 as the last distance, which the second file's
  // history match reuses.
  script.LongMatch(20, 500);
  const std::size_t firstSize = script.Expected.size();
  // Puts the end of the first file on a byte boundary, so the packed bytes can be split at
  // secondOffset.
  script.Writer.AlignToByte();
  const std::size_t secondOffset = script.Writer.Bytes().size();
  script.HistoryMatch(0, 30);  // the first file's last distance
  // Before this match, 1050 bytes exist (1020 from the first file plus 30), so distance 1010
  // starts at byte 40.
  script.LongMatch(40, 1010);  // back into the first file
  script.Literal('#');
  script.Writer.AlignToByte();

  MemoryIO io(script.Writer.Bytes());
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(static_cast<std::int64_t>(firstSize));
  unpack.Decode(true, false);
  EXPECT_EQ(io.Output, Slice(script.Expected, 0, firstSize));

  // NextFile swaps in only the second file's bytes and restarts reading at zero. Clearing Output
  // leaves only the new bytes for the check.
  io.NextFile(BytesFrom(script.Writer, secondOffset));
  io.Output.clear();
  unpack.SetUnpackedSize(static_cast<std::int64_t>(script.Expected.size() - firstSize));
  // The second file carries no tables, so it decodes right only if the window, the distance
  // history and the tables carry over. This call passes true as the second argument, where the
  // first call passed false.
  unpack.Decode(true, true);
  EXPECT_EQ(io.Output, Slice(script.Expected, firstSize, script.Expected.size()));
  EXPECT_FALSE(unpack.IsDamaged());
}

TEST(UnpackSolidTest, TableChangeAtTheEndOfAFileIsInForceForTheNextFile) {
  // The new tables code 'x' and 'y' only. Second case: the first file's data ends in the
  // last 30 bytes of the first read, where the buffer is topped up with nothing.
  std::vector<std::uint8_t> smallTables(stream::LZ_TABLE_SIZE, 0);
  // Three 1-bit codes: x, y and the table change.
  smallTables['x'] = smallTables['y'] = 1;
  smallTables[stream::SYM_NEW_TABLES] = 1;  // over-subscribed, which the format allows
  for (std::size_t literalsUpTo : {std::size_t{10}, std::size_t{8163}}) {
    StreamWriter writer;
    writer.PutLzTables(FlatLzLengths());
    std::int64_t firstSize = 0;
    // Literals go in until the stream holds literalsUpTo bytes, and firstSize counts them. With
    // 8163 the first file's data ends past byte 8162.
    while (writer.BitCount() < literalsUpTo * 8) {
      writer.PutLiteral('a');
      ++firstSize;
    }
    writer.PutTableChange();
    writer.PutLzTables(smallTables);
    writer.AlignToByte();
    const std::size_t secondOffset = writer.Bytes().size();
    // The table change and new tables must still end inside the first 8192 bytes for the second
    // case to hit its spot.
    ASSERT_LT(secondOffset, 8192u);
    writer.PutLiteral('y');
    writer.PutLiteral('x');

    // The first call sees only the bytes up to secondOffset, so the table change at its end must
    // be taken in before the second file is offered.
    MemoryIO io(Slice(writer.Bytes(), 0, secondOffset));
    Unpack unpack(&io);
    unpack.AttachWindow(nullptr);
    unpack.SetUnpackedSize(firstSize);
    unpack.Decode(true, false);
    EXPECT_EQ(io.Output, Bytes(static_cast<std::size_t>(firstSize), 'a'));
    io.NextFile(BytesFrom(writer, secondOffset));
    io.Output.clear();
    unpack.SetUnpackedSize(2);
    unpack.Decode(true, true);
    // These two come out right only if the tables read at the first file's end are in force.
    EXPECT_EQ(io.Output, (Bytes{'y', 'x'})) << "first file of " << secondOffset << " packed bytes";
  }
}

TEST(UnpackSolidTest, SuspendedDecodingResumesToTheSameBytesWithoutRereading) {
  const StreamScript script = RandomStream(9, 1300000);
  const auto size = static_cast<std::int64_t>(script.Expected.size());

  MemoryIO plain(script.Writer.Bytes());
  Unpack straight(&plain);
  straight.AttachWindow(nullptr);
  straight.SetUnpackedSize(size);
  straight.Decode(true, false);

  MemoryIO pulled(script.Writer.Bytes());
  Unpack unpack(&pulled);
  // Each flushed piece suspends the decoder, so each Decode call returns after a write and the
  // next call resumes from there.
  pulled.SuspendTarget = &unpack;
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(size);
  int calls = 0;
  while (!unpack.IsFinished()) {
    const std::size_t pieces = pulled.Pieces.size();
    unpack.Decode(true, false);
    ++calls;
    // A call that neither finishes nor flushes would spin this loop forever.
    ASSERT_TRUE(unpack.IsFinished() || pulled.Pieces.size() > pieces) << "a resumed call must make progress";
  }
  const std::size_t pieces = pulled.Pieces.size();
  unpack.Decode(true, false);  // resuming a finished file adds nothing
  EXPECT_EQ(pulled.Pieces.size(), pieces);
  // Clears the suspension that the last write set.
  unpack.SetSuspended(false);

  EXPECT_GT(calls, 1);
  EXPECT_TRUE(pulled.Output == script.Expected);
  EXPECT_TRUE(plain.Output == script.Expected);
  // Equal request lists mean the pulled decoder asked for the same read sizes in the same order,
  // with nothing read again after a resume.
  EXPECT_EQ(pulled.Requests, plain.Requests) << "resuming neither restarts nor reads";
}

TEST(UnpackSolidTest, ExportStateHandsOverTheTablesInForce) {
  std::mt19937 random(3);
  const std::vector<std::uint8_t> lengths = RandomLzLengths(random);
  StreamWriter writer;
  writer.PutLzTables(FlatLzLengths());
  writer.PutLiteral('a');
  writer.PutTableChange();
  // Delta-coded against the flat tables. The handover's PreviousLengths must match the writer's
  // record of the lengths now in force.
  writer.PutLzTables(lengths, true);
  writer.PutLiteral('b');
  MemoryIO io(writer.Bytes());
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(2);
  unpack.Decode(true, false);

  StreamHandover handover;
  unpack.ExportState(handover);
  EXPECT_EQ(handover.PreviousLengths, writer.PreviousLengths());
  // The table change is coded in the main part of the lengths, the first MAIN_SYMBOLS entries.
  const std::vector<std::uint8_t> main(lengths.begin(), lengths.begin() + stream::MAIN_SYMBOLS);
  EXPECT_EQ(handover.TableChangeLength, lengths[stream::SYM_NEW_TABLES]);
  EXPECT_EQ(handover.TableChangeCode, CanonicalCodes(main)[stream::SYM_NEW_TABLES]);
  EXPECT_FALSE(handover.AudioBlock);
  // Two bytes, 'a' and 'b', were written.
  EXPECT_EQ(handover.SavedPosition, 2u);
  EXPECT_TRUE(handover.HasData);
  EXPECT_FALSE(handover.Wrapped);
}

TEST(UnpackSolidTest, ExportStateInAnAudioBlockHandsOverTheCurrentChannel) {
  std::mt19937 random(4);
  std::vector<std::uint8_t> lengths;
  for (int c = 0; c < 2; ++c) {
    const std::vector<std::uint8_t> part = RandomSkewedLengths(random, stream::AUDIO_SYMBOLS);
    lengths.insert(lengths.end(), part.begin(), part.end());
  }
  StreamWriter writer;
  writer.PutAudioTables(2, lengths);
  ReferenceAudio reference;
  // Symbols 0 to 66 alternate between the channels, and the last, 66, goes to channel 0. Channel 0
  // gets 34 bytes and channel 1 gets 33, so each passes the 32-byte weight update once. Its errors
  // then hold only the sums since that update: two bytes for channel 0, one for channel 1.
  const int count = 67;  // ends after channel 0, so channel 1 is current
  for (int i = 0; i < count; ++i) {
    const int delta = static_cast<int>(random() % 7);
    writer.PutAudioSymbol(i % 2, delta);
    reference.Next(i % 2, delta);
  }
  MemoryIO io(writer.Bytes());
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(count);
  unpack.Decode(true, false);

  StreamHandover handover;
  unpack.ExportState(handover);
  EXPECT_TRUE(handover.AudioBlock);
  EXPECT_EQ(handover.ChannelCount, 2);
  EXPECT_EQ(handover.CurrentChannel, 1);
  EXPECT_EQ(handover.ChannelDelta, reference.ChannelDelta);
  // The current channel's table supplies the table-change code, so channel 1's half of the lengths
  // is the one checked.
  const std::vector<std::uint8_t> channelOne(lengths.begin() + stream::AUDIO_SYMBOLS, lengths.end());
  EXPECT_EQ(handover.TableChangeLength, channelOne[stream::SYM_AUDIO_NEW_TABLES]);
  EXPECT_EQ(handover.TableChangeCode, CanonicalCodes(channelOne)[stream::SYM_AUDIO_NEW_TABLES]);
  // Every predictor field of both channels is compared with the reference: weights, deltas, error
  // sums, byte count and last byte.
  for (int c = 0; c < 2; ++c) {
    const AudioChannel& actual = handover.Channels[c];
    const ReferenceChannel& expected = reference.Channels[c];
    EXPECT_EQ((std::vector<std::int64_t>{actual.K1, actual.K2, actual.K3, actual.K4, actual.K5}),
              std::vector<std::int64_t>(expected.K, expected.K + 5));
    EXPECT_EQ((std::vector<std::int64_t>{actual.D1, actual.D2, actual.D3, actual.D4, actual.LastDelta}),
              (std::vector<std::int64_t>{expected.D[0], expected.D[1], expected.D[2], expected.D[3],
                                         expected.LastDelta}));
    EXPECT_EQ(std::vector<std::int64_t>(actual.Errors.begin(), actual.Errors.end()),
              std::vector<std::int64_t>(expected.E, expected.E + 11));
    EXPECT_EQ(actual.ByteCount, expected.Count);
    EXPECT_EQ(actual.LastByte, expected.LastByte);
  }
}

}  // namespace
}  // namespace qob
