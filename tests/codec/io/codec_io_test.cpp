/*
 * Exercises CodecIO, which reads packed bytes from archive files, writes packed bytes to volumes
 * and sends unpacked bytes to a file, to memory or nowhere, using a fake owner whose volumes are
 * files in a test folder. Each test configures a CodecIO through SetFiles, SetPackedSize, SetEntry
 * or SetEncryption before any transfer, then checks the bytes, counters and checksums that result.
 * Volume tests rely on CodecIO calling the owner when a part's packed size or a volume's room is
 * used up. Pull-mode tests attach a decoder that ReadSource calls for more output. Every CodecIO
 * and File shares the fixture's Operation, so a break set on it stops them all.
 */
#include "codec/io/codec_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "codec/checksum/checksum16.h"
#include "codec/checksum/crc32.h"
#include "codec/cipher/cipher_state.h"
#include "codec/unpack/unpack.h"
#include "core/file/file.h"
#include "core/operation/operation.h"
#include "tests/support/recording_ui.h"
#include "tests/support/stream_writer.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
std::string ToText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Makes deterministic bytes without a short period: byte i is the low 8 bits of i*7 + i/251. For
// example, i=3 gives 21, and i=251 gives 1757+1=1758, whose low byte is 222.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// An owner whose volumes are plain files of the test folder.
class FakeOwner : public CodecOwner {
 public:
  // Keeps references only, so the Operation and the TempDir must outlive the owner.
  FakeOwner(Operation& op, const test::TempDir& dir) : Op(op), Dir(dir) {}

  // Reading: the parts that follow the current one, as (file name, packed size).
  std::vector<std::pair<std::string, std::int64_t>> NextParts;
  File* Reading = nullptr;

  // Returning false when no parts are left makes ReadPacked fail with -1, as the missing-volume
  // test checks. Otherwise it reopens Reading on the next file, sets that part's packed size,
  // leaves VolumeReading set only while more parts follow, and restarts the packed CRC for the new
  // part.
  bool ContinueInNextVolume(CodecIO& io) override {
    if (NextParts.empty()) return false;
    auto [name, size] = NextParts.front();
    NextParts.erase(NextParts.begin());
    // In these tests Reading is the same File object the CodecIO reads from, so reopening it in
    // place redirects the next read to the new part.
    Reading->Close();
    if (!Reading->Open(name)) return false;
    io.SetPackedSize(size);
    io.VolumeReading = !NextParts.empty();
    io.PackedChecksum = CRC32_START;
    return true;
  }

  // Writing: each new volume is a file "vol<N>" with NextRoom bytes of room. The parts'
  // packed sizes and checksums are recorded as a volume switch takes them over.
  std::vector<std::unique_ptr<File>> Volumes;
  std::vector<std::int64_t> PartSizes;
  std::vector<std::uint32_t> PartChecksums;
  // Bytes still free in the current volume; CodecIO reduces it through UseVolumeRoom as it writes.
  std::int64_t Room = 0;
  // Room given to every volume after the first: 1 << 20 = 1048576 bytes.
  std::int64_t NextRoom = 1 << 20;

  // Names volumes vol1, vol2 and so on from the count so far. StartNextVolume also calls it for
  // every later volume, but the first volume's Room is left for the test to set.
  File& StartFirstVolume() {
    Volumes.push_back(std::make_unique<File>(Op));
    EXPECT_TRUE(Volumes.back()->Create(Dir / ("vol" + std::to_string(Volumes.size()))));
    return *Volumes.back();
  }
  // Records the finished part's size and final CRC, resets both counters for the new part, then
  // points CodecIO's output at a fresh volume with NextRoom bytes of room.
  void StartNextVolume(CodecIO& io) override {
    PartSizes.push_back(io.PackedWritten);
    // The running CRC starts from CRC32_START without the final inversion, so the recorded value
    // is its complement; this matches Crc32 of the part's bytes in the volume test.
    PartChecksums.push_back(~io.PackedChecksum);
    io.PackedWritten = 0;
    io.PackedChecksum = CRC32_START;
    Volumes.back()->Close();
    io.SetFiles(nullptr, &StartFirstVolume());
    Room = NextRoom;
  }
  std::int64_t VolumeRoom() const override { return Room; }
  void UseVolumeRoom(std::int64_t bytes) override { Room -= bytes; }

