/*
 * Helpers for the add tests. ReadArchive walks an archive block by block and decodes each file
 * entry itself, keeping one CodecIO and one Unpack across entries so that solid streams and volume
 * sets decode in order. ExtractAll runs the real extraction so its output can be compared with the
 * reader's. AddTest::Add builds an add command over every file below src, lets the test's settings
 * change it last, and runs the update between BeginOperation and EndOperation. Source files get
 * modification times fixed from BaseTime, and the generators give repeatable content from a seed,
 * either compressible or not.
 */
#include "tests/operations/add/add_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_switcher.h"
#include "codec/cipher/cipher_state.h"
#include "codec/io/codec_io.h"
#include "codec/unpack/unpack.h"
#include "operations/add/add.h"
#include "operations/extract/extract.h"
#include "operations/volume_prompts/volume_prompts.h"
#include "tests/support/run_extraction.h"

namespace qob::test {

namespace {

// Reads up to count bytes from position. A negative count gives an empty string, and a short read
// near the end shrinks the result to what Read returned.
std::string ReadBytesAt(Archive& archive, std::int64_t position, std::int64_t count) {
  SaveFilePos keep(archive);
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), '\0');
  archive.Seek(position, SEEK_FROM_START);
  bytes.resize(archive.Read(bytes.data(), bytes.size()));
  return bytes;
}

// Stored data carries cipher padding behind the file's bytes: only the file's own go out.
void CopyStored(CodecIO& io, std::int64_t size) {
  std::vector<std::uint8_t> buffer(8192);
  for (;;) {
    const int got = io.ReadPacked(buffer.data(), static_cast<int>(buffer.size()));
    if (got <= 0) break;
    // Each chunk is cut to what is left of size. With size 10 and a first read of 16 encrypted
    // bytes, keep is 10 - 0 = 10 and the six padding bytes are dropped.
    const std::int64_t keep = std::min<std::int64_t>(got, size - io.UnpackedWritten);
    if (keep > 0) io.WriteUnpacked(buffer.data(), static_cast<std::size_t>(keep));
  }
}

}  // namespace

ReadArchiveResult ReadArchive(const std::string& path, const std::string& password) {
  ReadArchiveResult result;
  SilentUserInterface ui;
  Operation op(ui);
  op.EditCommand().Command = CommandKind::Test;
  Archive archive(op);
  if (!archive.Open(path) || !archive.CheckFormat(true)) return result;
  result.Recognised = true;
  result.MainFlags = archive.MainHeader.Flags;
  result.SfxSize = archive.SfxSize;
  VolumePrompts questions(op);
  VolumeSwitcher volumes(op, archive, questions);
  volumes.CheckPartChecksums = true;
  volumes.Testing = true;
  // io and decoder are made once, outside the loop, so that a solid entry is decoded with the
  // state the previous entry left.
  CodecIO io(op, &volumes);
  Unpack decoder(&io);
  decoder.AttachWindow(nullptr);
  archive.SkipArchiveHeader();
  while (archive.IsOpen()) {
    // Each block is read twice: first with type 0 to learn its type, then, for a file entry, again
    // from start with BLOCK_FILE asked for.
    const std::int64_t start = archive.Tell();
    if (archive.NextBlock(0) == 0) break;
    if (archive.CurrentBlock.HeadType != BLOCK_FILE) {
      result.OtherBlockTypes.push_back(archive.CurrentBlock.HeadType);
      archive.SkipBlock();
      continue;
    }
    archive.Seek(start, SEEK_FROM_START);
    if (archive.NextBlock(BLOCK_FILE) == 0) break;
    // The header is copied because the archive's FileHeader can change under a volume switch while
    // the entry decodes.
    const FileHeaderRecord header = archive.FileHeader;
    ReadEntry entry;
    entry.Name = header.WorkingName;
    entry.Flags = header.Flags;
    entry.Method = header.Method;
    entry.UnpVer = header.UnpVer;
    entry.HeadSize = header.HeadSize;
    entry.FileTime = header.FileTime;
    entry.RawHeader = ReadBytesAt(archive, archive.CurrentBlockPos, header.HeadSize);
    // The packed data ends where the next block begins, so it starts PackSize bytes before that
    // point.
    entry.Packed = ReadBytesAt(archive, archive.NextBlockPos - header.PackSize, header.PackSize);
    if (IsFolderEntry(header.Flags)) {
      entry.Intact = true;
      result.Entries.push_back(std::move(entry));
      archive.SkipBlock();
      continue;
    }
    std::vector<std::uint8_t> output(static_cast<std::size_t>(header.UnpSize) + 1);
    io.SetOutputMemory(output);
    // io is shared across entries, so the counters and checksums are reset for each one. The
    // unpacked checksum is complemented before it is compared with the header's CRC.
    io.UnpackedWritten = 0;
    io.UnpackedChecksum = CRC32_START;
    io.PackedChecksum = CRC32_START;
    io.SetEntry(CodecFactsOf(header));
    io.SetPackedSize(header.PackSize);
    io.SetFiles(&archive, nullptr);
    io.VolumeReading = header.Flags & LHD_SPLIT_AFTER;
    io.SetEncryption((header.Flags & LHD_PASSWORD) ? int{header.UnpVer} : int{CIPHER_NONE}, password);
    if (header.Method == METHOD_STORE) {
      CopyStored(io, header.UnpSize);
    } else {
      decoder.SetUnpackedSize(header.UnpSize);
      decoder.Decode(true, header.Flags & LHD_SOLID);
    }
    // After a volume switch the archive holds the last part's header, whose CRC is the
    // file's.
    const FileHeaderRecord& last = archive.FileHeader;
    // Data is cut to UnpSize, so bytes beyond the header's size never reach Data. Such bytes still
    // make Intact false through the size check.
    entry.Data.assign(output.begin(),
                      output.begin() + std::min<std::int64_t>(io.UnpackedWritten, header.UnpSize));
    entry.Intact = io.UnpackedWritten == header.UnpSize && ~io.UnpackedChecksum == last.FileCRC &&
                   !io.OutputMemoryOverflowed();
    result.Entries.push_back(std::move(entry));
    // After the last volume the archive may already be closed, so the skip is made only while it
    // is open.
    if (archive.IsOpen()) archive.SkipBlock();
  }
  return result;
}

