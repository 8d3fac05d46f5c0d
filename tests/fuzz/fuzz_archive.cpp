// Arbitrary bytes as an archive file: recognition, the archive comment and the block
// walk must end without a crash, a hang, or a read outside a buffer, whatever the bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/reader/archive.h"
#include "core/operation/operation.h"
#include "tests/fuzz/memory_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qob::fuzz::MemoryInputFile input("fuzz_archive");
  const std::string& path = input.Fill(data, size);

  qob::SilentUserInterface ui;
  qob::Operation op(ui);
  qob::Archive archive(op);
  if (!archive.Open(path)) return 0;
  try {
    if (!archive.CheckFormat(true)) return 0;
    archive.ReadArchiveComment(65536);
    archive.SkipArchiveHeader();
    // Every block with its own layout, then the files with their subblocks.
    while (archive.NextBlock(0) > 0) {
      archive.ReadBlockHeader(archive.CurrentBlock.HeadType);
      archive.SkipBlock();
    }
    archive.SkipArchiveHeader();
    while (archive.NextBlock(qob::WITH_SUBBLOCKS | qob::BLOCK_FILE) > 0) archive.SkipBlock();
  } catch (const qob::OperationStopped&) {
    // A read failure stops the operation: an outcome, not a fault.
  }
  return 0;
}