  bool Solid = false;
  // In pull mode this reaches the decoder as its solid flag, as
  // PullModeReturnsTheDecodersChunksInOrder checks.
  bool RepackSolid() const override { return Solid; }

  PendingFileHeader Pending;
  bool HasPending = false;
  // Null unless a test sets HasPending; when a header is returned, ReadSource updates its size and
  // CRC as source bytes are read.
  PendingFileHeader* CurrentPendingHeader() override { return HasPending ? &Pending : nullptr; }

 private:
  Operation& Op;
  const test::TempDir& Dir;
};

// The members are declared in dependency order: Op reports to Ui, and Owner holds references to Op
// and Dir, so those must be constructed first.
class CodecIOTest : public ::testing::Test {
 protected:
  test::RecordingUi Ui;
  Operation Op{Ui};
  test::TempDir Dir;
  FakeOwner Owner{Op, Dir};

  std::unique_ptr<File> OpenFile(const std::string& path) {
    auto file = std::make_unique<File>(Op);
    EXPECT_TRUE(file->Open(path)) << path;
    return file;
  }
  std::unique_ptr<File> CreateFile(const std::string& name) {
    auto file = std::make_unique<File>(Op);
    EXPECT_TRUE(file->Create(Dir / name)) << name;
    return file;
  }
  // Reads in step-sized calls until ReadPacked returns 0 or less. A negative result fails
  // EXPECT_GE and still ends the loop with what was gathered.
  Bytes ReadAllPacked(CodecIO& io, int step) {
    Bytes out;
    Bytes buffer(static_cast<std::size_t>(step));
    for (;;) {
      int n = io.ReadPacked(buffer.data(), step);
      EXPECT_GE(n, 0);
      if (n <= 0) return out;
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
  }
};

// Each part holds 6 of the entry's packed bytes. The reader must stop after "hello " despite
// "NEXTBLOCK", switch to arc.q00 and take "world!" before its trailing bytes, so one 64-byte
// request yields 6 + 6 = 12.
TEST_F(CodecIOTest, ReadPackedStopsAtThePackedSizeAndContinuesInTheNextVolume) {
  // The first part is followed by the next block's bytes, which are not the entry's.
  std::string first = Dir.Write("arc.qob", "hello NEXTBLOCK");
  std::string second = Dir.Write("arc.q00", "world!trailing");
  auto archive = OpenFile(first);
  Owner.Reading = archive.get();
  Owner.NextParts = {{second, 6}};

  CodecIO io(Op, &Owner);
  io.SetFiles(archive.get(), nullptr);
  io.SetPackedSize(6);
  io.VolumeReading = true;
  io.SetEntry({.ContinuesInNextVolume = true});

  Bytes buffer(64);
  ASSERT_EQ(io.ReadPacked(buffer.data(), 64), 12);
  EXPECT_EQ(ToText(Bytes(buffer.begin(), buffer.begin() + 12)), "hello world!");
  EXPECT_EQ(io.PackedRead, 12);
  // After the last part the owner cleared VolumeReading, so the end of the packed size reads as 0
  // instead of a request for another volume.
  EXPECT_EQ(io.ReadPacked(buffer.data(), 64), 0);
}

// Two entries in flight in one operation, each read through a data path of its own:
// only the part that continues in the next volume is checksummed.
TEST_F(CodecIOTest, ReadPackedChecksumsOnlyPartsThatContinue) {
  std::string path = Dir.Write("arc.qob", "part");
  auto splitArchive = OpenFile(path);
  // Two File objects on the same file keep the two readers' positions apart.
  auto wholeArchive = OpenFile(path);
  CodecIO split(Op);
  CodecIO whole(Op);
  split.SetFiles(splitArchive.get(), nullptr);
  whole.SetFiles(wholeArchive.get(), nullptr);
  split.SetPackedSize(4);
  whole.SetPackedSize(4);
  split.SetEntry({.ContinuesInNextVolume = true});
  whole.SetEntry({.ContinuesInNextVolume = false});

  Bytes buffer(16);
  // Interleaving the readers shows each CodecIO keeps its own CRC state: split's two 2-byte reads
  // must add up to the CRC of all of "part".
  ASSERT_EQ(split.ReadPacked(buffer.data(), 2), 2);
  ASSERT_EQ(whole.ReadPacked(buffer.data(), 16), 4);
  ASSERT_EQ(split.ReadPacked(buffer.data(), 16), 2);
  EXPECT_EQ(split.PackedChecksum, Crc32Update(CRC32_START, "part", 4));
  // An entry that does not continue leaves its CRC at the start value.
  EXPECT_EQ(whole.PackedChecksum, CRC32_START);
}

TEST_F(CodecIOTest, ReadPackedFailsWhenTheNextVolumeIsMissingOrTheArchiveIsClosed) {
  auto archive = OpenFile(Dir.Write("arc.qob", "abc"));
  Owner.Reading = archive.get();
  CodecIO io(Op, &Owner);
  io.SetFiles(archive.get(), nullptr);
  io.SetPackedSize(3);
  io.VolumeReading = true;
  Bytes buffer(16);
  // The 3 bytes are read, but no next part is queued, so ContinueInNextVolume returns false and
  // the whole call fails with -1 instead of returning 3.
  EXPECT_EQ(io.ReadPacked(buffer.data(), 16), -1);

  // A CodecIO with no archive file fails the same way.
  CodecIO unopened(Op);
  unopened.SetPackedSize(3);
  EXPECT_EQ(unopened.ReadPacked(buffer.data(), 16), -1);
}

// Method 20 pads a 20-byte write up to two 16-byte blocks, so 32 bytes are stored. Reading them
// back yields the data followed by 12 zero bytes.
TEST_F(CodecIOTest, BlockCipherWritesWholeBlocksThatReadBackAsTheData) {
  const std::string password = "secret";
  const Bytes data = Pattern(20);
  const Bytes original = data;
  auto out = CreateFile("packed");
  {
    CodecIO writer(Op);
    writer.SetFiles(nullptr, out.get());
    writer.SetEncryption(20, password);
    writer.WritePacked(data.data(), data.size());
    EXPECT_EQ(writer.PackedWritten, 32);
  }
  out->Close();
  EXPECT_EQ(data, original) << "the caller's buffer must not be changed";
  const std::string stored = test::TempDir::Read(Dir / "packed");
  ASSERT_EQ(stored.size(), 32u);
  // The first 20 stored bytes differ from the plain data, which shows the cipher was applied.
  EXPECT_NE(stored.substr(0, 20), ToText(data));

  // Version 26 entries carry the same cipher as version 20.
  for (int version : {20, 26}) {
    auto in = OpenFile(Dir / "packed");
    CodecIO reader(Op);
    reader.SetFiles(in.get(), nullptr);
    reader.SetEncryption(version, password);
    reader.SetPackedSize(32);
    Bytes expected = data;
    // The padding decrypts to zeros, so the expected read is the data with 12 zeros appended.
    expected.resize(32, 0);
    EXPECT_EQ(ReadAllPacked(reader, 4096), expected) << "version " << version;
  }
}

TEST_F(CodecIOTest, BlockCipherOutputIsTheSameInOneWriteOrInPieces) {
  // The compressor writes in pieces; the chained key state must not depend on them.
  const Bytes data = Pattern(20000);
  auto one = CreateFile("one");
  auto pieces = CreateFile("pieces");
  CodecIO whole(Op), split(Op);
  whole.SetFiles(nullptr, one.get());
  split.SetFiles(nullptr, pieces.get());
  whole.SetEncryption(20, "pw");
  split.SetEncryption(20, "pw");
  whole.WritePacked(data.data(), data.size());
  // 8176 is 511 whole 16-byte blocks, so 20000 bytes go out as 8176 + 8176 + 3648, and only the
  // last write ends the data.
  for (std::size_t at = 0; at < data.size(); at += 8176)
    split.WritePacked(data.data() + at, std::min<std::size_t>(8176, data.size() - at));
  one->Close();
  pieces->Close();
  // Identical files show that the key state carried across the writes matches one continuous
  // write.
  EXPECT_EQ(test::TempDir::Read(Dir / "one"), test::TempDir::Read(Dir / "pieces"));
}

// Methods 13 and 15 add no padding, so the packed size equals the plain size. For method 15 the
// input is made by running DecryptStream over the plain bytes, so getting plain back relies on
// that routine undoing itself.
TEST_F(CodecIOTest, StreamCiphersDecryptExactlyWhatWasRead) {
  const Bytes plain = ToBytes("an old archive's packed bytes");
  for (int method : {13, 15}) {
    CipherState cipher;
    cipher.SetKey("pw");
    Bytes enciphered = plain;
    if (method == 13)
      cipher.EncryptStream13(enciphered.data(), enciphered.size());
    else
      cipher.DecryptStream(enciphered.data(), enciphered.size(), 15);
    auto in = OpenFile(Dir.Write("old" + std::to_string(method), ToText(enciphered)));

    CodecIO io(Op);
    io.SetFiles(in.get(), nullptr);
    io.SetEncryption(method, "pw");
    io.SetPackedSize(static_cast<std::int64_t>(plain.size()));
    // Odd-sized reads: the stream runs on from read to read.
    EXPECT_EQ(ReadAllPacked(io, 5), plain) << "method " << method;
  }
}

// An empty password leaves encryption off (method 0). 127 bytes is accepted, while 128 stops the
// operation with EXIT_USER_ERROR and a reported message.
TEST_F(CodecIOTest, PasswordsAreCheckedBeforeKeying) {
  CodecIO io(Op);
  io.SetEncryption(20, "");
  EXPECT_EQ(io.CipherMethod(), 0);
  io.SetEncryption(20, std::string(127, 'p'));
  EXPECT_EQ(io.CipherMethod(), 20);
  try {
    io.SetEncryption(20, std::string(128, 'p'));
    FAIL() << "a 128-byte password was accepted";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_USER_ERROR);
  }
  EXPECT_TRUE(Ui.Reported("Password is too long"));
}

