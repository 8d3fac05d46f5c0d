// Volume sets written through CodecIO with the switch as its owner, and read back across
// their volumes: the headers of the parts, the part checksums, missing and damaged
// volumes, and the questions asked on removable disks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_switcher.h"
#include "codec/checksum/crc32.h"
#include "codec/io/codec_io.h"
#include "core/operation/operation.h"
#include "operations/volume_prompts/volume_prompts.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 700-byte volumes: 680 bytes of room less the 40-byte header of "data.bin" leave 640
// bytes of data in each, so 1500 bytes take three volumes: 640, 640 and 220.
constexpr std::int64_t VOLUME_SIZE = 700;
constexpr std::int64_t DATA_SIZE = 1500;
constexpr std::int64_t PART_SIZE = 640;
constexpr std::uint16_t ENTRY_HEADER_SIZE = FILE_HEADER_SIZE + 8;

Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::uint32_t StoredCrc(const Bytes& bytes) {
  return ~Crc32Update(CRC32_START, bytes.data(), bytes.size());
}

// The add operation's queue at its smallest: one file, whose header space is kept when
// its data starts and whose header is written when its data is complete.
class OneFileQueue : public VolumeHeaderQueue {
 public:
  QueuedFileHeader Entry;
  QueuedFileHeader* CurrentEntry() override { return &Entry; }
};

// A disk the test decides about: removable or not, with free space answers in turn.
class FakeDisk : public VolumeDisk {
 public:
  explicit FakeDisk(bool removable) : Removable(removable) {}
  bool IsRemovable(const std::string&) const override { return Removable; }
  std::int64_t FreeSpace(const std::string&) const override {
    if (FreeAnswers.empty()) return 1 << 20;
    std::int64_t free = FreeAnswers.front();
    FreeAnswers.pop_front();
    return free;
  }
  void Erase(Operation&, const std::string& path) const override { Erased.push_back(path); }

  bool Removable;
  mutable std::deque<std::int64_t> FreeAnswers;
  mutable std::vector<std::string> Erased;
};

// The message boxes the volume switch shows, answered by the test.
class VolumeUi : public test::RecordingUi {
 public:
  bool ShowDiskFull() override {
    ++DiskFullShown;
    if (DiskFullReplies.empty()) return false;
    bool reply = DiskFullReplies.front();
    DiskFullReplies.pop_front();
    return reply;
  }
  bool ShowCannotCreateRetry(const std::string& name) override {
    CannotCreate.push_back(name);
    return OnCannotCreate && OnCannotCreate(name);
  }
  bool ShowInsertNextVolume(const std::string& name) override {
    Questions.push_back(name);
    return OnInsertVolume && OnInsertVolume(name);
  }

  std::deque<bool> DiskFullReplies;
  int DiskFullShown = 0;
  std::vector<std::string> CannotCreate;
  std::function<bool(const std::string&)> OnCannotCreate;
  std::function<bool(const std::string&)> OnInsertVolume;
};

FileHeaderRecord EntryHeader(std::int64_t size, const std::string& name = "data.bin") {
  FileHeaderRecord header;
  header.HeadType = BLOCK_FILE;
  header.Flags = LONG_BLOCK;
  header.HostOS = HOST_WIN32;
  header.UnpVer = UNPACK_VERSION;
  header.Method = METHOD_STORE;
  header.FileTime = 0x5A214C00;
  header.FileAttr = 0x20;
  header.UnpSize = size;
  header.UnpSizeLow = static_cast<std::uint32_t>(size);
  header.StoredName = header.WorkingName = name;
  header.NameSize = static_cast<std::uint16_t>(name.size());
  header.HeadSize = static_cast<std::uint16_t>(FILE_HEADER_SIZE + name.size());
  return header;
}

