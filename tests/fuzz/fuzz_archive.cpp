// Arbitrary bytes as an archive file: recognition, the archive comment and the block
// walk must end without a crash, a hang, or a read outside a buffer, whatever the bytes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/reader/archive.h"
#include "core/operation/operation.h"

namespace {

// The archive lives in memory: one descriptor for the whole run, refilled per input and
// opened by name through /proc like any disk file.
const std::string& InputPath() {
  static const std::string path = [] {
    int descriptor = memfd_create("fuzz_archive", 0);
    return "/proc/self/fd/" + std::to_string(descriptor);
  }();
  return path;
}

void Fill(const std::string& path, const std::uint8_t* data, std::size_t size) {
  int descriptor = std::stoi(path.substr(path.rfind('/') + 1));
  if (ftruncate(descriptor, 0) != 0) return;
  for (std::size_t done = 0; done < size;) {
    ssize_t put = pwrite(descriptor, data + done, size - done, static_cast<off_t>(done));
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = InputPath();
  Fill(path, data, size);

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
