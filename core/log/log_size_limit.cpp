/*
 * Cuts a read-write log file down by its oldest lines, in place through one descriptor. Both
 * helpers retry calls that a signal interrupted, and CutLogToLimit uses them to find a line end
 * and then copy the kept tail to the start block by block.
 */
#include "core/log/log_size_limit.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace qob {

namespace {

ssize_t ReadAt(int descriptor, char* buffer, std::size_t count, off_t offset) {
  ssize_t done;
  do done = pread(descriptor, buffer, count, offset);
  while (done < 0 && errno == EINTR);
  return done;
}

// Loops because pwrite may write only part of the buffer. A zero-byte write counts as a failure,
// so the loop cannot spin forever.
bool WriteAt(int descriptor, const char* buffer, std::size_t count, off_t offset) {
  while (count > 0) {
    ssize_t done = pwrite(descriptor, buffer, count, offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    buffer += done;
    count -= static_cast<std::size_t>(done);
    offset += done;
  }
  return true;
}

}  // namespace

bool CutLogToLimit(int descriptor, std::int64_t limitBytes) {
  struct stat st;
  if (fstat(descriptor, &st) != 0) return false;
  std::int64_t excess = st.st_size - limitBytes;
  if (excess <= 0) return true;

  std::vector<char> block(LOG_CUT_BLOCK);
  // Example: 50000 bytes with a 30000 limit gives excess 20000, so the search starts at 30000. A
  // line end at block index 5 moves keepFrom to 30006. When keepFrom is past the file's end (a
  // limit below LOG_CUT_ROOM), the read gives 0 and the file is truncated to empty.
  off_t keepFrom = static_cast<off_t>(excess + LOG_CUT_ROOM);
  ssize_t count = ReadAt(descriptor, block.data(), block.size(), keepFrom);
  if (count < 0) return false;
  auto lineEnd = std::find(block.begin(), block.begin() + count, '\n');
  // With no line end in the block, the whole block is skipped and no extra byte is added.
  keepFrom += (lineEnd - block.begin()) + (lineEnd != block.begin() + count ? 1 : 0);

  off_t moved = 0;
  for (;;) {
    count = ReadAt(descriptor, block.data(), block.size(), keepFrom + moved);
    if (count < 0) return false;
    if (count == 0) break;
    // In-place copying works because the read offset keepFrom+moved always stays ahead of the
    // write offset moved.
    if (!WriteAt(descriptor, block.data(), static_cast<std::size_t>(count), moved)) return false;
    moved += count;
  }
  return ftruncate(descriptor, moved) == 0;
}

}  // namespace qob