// What one volume holds: its archive header flags, its first file header, the packed
// bytes of that entry, and the volume's length.
struct VolumePart {
  std::uint16_t MainFlags = 0;
  std::string Comment;
  FileHeaderRecord Header;
  Bytes Data;
  std::int64_t Length = 0;
};

class VolumeSwitchTest : public ::testing::Test {
 protected:
  VolumeSwitchTest() : Op(Ui) {
    Op.EditCommand().VolumesOn = 1;
    Op.EditCommand().VolumeSize = VOLUME_SIZE;
  }

  std::string Volume(const char* extension) const { return Dir / (std::string("set.") + extension); }

  // Adds Data as one stored file to a new volume set "set.qob", written through CodecIO
  // in 100-byte pieces, as the add operation's queue would drive it.
  void WriteSet(const VolumeDisk& disk, const CommentBlock* comment = nullptr,
                const std::string& entryName = "data.bin") {
    Archive archive(Op);
    ASSERT_TRUE(archive.Create(Volume("qob")));
    archive.WriteBlockHeader(BLOCK_MARKER);
    archive.WriteBlockHeader(BLOCK_ARCHIVE, comment);

    OneFileQueue queue;
    queue.Entry.Header = EntryHeader(static_cast<std::int64_t>(Data.size()), entryName);
    const std::uint16_t headerSize = queue.Entry.Header.HeadSize;
    VolumeSwitcher switcher(Op, archive, Questions, &queue);
    switcher.SetDisk(disk);
    switcher.ComputeVolumeRoom();
    queue.Entry.HeaderPosition = archive.Tell();
    archive.Seek(headerSize, SEEK_FROM_CURRENT);
    switcher.Room -= headerSize;

    CodecIO io(Op, &switcher);
    io.VolumeWriting = true;
    io.SetFiles(nullptr, &archive);
    for (std::size_t at = 0; at < Data.size(); at += 100)
      io.WritePacked(Data.data() + at, std::min<std::size_t>(100, Data.size() - at));

    // The last part: it continues the one before and carries the file's own checksum.
    FileHeaderRecord& last = queue.Entry.Header;
    if (last.Flags & LHD_SPLIT_AFTER) last.Flags = (last.Flags & ~LHD_SPLIT_AFTER) | LHD_SPLIT_BEFORE;
    last.FileCRC = StoredCrc(Data);
    last.PackSize = io.PackedWritten;
    archive.Seek(queue.Entry.HeaderPosition, SEEK_FROM_START);
    archive.WriteFileHeader(last);
    archive.CloseVolume();
  }

  VolumePart ReadPart(const std::string& name) {
    VolumePart part;
    Archive archive(Op);
    EXPECT_TRUE(archive.Open(name)) << name;
    EXPECT_TRUE(archive.CheckFormat(false)) << name;
    part.MainFlags = archive.MainHeader.Flags;
    part.Comment = archive.ReadArchiveComment(100);
    archive.SkipArchiveHeader();
    EXPECT_GT(archive.NextBlock(BLOCK_FILE), 0u) << name;
    part.Header = archive.FileHeader;
    part.Data.resize(static_cast<std::size_t>(part.Header.PackSize));
    archive.Seek(archive.NextBlockPos - part.Header.PackSize, SEEK_FROM_START);
    part.Data.resize(archive.Read(part.Data.data(), part.Data.size()));
    part.Length = archive.Length();
    return part;
  }