// With 10 bytes of room, a 30-byte write puts bytes 0 to 9 in vol1, switches volumes, and puts the
// other 20 in vol2, whose room then drops from NextRoom by 20.
TEST_F(CodecIOTest, VolumeWritingFillsTheRoomAndGoesOnInTheNextVolume) {
  File& first = Owner.StartFirstVolume();
  Owner.Room = 10;
  CodecIO io(Op, &Owner);
  io.SetFiles(nullptr, &first);
  io.VolumeWriting = true;
  const Bytes data = Pattern(30);
  io.WritePacked(data.data(), data.size());
  Owner.Volumes.back()->Close();

  ASSERT_EQ(Owner.Volumes.size(), 2u);
  EXPECT_EQ(test::TempDir::Read(Dir / "vol1"), ToText(Bytes(data.begin(), data.begin() + 10)));
  EXPECT_EQ(test::TempDir::Read(Dir / "vol2"), ToText(Bytes(data.begin() + 10, data.end())));
  EXPECT_EQ(Owner.PartSizes, std::vector<std::int64_t>{10});
  EXPECT_EQ(Owner.PartChecksums, std::vector<std::uint32_t>{Crc32(data.data(), 10)});
  EXPECT_EQ(Owner.Room, Owner.NextRoom - 20);
  // The CRC after the switch covers only the second part's 20 bytes, because StartNextVolume
  // restarted it.
  EXPECT_EQ(io.PackedChecksum, Crc32Update(CRC32_START, data.data() + 10, 20));
}