ExtractedFiles ExtractAll(const std::string& archive, const std::string& outFolder,
                          const std::string& password) {
  ExtractionRun run = RunExtraction(CommandKind::ExtractWithPaths, archive, outFolder, password);
  return {run.ExitCode, std::move(run.Files)};
}

const ReadEntry& EntryNamed(const ReadArchiveResult& archive, const std::string& name) {
  for (const ReadEntry& entry : archive.Entries)
    if (entry.Name == name) return entry;
  // A failure that does not stop the test: it goes on with an empty static entry whose Data is
  // empty and whose Intact is false.
  ADD_FAILURE() << "no entry " << name;
  static const ReadEntry none;
  return none;
}

std::vector<std::string> EntryNames(const ReadArchiveResult& archive) {
  std::vector<std::string> names;
  for (const ReadEntry& entry : archive.Entries) names.push_back(entry.Name);
  return names;
}

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  // The +1 keeps seed 0 from starting at zero, where the shift-and-xor steps would give only zero
  // bytes. Each output byte is the state's top eight bits.
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string TextBytes(std::size_t size, std::uint32_t seed) {
  static const char* const WORDS[] = {"archive ", "volume ", "solid ",  "stream ", "header ",
                                      "entry ",   "packed ", "window ", "\n"};
  std::string text;
  std::uint32_t state = seed + 7;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    // Whole words are added until size is reached, so the resize may cut the last one. Each word
    // is picked from bits 16 and up of the state, modulo the nine entries.
    text += WORDS[(state >> 16) % 9];
  }
  text.resize(size);
  return text;
}

std::time_t AddTest::BaseTime() {
  // tm is zero-filled, so tm_mday must be set to 1, since day 0 would be the previous month's last
  // day. tm_year counts from 1900, and tm_isdst -1 lets mktime decide on daylight time.
  std::tm when{};
  when.tm_year = 120;
  when.tm_mday = 1;
  when.tm_isdst = -1;
  return std::mktime(&when);
}

void AddTest::SetModTime(const std::string& path, std::time_t time) {
  // UTIME_OMIT leaves the access time as it is; only the modification time is set, to whole
  // seconds.
  const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string AddTest::WriteSource(const std::string& name, const std::string& content, int timeOffset) {
  const std::string path = Dir.Write("src/" + name, content);
  SetModTime(path, BaseTime() + timeOffset);
  return path;
}

int AddTest::Add(const std::function<void(CommandData&)>& settings, const AddPipeline& pipeline) {
  Op.BeginOperation();
  Op.EditCommand().Command = CommandKind::Add;
  Op.EditCommand().ArchiveName = Arc();
  // The defaults come first: every file below src, recursing, with names relative to it. settings
  // runs after them, so a test can replace any of them, such as the archive name.
  Op.EditCommand().FileMasks.Add(Src() + "/*");
  Op.EditCommand().RecurseMode = RECURSE_ALWAYS;
  Op.EditCommand().PathMode = PATHS_NO_BASE;
  if (settings) settings(Op.EditCommand());
  // Stopped is reset on each run and is set only when the update ends by OperationStopped.
  Stopped = false;
  try {
    UpdateArchiveWith(Op, pipeline);
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), Op.ExitCode);
    Stopped = true;
  }
  Op.EndOperation();
  return Op.ExitCode;
}

std::vector<std::string> AddTest::LeftoverWorkFiles() const {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir.Path())) {
    // "__qob_XXXXXX": work archives and volumes alike.
    static const std::regex WORK_NAME(R"(__qob_.{6})");
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, WORK_NAME)) found.push_back(name);
  }
  return found;
}

std::map<std::string, std::string> AddTest::FilesIn(const std::string& folder) const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(Dir / folder))
    files[entry.path().filename().string()] = TempDir::Read(entry.path().string());
  return files;
}

}  // namespace qob::test