  // Reads the entry of "set.qob" through CodecIO, following it across the volumes.
  // False when a read failed (the data then holds what came before it). lastPart gets
  // the header the reader holds at the end.
  bool ReadEntry(const VolumeDisk& disk, Bytes& out, FileHeaderRecord* lastPart = nullptr) {
    Op.CurrentArchiveName = Volume("qob");
    Archive archive(Op);
    EXPECT_TRUE(archive.Open(Volume("qob")));
    EXPECT_TRUE(archive.CheckFormat(false));
    archive.SkipArchiveHeader();
    EXPECT_GT(archive.NextBlock(BLOCK_FILE), 0u);
    VolumeSwitcher switcher(Op, archive, Questions);
    switcher.SetDisk(disk);
    switcher.CheckPartChecksums = CheckParts;
    switcher.Testing = Testing;
    CodecIO io(Op, &switcher);
    io.SetFiles(&archive, nullptr);
    io.SetEntry(CodecFactsOf(archive.FileHeader));
    io.SetPackedSize(archive.FileHeader.PackSize);
    io.VolumeReading = archive.FileHeader.Flags & LHD_SPLIT_AFTER;
    io.PackedChecksum = CRC32_START;
    out.clear();
    std::uint8_t buffer[256];
    for (;;) {
      int got = io.ReadPacked(buffer, sizeof buffer);
      if (got <= 0) {
        if (lastPart != nullptr) *lastPart = archive.FileHeader;
        return got == 0;
      }
      out.insert(out.end(), buffer, buffer + got);
    }
  }

  int Stopped(const std::function<void()>& run) {
    try {
      run();
    } catch (const OperationStopped& stop) {
      return stop.ExitCode();
    }
    return 0;
  }

  test::TempDir Dir;
  VolumeUi Ui;
  Operation Op;
  VolumePrompts Questions{Op};
  // How ReadEntry reads: as extraction, or as a test.
  bool CheckParts = true;
  bool Testing = false;
  Bytes Data = Pattern(static_cast<std::size_t>(DATA_SIZE));
  FakeDisk FixedDisk{false};
};

TEST_F(VolumeSwitchTest, EachVolumeHoldsItsPartWithFlagsAndPartChecksum) {
  CommentBlock comment = MakeStoredComment("the whole set");
  WriteSet(FixedDisk, &comment);

  EXPECT_FALSE(std::filesystem::exists(Volume("q02")));
  const struct {
    const char* Extension;
    std::uint16_t SplitFlags;
    std::int64_t PackSize;
  } expected[] = {
      // The comment's 26 bytes come out of the first volume's room.
      {"qob", 0x02, PART_SIZE - 26},
      {"q00", 0x03, PART_SIZE},
      {"q01", 0x01, DATA_SIZE - 2 * PART_SIZE + 26},
  };
  Bytes joined;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Extension);
    VolumePart part = ReadPart(Volume(e.Extension));
    EXPECT_TRUE(part.MainFlags & MHD_VOLUME);
    EXPECT_EQ(part.Header.Flags & (LHD_SPLIT_BEFORE | LHD_SPLIT_AFTER), e.SplitFlags);
    EXPECT_EQ(part.Header.PackSize, e.PackSize);
    // Full volumes are exactly as large as asked.
    if (e.SplitFlags & LHD_SPLIT_AFTER) {
      EXPECT_EQ(part.Length, VOLUME_SIZE);
    } else {
      EXPECT_LE(part.Length, VOLUME_SIZE);
    }
    // Parts that continue carry the checksum of their own packed bytes; the last the file's.
    EXPECT_EQ(part.Header.FileCRC, e.SplitFlags & LHD_SPLIT_AFTER ? StoredCrc(part.Data) : StoredCrc(Data));
    joined.insert(joined.end(), part.Data.begin(), part.Data.end());
  }
  EXPECT_EQ(joined, Data);
  // Only the first volume keeps the comment, and rewriting its header did not lose it.
  EXPECT_EQ(ReadPart(Volume("qob")).Comment, "the whole set");
  EXPECT_EQ(ReadPart(Volume("q00")).MainFlags & MHD_COMMENT, 0);

  EXPECT_EQ(Ui.OperationTexts,
            (std::vector<std::string>{"Creating archive set.q00", "Creating archive set.q01"}));
  EXPECT_TRUE(Ui.Rows.empty());
}