TEST_F(CodecIOTest, EncryptedVolumePartsSplitAnywhereAndReadBackAcrossTheSplit) {
  // The room runs out inside a cipher block: the reader must join the parts before it
  // decrypts, or the block at the split comes out wrong.
  File& first = Owner.StartFirstVolume();
  // 21 is not a multiple of 16, so the split falls 5 bytes into the second cipher block.
  Owner.Room = 21;
  CodecIO writer(Op, &Owner);
  writer.SetFiles(nullptr, &first);
  writer.VolumeWriting = true;
  writer.SetEncryption(20, "pw");
  const Bytes data = Pattern(64);
  writer.WritePacked(data.data(), data.size());
  Owner.Volumes.back()->Close();
  ASSERT_EQ(Owner.Volumes.size(), 2u);

  auto archive = OpenFile(Dir / "vol1");
  FakeOwner reading(Op, Dir);
  reading.Reading = archive.get();
  // 64 bytes are four whole blocks and need no padding, so the second part holds 64 - 21 = 43
  // bytes.
  reading.NextParts = {{Dir / "vol2", 43}};
  CodecIO reader(Op, &reading);
  reader.SetFiles(archive.get(), nullptr);
  reader.SetEncryption(20, "pw");
  reader.SetPackedSize(21);
  reader.VolumeReading = true;
  EXPECT_EQ(ReadAllPacked(reader, 8192), data);
}

