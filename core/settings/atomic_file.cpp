/*
 * Reads a small plain file whole and replaces one in place without a reader ever seeing a partial
 * file. ReadWholeFile opens without blocking, checks with fstat that the file is regular and small
 * enough, then reads it, stopping once maxBytes is passed. ReplaceFileAtomically writes a hidden
 * temporary beside the target, flushes it, renames it over the target and flushes the folder so
 * the new entry also reaches the disk.
 */
#include "core/settings/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file/raw_descriptor.h"
#include "core/settings/xdg_folders.h"

namespace qob {

namespace {

// The rename is only durable once the folder's entry is on the disk too.
void FlushFolder(const std::string& folder) {
  int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

std::string FileName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

WholeFile ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  WholeFile file;
  // Non-blocking, so that a pipe put in the file's place cannot hang the program.
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    // Only a missing file or folder counts as MISSING; any other open error, such as a denied
    // permission, is UNREADABLE.
    file.State = errno == ENOENT || errno == ENOTDIR ? FileReadState::MISSING : FileReadState::UNREADABLE;
    return file;
  }
  // Set before the checks, so every failed check below leaves the file UNREADABLE.
  file.State = FileReadState::UNREADABLE;
  struct stat st;
  if (fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) <= maxBytes) {
    std::string content;
    char block[16384];
    bool failed = false;
    // The size is tested again while reading because the file may grow after fstat: with maxBytes
    // 100 and a file grown to 20000 bytes, the first read appends 16384, the loop ends, and the
    // test below rejects the file.
    while (content.size() <= maxBytes) {
      ssize_t count = read(descriptor, block, sizeof block);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) failed = true;
      if (count <= 0) break;
      content.append(block, static_cast<std::size_t>(count));
    }
    if (!failed && content.size() <= maxBytes) {
      file.State = FileReadState::LOADED;
      file.Content = std::move(content);
      file.Mode = st.st_mode & 07777;
    }
  }
  close(descriptor);
  return file;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, mode_t mode) {
  std::string folder = ParentFolder(path);
  // A hidden name beside the file: the rename must not cross file systems.
  std::string temporary = folder + "/." + FileName(path) + ".XXXXXX";
  // mkostemp writes the unique characters into the string's own buffer, so temporary then holds
  // the real name.
  int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  bool written = WriteAll(descriptor, content) && fchmod(descriptor, mode) == 0 && fsync(descriptor) == 0;
  // The close runs even when a step before it failed, so the descriptor never leaks; a failing
  // close also counts as a failed write.
  written = close(descriptor) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  // A failure here is not reported: the rename has already put the new content in place.
  FlushFolder(folder);
  return true;
}

}  // namespace qob