TEST_F(VolumeSwitchTest, AFullVolumeIsFinishedAndTheNextKeepsAPlaceForTheHeader) {
  Archive archive(Op);
  ASSERT_TRUE(archive.Create(Dir / "again.qob"));
  archive.WriteBlockHeader(BLOCK_MARKER);
  archive.WriteBlockHeader(BLOCK_ARCHIVE);
  OneFileQueue queue;
  queue.Entry.Header = EntryHeader(static_cast<std::int64_t>(Data.size()));
  queue.Entry.HeaderPosition = archive.Tell();
  archive.Seek(ENTRY_HEADER_SIZE, SEEK_FROM_CURRENT);
  VolumeSwitcher switcher(Op, archive, Questions, &queue);
  switcher.SetDisk(FixedDisk);
  switcher.Room = 10;
  CodecIO io(Op, &switcher);
  io.VolumeWriting = true;
  io.SetFiles(nullptr, &archive);
  io.WritePacked(Data.data(), 30);

  // 10 bytes went into the first volume, 20 into the second behind its header's place.
  EXPECT_EQ(queue.Entry.HeaderPosition, 20);
  EXPECT_EQ(io.PackedWritten, 20);
  EXPECT_EQ(archive.Tell(), 20 + ENTRY_HEADER_SIZE + 20);
  EXPECT_EQ(switcher.Room, VOLUME_SIZE - 20 - ENTRY_HEADER_SIZE - 20);
  EXPECT_EQ(queue.Entry.Header.FileCRC, CRC32_START);
  EXPECT_EQ(Op.CurrentArchiveName, Dir / "again.q00");

  VolumePart first = ReadPart(Dir / "again.qob");
  EXPECT_EQ(first.Header.Flags & (LHD_SPLIT_BEFORE | LHD_SPLIT_AFTER), LHD_SPLIT_AFTER);
  EXPECT_EQ(first.Data, Bytes(Data.begin(), Data.begin() + 10));
  EXPECT_EQ(first.Header.FileCRC, StoredCrc(first.Data));
}

TEST_F(VolumeSwitchTest, ReadingFollowsTheEntryAcrossTheVolumes) {
  WriteSet(FixedDisk);
  Ui.OperationTexts.clear();
  Testing = true;

  Bytes read;
  FileHeaderRecord last;
  EXPECT_TRUE(ReadEntry(FixedDisk, read, &last));
  EXPECT_EQ(read, Data);
  EXPECT_TRUE(Ui.Rows.empty());
  EXPECT_EQ(Op.ExitCode, EXIT_SUCCESS_CODE);
  // The reader holds the last part's header: extraction compares the file's checksum
  // with it.
  EXPECT_EQ(last.Flags & (LHD_SPLIT_BEFORE | LHD_SPLIT_AFTER), LHD_SPLIT_BEFORE);
  EXPECT_EQ(last.FileCRC, StoredCrc(Data));
  EXPECT_EQ(Ui.OperationTexts, (std::vector<std::string>{"Testing set.q00", "Testing set.q01"}));
}

TEST_F(VolumeSwitchTest, AMissingVolumeOnAFixedDriveEndsTheEntryWithOneReport) {
  WriteSet(FixedDisk);
  std::filesystem::remove(Volume("q00"));

  Bytes read;
  EXPECT_FALSE(ReadEntry(FixedDisk, read));
  ASSERT_EQ(Ui.Rows.size(), 1u);
  EXPECT_EQ(Ui.Rows[0].Text, "The required volume is absent");
  EXPECT_EQ(Ui.Rows[0].Archive, Volume("q00"));
  EXPECT_TRUE(Ui.Questions.empty());
}