// Writes the same 8 bytes twice in three modes: to the file normally, nowhere in test mode, and to
// a 12-byte buffer in memory mode. In every mode the count and CRC must cover all 16 bytes.
TEST_F(CodecIOTest, DecodedBytesGoToTheFileToMemoryOrNowhere) {
  const Bytes block = ToBytes("decoded!");
  struct Case {
    const char* name;
    bool testMode;
    bool memory;
  };
  for (const Case& c :
       {Case{"file", false, false}, Case{"test mode", true, false}, Case{"memory", false, true}}) {
    SCOPED_TRACE(c.name);
    auto out = CreateFile(c.name);
    Bytes memory(12, '.');
    CodecIO io(Op);
    io.SetFiles(nullptr, out.get());
    io.SetTestMode(c.testMode);
    if (c.memory) io.SetOutputMemory(memory);
    io.ResetChecksums();
    io.WriteUnpacked(block.data(), block.size());
    io.WriteUnpacked(block.data(), block.size());
    out->Close();

    EXPECT_EQ(io.UnpackedWritten, 16);
    Bytes twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    EXPECT_EQ(io.StoredUnpackedChecksum(), Crc32(twice.data(), twice.size()));
    // Test mode and memory output both leave the destination file empty.
    EXPECT_EQ(test::TempDir::Read(Dir / c.name), c.testMode || c.memory ? "" : ToText(twice));
    if (c.memory) {
      // Only what fits is copied, and the overflow is not silent.
      EXPECT_EQ(ToText(memory), "decoded!deco");
      EXPECT_TRUE(io.OutputMemoryOverflowed());
    }
    // GetLastOutput holds only the latest 8-byte write, not the running total.
    EXPECT_EQ(io.GetLastOutput().size(), block.size());
  }
}

TEST_F(CodecIOTest, OldFormatArchivesUseTheSixteenBitChecksum) {
  const Bytes data = Pattern(1000);
  for (bool oldFormat : {true, false}) {
    CodecIO io(Op);
    io.SetTestMode(true);
    io.OldFormatSource = oldFormat;
    io.OldFormatDestination = oldFormat;
    io.ResetChecksums();
    // Splitting 1000 bytes as 600 + 400 checks that the checksum runs on across writes.
    io.WriteUnpacked(data.data(), 600);
    io.WriteUnpacked(data.data() + 600, 400);
    io.SetSourceMemory(data);
    Bytes buffer(1000);
    ASSERT_EQ(io.ReadSource(buffer.data(), 1000), 1000u);
    if (oldFormat) {
      EXPECT_EQ(io.StoredUnpackedChecksum(), Checksum16(data.data(), data.size()));
      EXPECT_EQ(io.SourceChecksum, Checksum16(data.data(), data.size()));
    } else {
      EXPECT_EQ(io.StoredUnpackedChecksum(), Crc32(data.data(), data.size()));
      EXPECT_EQ(~io.SourceChecksum, Crc32(data.data(), data.size()));
    }
  }
}

