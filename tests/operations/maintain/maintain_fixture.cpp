/*
 * Helpers for maintenance tests that read archives back and build their inputs. ViewArchive opens
 * an archive through the reader with a silent interface and walks its blocks, keeping each file
 * entry's name, flags and stored bytes, and the types of all other blocks. SetMainHeaderFlags and
 * WriteOldFormatArchive write archive files directly as bytes. RunOperation runs an operation
 * between BeginOperation and EndOperation and turns an OperationStopped into its exit code; the
 * MaintainTest members reach it through the recording interface.
 */
#include "tests/operations/maintain/maintain_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "core/bytes/little_endian.h"
#include "core/operation/operation_stopped.h"
#include "tests/support/program_bytes.h"

namespace qob::test {

namespace {

// Restores the read position on return through SaveFilePos, so the caller's following SkipBlock
// starts from the block it just read. A negative span gives an empty string, and a short read
// shrinks the result to what was actually read.
std::string ReadRange(Archive& archive, std::int64_t from, std::int64_t to) {
  SaveFilePos keep(archive);
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0)), '\0');
  archive.Seek(from, SEEK_FROM_START);
  bytes.resize(archive.Read(bytes.data(), bytes.size()));
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // Truncates, so a file that gets shorter loses its old tail.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

ArchiveView ViewArchive(const std::string& path) {
  ArchiveView view;
  SilentUserInterface ui;
  Operation op(ui);
  Archive archive(op);
  // A file that fails to open or isn't recognised gives a view with Recognised false and
  // everything else empty.
  if (!archive.Open(path) || !archive.CheckFormat(false)) return view;
  view.Recognised = true;
  view.MainFlags = archive.MainHeader.Flags;
  view.SfxSize = archive.SfxSize;
  view.Comment = archive.ReadArchiveComment(1 << 20);
  archive.SkipArchiveHeader();
  for (;;) {
    // Kept because a block's type is only known after its header has been read.
    const std::int64_t start = archive.Tell();
    // A return of 0 ends the walk.
    if (archive.NextBlock(0) == 0) break;
    if (archive.CurrentBlock.HeadType != BLOCK_FILE) {
      view.OtherBlockTypes.push_back(archive.CurrentBlock.HeadType);
      archive.SkipBlock();
      continue;
    }
    // A file block is read a second time from its start, asking for BLOCK_FILE, before FileHeader
    // is used.
    archive.Seek(start, SEEK_FROM_START);
    if (archive.NextBlock(BLOCK_FILE) == 0) break;
    const std::string& name = archive.FileHeader.WorkingName;
    view.EntryNames.push_back(name);
    view.EntryFlags.push_back(archive.FileHeader.Flags);
    // Keyed by name, so a later entry of the same name replaces the earlier one's bytes while
    // EntryNames keeps both.
    view.RawEntries[name] = ReadRange(archive, archive.CurrentBlockPos, archive.NextBlockPos);
    archive.SkipBlock();
  }
  return view;
}

void SetMainHeaderFlags(const std::string& path, std::uint16_t flags) {
  std::string bytes = TempDir::Read(path);
  // A file shorter than the marker plus the main header stops the test here.
  ASSERT_GE(bytes.size(), MARKER_SIZE + ARCHIVE_HEADER_SIZE);
  std::vector<std::uint8_t> header(bytes.begin() + MARKER_SIZE,
                                   bytes.begin() + MARKER_SIZE + ARCHIVE_HEADER_SIZE);
  // Writes the flags at offset 3 of the main header, then recomputes the header checksum so the
  // reader still accepts it.
  StoreLE16(header.data() + 3, flags);
  StoreHeaderChecksum(header, ARCHIVE_HEADER_SIZE);
  std::copy(header.begin(), header.end(), bytes.begin() + MARKER_SIZE);
  WriteBytes(path, bytes);
}

void WriteOldFormatArchive(const std::string& path) {
  std::string bytes;
  const auto main = EncodeOldArchiveHeader(OldArchiveHeader{});
  ASSERT_TRUE(main.has_value());
  bytes.append(main->begin(), main->end());
  OldFileHeader file;
  const std::string data = "old data";
  // Stored entry: the packed and unpacked sizes are both 8, and the data follows the header
  // unchanged.
  file.PackSize = file.UnpSize = static_cast<std::uint32_t>(data.size());
  file.UnpVer = 2;
  file.Name = "OLD.TXT";
  file.NameSize = static_cast<std::uint8_t>(file.Name.size());
  const auto header = EncodeOldFileHeader(file);
  ASSERT_TRUE(header.has_value());
  bytes.append(header->begin(), header->end());
  bytes += data;
  WriteBytes(path, bytes);
}

std::string ModuleBytes(std::size_t size, char fill) {
  std::string module(size, fill);
  // Every seventh byte gets a letter from a cycle of 23: byte 7 is 'H', and byte 161 is 'A' again.
  for (std::size_t i = 0; i < size; i += 7) module[i] = static_cast<char>('A' + i % 23);
  return AsProgram(std::move(module));
}

int RunOperation(UserInterface& ui, const std::function<void(Operation&)>& operation,
                 const std::function<void(CommandData&)>& settings) {
  Operation op(ui);
  op.BeginOperation();
  // Settings edit the operation's own command data, after BeginOperation.
  if (settings) settings(op.EditCommand());
  int code = EXIT_SUCCESS_CODE;
  try {
    operation(op);
    // A stop skips this line and gives its own code instead; EndOperation runs in both cases.
    code = op.ExitCode;
  } catch (const OperationStopped& stop) {
    code = stop.ExitCode();
  }
  op.EndOperation();
  return code;
}

int MaintainTest::Run(const std::function<void(Operation&)>& operation,
                      const std::function<void(CommandData&)>& settings) {
  return RunOperation(Ui, operation, settings);
}

int MaintainTest::RunOn(const std::function<void(Operation&)>& operation, const std::string& archive,
                        const std::function<void(CommandData&)>& settings) {
  return Run(operation, [&](CommandData& cmd) {
    cmd.ArchiveName = archive;
    cmd.ArchiveNames.Add(archive);
    if (settings) settings(cmd);
  });
}

ExtractionRun MaintainTest::ExtractAll(const std::string& archive, bool testOnly) {
  // The counter makes each call extract into a new folder (out1, out2, …), so outputs never mix.
  const std::filesystem::path out = Dir.Path() / ("out" + std::to_string(++ExtractCount));
  return RunExtraction(testOnly ? CommandKind::Test : CommandKind::ExtractWithPaths, archive, out.string());
}

bool MaintainTest::Said(const std::string& text) const {
  const auto& texts = Ui.OperationTexts;
  // Status lines must match the whole text; reports are matched by Ui.Reported.
  return std::find(texts.begin(), texts.end(), text) != texts.end() || Ui.Reported(text);
}

std::vector<std::string> MaintainTest::LeftoverWorkFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) {
    const std::string name = entry.path().filename().string();
    // A prefix test that catches any entry whose name starts with "__qob_", including folders and
    // links.
    if (name.rfind("__qob_", 0) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace qob::test