TEST_F(VolumeSwitchTest, ADamagedPartIsReportedOnceAndReadingGoesOn) {
  WriteSet(FixedDisk);
  // One byte of the middle part's packed data.
  {
    std::FILE* volume = std::fopen(Volume("q00").c_str(), "r+b");
    ASSERT_NE(volume, nullptr);
    std::fseek(volume, 20 + ENTRY_HEADER_SIZE + 100, SEEK_SET);
    std::fputc(Data[PART_SIZE + 100] ^ 0x55, volume);
    std::fclose(volume);
  }
  Bytes damaged = Data;
  damaged[PART_SIZE + 100] ^= 0x55;

  // Extraction and test check each part; a reader that passes parts on does not.
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "checking parts" : "passing parts on");
    Ui.Rows.clear();
    Op.ExitCode = EXIT_SUCCESS_CODE;
    CheckParts = check;
    Bytes read;
    EXPECT_TRUE(ReadEntry(FixedDisk, read));
    EXPECT_EQ(read, damaged);
    if (!check) {
      EXPECT_TRUE(Ui.Rows.empty());
      continue;
    }
    ASSERT_EQ(Ui.Rows.size(), 1u);
    EXPECT_EQ(Ui.Rows[0].Text, "Packed data CRC failed in data.bin. Volume is broken");
    EXPECT_EQ(Ui.Rows[0].Archive, Volume("q00"));
    EXPECT_EQ(Op.ExitCode, EXIT_CRC);
  }
}

TEST_F(VolumeSwitchTest, AHeaderLargerThanTheRoomStillLeavesRoomForData) {
  // The part header of a 600-byte name does not fit into the room of a 600-byte volume;
  // a volume without room for data would be followed by another without end.
  Op.EditCommand().VolumeSize = 600;
  Data = Pattern(3);
  WriteSet(FixedDisk, nullptr, std::string(600, 'n'));
  EXPECT_TRUE(std::filesystem::exists(Volume("q02")));
  EXPECT_FALSE(std::filesystem::exists(Volume("q03")));

  Testing = true;
  Bytes read;
  EXPECT_TRUE(ReadEntry(FixedDisk, read));
  EXPECT_EQ(read, Data);
  EXPECT_TRUE(Ui.Rows.empty());
}

TEST_F(VolumeSwitchTest, ANextVolumeThatIsNotAnArchiveStopsTheOperation) {
  WriteSet(FixedDisk);
  Dir.Write("set.q00", std::string(800, 'x'));

  Bytes read;
  EXPECT_EQ(Stopped([&] { ReadEntry(FixedDisk, read); }), EXIT_FATAL);
  ASSERT_EQ(Ui.Rows.size(), 1u);
  EXPECT_EQ(Ui.Rows[0].Text, "The archive either in unknown format or damaged");
  EXPECT_EQ(Ui.Rows[0].Archive, Volume("q00"));
}

TEST_F(VolumeSwitchTest, OnARemovableDiskTheUserIsAskedToInsertTheMissingVolume) {
  WriteSet(FixedDisk);
  FakeDisk removable(true);
  const std::string aside = Dir / "aside";
  std::filesystem::rename(Volume("q00"), aside);

  // OK with the volume still missing asks again; then the disk is "inserted".
  int asked = 0;
  Ui.OnInsertVolume = [&](const std::string&) {
    if (++asked == 2) std::filesystem::rename(aside, Volume("q00"));
    return true;
  };
  Bytes read;
  EXPECT_TRUE(ReadEntry(removable, read));
  EXPECT_EQ(read, Data);
  EXPECT_EQ(Ui.Questions, (std::vector<std::string>{Volume("q00"), Volume("q00")}));
  EXPECT_TRUE(Ui.Rows.empty());

  // Cancel ends the operation as a user break.
  std::filesystem::remove(Volume("q00"));
  Ui.OnInsertVolume = nullptr;
  EXPECT_EQ(Stopped([&] { ReadEntry(removable, read); }), EXIT_USER_BREAK);
}