// A limit of 100 holds across ten 4096-byte requests: the total and SourceRead both stop at 100.
TEST_F(CodecIOTest, SourceLimitCapsEverythingReadSource) {
  const Bytes big = Pattern(1 << 20);
  auto in = OpenFile(Dir.Write("big", ToText(big)));
  CodecIO io(Op, &Owner);
  Owner.HasPending = true;
  io.SetFiles(in.get(), nullptr);
  io.SetSourceLimit(100);
  Bytes buffer(4096);
  std::uint32_t total = 0;
  for (int calls = 0; calls < 10; ++calls) total += io.ReadSource(buffer.data(), 4096);
  EXPECT_EQ(total, 100u);
  EXPECT_EQ(io.SourceRead, 100);
  // The queued header follows the source as it is read.
  EXPECT_EQ(Owner.Pending.UnpSize, 100);
  EXPECT_EQ(~Owner.Pending.FileCRC, Crc32(big.data(), 100));
}

// A decoder with a 16-byte window whose first flush wraps past the window's end, so it
// hands over two chunks; the second Decode resumes and produces the last chunk.
class FakeDecoder {
 public:
  // Fills the window with 'a' to 'p', so window offsets map to letters; for example, offset 12 is
  // 'm'.
  explicit FakeDecoder(CodecIO& io) : Io(io) {
    for (int i = 0; i < 16; ++i) Window[i] = static_cast<std::uint8_t>('a' + i);
  }
  void SetSuspended(bool on) { Suspended = on; }
  // The first call writes offsets 12 to 15 ("mnop") and then 0 to 5 ("abcdef"), like a flush that
  // wraps; the second writes 6 to 8 ("ghi") and finishes. Each call records the Suspended flag it
  // saw, so the test can tell a resume from a restart.
  void Decode(bool currentFormat, bool solid) {
    Calls.push_back({currentFormat, solid, Suspended});
    if (Calls.size() == 1) {
      Io.WriteUnpacked(Window + 12, 4);
      Io.WriteUnpacked(Window, 6);
    } else {
      Io.WriteUnpacked(Window + 6, 3);
      Finished = true;
    }
  }
  bool IsFinished() { return Finished; }

  struct Call {
    bool CurrentFormat, Solid, WasSuspended;
  };
  std::vector<Call> Calls;
  bool Suspended = false;

 private:
  CodecIO& Io;
  std::uint8_t Window[16];
  bool Finished = false;
};

// 3-byte requests force ReadSource to hand out the decoder's chunks across call boundaries; the
// result must be the chunks in the order they were written.
TEST_F(CodecIOTest, PullModeReturnsTheDecodersChunksInOrder) {
  CodecIO io(Op, &Owner);  // no destination: decoded bytes must not be written anywhere
  FakeDecoder decoder(io);
  io.AttachSourceDecoder(&decoder);
  io.SetEntry({.CurrentFormat = true});
  Owner.Solid = true;
  io.ResetChecksums();

  std::string pulled;
  Bytes buffer(3);
  while (std::uint32_t n = io.ReadSource(buffer.data(), 3)) pulled.append(buffer.begin(), buffer.begin() + n);

  EXPECT_EQ(pulled,
            "mnop"
            "abcdef"
            "ghi");
  ASSERT_EQ(decoder.Calls.size(), 2u);
  EXPECT_TRUE(decoder.Calls[0].CurrentFormat);
  EXPECT_TRUE(decoder.Calls[0].Solid);
  EXPECT_FALSE(decoder.Calls[0].WasSuspended);
  EXPECT_TRUE(decoder.Calls[1].WasSuspended) << "the second call must resume, not restart";
  // The source CRC covers all 13 pulled bytes, complemented here to compare with Crc32.
  EXPECT_EQ(~io.SourceChecksum, Crc32("mnopabcdefghi"));
  // io is declared before decoder and outlives it, so detaching leaves io with no pointer to a
  // destroyed decoder.
  io.AttachSourceDecoder(nullptr);
}

TEST_F(CodecIOTest, PullModeRepacksWhatTheRealDecoderProduces) {
  // Enough output for the decoder to flush before its end, so that it is suspended and
  // resumed in the middle of the file.
  test::StreamWriter writer;
  writer.PutLzTables(test::FlatLzLengths());
  std::string expected;
  for (int i = 0; i < 600; ++i) {
    writer.PutLiteral(static_cast<std::uint8_t>('a' + i % 26));
    expected += static_cast<char>('a' + i % 26);
  }
  // Past the 1 MB window, which the decoder flushes before it wraps.
  for (int i = 0; i < 12000; ++i) {
    // Each command copies 100 bytes from 600 back. Twelve thousand of them add 1,200,000 bytes to
    // the 600 literals, 1,200,600 in all.
    writer.PutLongMatch(100, 600);
    expected += expected.substr(expected.size() - 600, 100);
  }
  const Bytes packed = writer.Bytes();
  auto archive = OpenFile(Dir.Write("packed", ToText(packed)));

  CodecIO io(Op);
  io.SetFiles(archive.get(), nullptr);
  io.SetPackedSize(static_cast<std::int64_t>(packed.size()));
  io.ResetChecksums();
  Unpack decoder(&io);
  decoder.AttachWindow(nullptr);
  decoder.SetUnpackedSize(static_cast<std::int64_t>(expected.size()));
  io.AttachSourceDecoder(&decoder);
  io.SetEntry({.CurrentFormat = true});

  std::string pulled;
  Bytes buffer(65536);
  while (std::uint32_t n = io.ReadSource(buffer.data(), static_cast<std::uint32_t>(buffer.size())))
    pulled.append(buffer.begin(), buffer.begin() + n);
  io.AttachSourceDecoder(nullptr);
  decoder.SetSuspended(false);
  ASSERT_EQ(pulled.size(), expected.size());
  // Comparing with == inside EXPECT_TRUE avoids printing two strings of more than a megabyte when
  // they differ.
  EXPECT_TRUE(pulled == expected);
  EXPECT_FALSE(decoder.IsDamaged());
}

class StalledDecoder {
 public:
  void SetSuspended(bool) {}
  // Each call adds to Calls, which the test reads to count how often the decoder was called.
  void Decode(bool, bool) { ++Calls; }  // its input failed: no output, not finished
  bool IsFinished() { return false; }
  int Calls = 0;
};

TEST_F(CodecIOTest, PullModeEndsWhenTheDecoderProducesNothing) {
  CodecIO io(Op);
  StalledDecoder decoder;
  io.AttachSourceDecoder(&decoder);
  Bytes buffer(16);
  // One decode call that produces nothing and does not finish ends the pull with 0 after exactly
  // one call, instead of calling again.
  EXPECT_EQ(io.ReadSource(buffer.data(), 16), 0u);
  EXPECT_EQ(decoder.Calls, 1);
}

TEST_F(CodecIOTest, UserBreakStopsEveryTransferWith255) {
  // The break check ignores the program's first 100 ms.
  Op.CheckUserBreak();
  // Sleeping 150 ms passes that 100 ms window, so the flag set below is acted on.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));

  auto archive = OpenFile(Dir.Write("arc", "0123456789"));
  auto out = CreateFile("out");
  Bytes buffer(16, 1);
  CodecIO io(Op);
  io.SetFiles(archive.get(), out.get());
  io.SetPackedSize(10);
  // The flag is set once for all four transfers: each must throw OperationStopped with
  // EXIT_USER_BREAK instead of moving bytes.
  Op.UserBreak = true;
  std::vector<std::pair<const char*, std::function<void()>>> transfers = {
      {"ReadPacked", [&] { io.ReadPacked(buffer.data(), 4); }},
      {"WriteUnpacked", [&] { io.WriteUnpacked(buffer.data(), 4); }},
      {"ReadSource", [&] { io.ReadSource(buffer.data(), 4); }},
      {"WritePacked", [&] { io.WritePacked(buffer.data(), 4); }},
  };
  for (auto& [name, transfer] : transfers) {
    try {
      transfer();
      ADD_FAILURE() << name << " went on after the break";
    } catch (const OperationStopped& stop) {
      EXPECT_EQ(stop.ExitCode(), EXIT_USER_BREAK) << name;
    }
  }
}

}  // namespace
}  // namespace qob