TEST_F(VolumeSwitchTest, RemovableTargetsAreAskedForBeforeEachNewVolume) {
  using B = CreateVolumeButton;
  const struct {
    const char* Name;
    std::vector<B> Replies;
    bool Erase;
    std::size_t Asked;
    int Stop;
  } cases[] = {
      {"yes to each", {B::Yes, B::Yes}, false, 2, 0},
      {"no", {B::No}, false, 1, EXIT_USER_BREAK},
      {"create all", {B::CreateAll}, false, 1, 0},
      // Erasing needs the user to change the disk each time, so "Create All" still asks.
      {"create all while erasing", {B::CreateAll, B::CreateAll}, true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const char* extension : {"qob", "q00", "q01"}) std::filesystem::remove(Volume(extension));
    FakeDisk removable(true);
    Ui.CreateVolumeReplies.assign(c.Replies.begin(), c.Replies.end());
    Ui.Questions.clear();
    Op.EditCommand().EraseVolumeDisk = c.Erase;

    EXPECT_EQ(Stopped([&] { WriteSet(removable); }), c.Stop);
    EXPECT_EQ(Ui.Questions.size(), c.Asked);
    EXPECT_EQ(Ui.Questions.front(), Volume("q00"));
    EXPECT_EQ(removable.Erased.size(), c.Erase ? 2u : 0u);
    EXPECT_EQ(std::filesystem::exists(Volume("q01")), c.Stop == 0);
  }
}

TEST_F(VolumeSwitchTest, AFullRemovableDiskIsAskedForUntilThereIsRoom) {
  FakeDisk removable(true);
  Ui.CreateVolumeReplies = {CreateVolumeButton::CreateAll};
  // Two full disks before one with room; the automatic volume size takes that disk's
  // free space, so the rest of the file fits on it.
  removable.FreeAnswers = {500, 999, 1 << 20, 1 << 20};
  Ui.DiskFullReplies = {true, true};
  Op.EditCommand().VolumeSizeAuto = 1;
  WriteSet(removable);
  EXPECT_EQ(Ui.DiskFullShown, 2);
  EXPECT_EQ(ReadPart(Volume("q00")).Header.PackSize, DATA_SIZE - PART_SIZE);
  EXPECT_FALSE(std::filesystem::exists(Volume("q01")));

  // Cancel in the box ends the operation as a user break.
  std::filesystem::remove(Volume("q00"));
  removable.FreeAnswers = {500};
  Ui.DiskFullReplies = {false};
  Ui.CreateVolumeReplies = {CreateVolumeButton::Yes};
  Op.EditCommand().VolumeSizeAuto = 0;
  Op.EditCommand().VolumeSize = VOLUME_SIZE;
  EXPECT_EQ(Stopped([&] { WriteSet(removable); }), EXIT_USER_BREAK);
  EXPECT_EQ(Ui.DiskFullShown, 3);
}

TEST_F(VolumeSwitchTest, AVolumeThatCannotBeCreatedIsRetriedOrStopsTheOperation) {
  // A link into a folder that does not exist: the name is free, but nothing can be
  // created under it.
  std::filesystem::create_symlink(Dir / "no-such-folder/x", Volume("q00"));
  Ui.OnCannotCreate = [&](const std::string& name) {
    std::filesystem::remove(name);
    return true;
  };
  WriteSet(FixedDisk);
  EXPECT_EQ(Ui.CannotCreate, (std::vector<std::string>{Volume("q00")}));
  EXPECT_EQ(ReadPart(Volume("q00")).Header.PackSize, PART_SIZE);

  for (const char* extension : {"qob", "q00", "q01"}) std::filesystem::remove(Volume(extension));
  std::filesystem::create_symlink(Dir / "no-such-folder/x", Volume("q00"));
  Ui.OnCannotCreate = nullptr;
  EXPECT_EQ(Stopped([&] { WriteSet(FixedDisk); }), EXIT_FATAL);
  ASSERT_FALSE(Ui.Rows.empty());
  EXPECT_EQ(Ui.Rows[0].Text, "Cannot create " + Volume("q00"));
}

}  // namespace
}  // namespace qob
