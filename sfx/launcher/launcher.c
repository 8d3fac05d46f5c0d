/* basic.sfx as it is shipped: a small launcher carrying the QOB extractor packed with xz.
 * The extractor is too large for the window within which the QOB reader looks for the
 * archive behind a module, the packed one is not. Run, the launcher unpacks the extractor
 * into an anonymous memory file and executes it in its own place, with the same arguments
 * and with AMBRIX_SFX_ARCHIVE naming the self-extracting file, which the extractor reads
 * as its archive. The process stays the same, so the extractor's exit code, signals and
 * terminal are the module's.
 *
 * C with only libc and liblzma, so that the launcher adds a few kilobytes, not a runtime. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <lzma.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "launcher_texts.h"

/* The packed extractor (an .xz stream), linked into the launcher's read-only data. */
__asm__(
    ".section .rodata.packed_extractor,\"a\"\n"
    ".balign 4\n"
    ".hidden packed_extractor\n"
    ".hidden packed_extractor_end\n"
    "packed_extractor:\n"
    ".incbin \"" PACKED_EXTRACTOR
    "\"\n"
    "packed_extractor_end:\n"
    ".previous\n");
extern const unsigned char packed_extractor[];
extern const unsigned char packed_extractor_end[];

/* The extractor's "fatal error" code: the module could not run at all. */
enum { EXIT_FATAL = 2 };

static const char* self_name = "basic.sfx";

static int fail(const char* format, const char* cause) {
  fprintf(stderr, format, self_name, cause);
  fputc('\n', stderr);
  return EXIT_FATAL;
}

static int write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    data += written;
    size -= (size_t)written;
  }
  return 0;
}

/* Unpacks the extractor into fd; 0, or an error text. */
static const char* unpack(int fd) {
  static uint8_t out[65536];
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) return strerror(ENOMEM);
  stream.next_in = packed_extractor;
  stream.avail_in = (size_t)(packed_extractor_end - packed_extractor);
  const char* error = NULL;
  for (;;) {
    stream.next_out = out;
    stream.avail_out = sizeof out;
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    if (write_all(fd, out, sizeof out - stream.avail_out) != 0) {
      error = strerror(errno);
      break;
    }
    if (result == LZMA_STREAM_END) break;
    if (result != LZMA_OK) {
      error = result == LZMA_MEM_ERROR ? strerror(ENOMEM) : "xz data error";
      break;
    }
  }
  lzma_end(&stream);
  return error;
}

static int run(int fd, char** argv) {
  syscall(SYS_execveat, fd, "", argv, environ, AT_EMPTY_PATH);
  return -1;
}

/* Kernels since 6.3 make memory files that cannot be executed when asked to (the
 * vm.memfd_noexec setting) unless MFD_EXEC says otherwise; older ones refuse that flag. */
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

static int create_memory_file(void) {
  const int fd = memfd_create("basic.sfx", MFD_CLOEXEC | MFD_EXEC);
  if (fd >= 0 || errno != EINVAL) return fd;
  return memfd_create("basic.sfx", MFD_CLOEXEC);
}

/* Where no executable memory file can be made (an old kernel, a noexec policy for memory
 * files): a file of our own in $TMPDIR, removed before it runs. Returns only on failure.
 * AMBRIX_SFX_NO_MEMORY_FILE set (to anything) takes this way at once: for the tests of it
 * (tests/sfx), since the machines they run on can run memory files. */
static const char* run_from_temporary_file(char** argv) {
  const char* folder = getenv("TMPDIR");
  if (folder == NULL || *folder == '\0') folder = "/tmp";
  char path[PATH_MAX];
  if (snprintf(path, sizeof path, "%s/ambrix-sfx-XXXXXX", folder) >= (int)sizeof path)
    return strerror(ENAMETOOLONG);
  int fd = mkostemp(path, O_CLOEXEC);
  if (fd < 0) return strerror(errno);
  const char* error = fchmod(fd, 0700) != 0 ? strerror(errno) : unpack(fd);
  close(fd);
  /* Opened again for reading only: a file still open for writing cannot be executed. */
  fd = error == NULL ? open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (error == NULL && fd < 0) error = strerror(errno);
  unlink(path);
  if (error != NULL) return error;
  run(fd, argv);
  error = strerror(errno);
  close(fd);
  return error;
}

int main(int argc, char** argv) {
  (void)argc;
  static char self[PATH_MAX];
  if (realpath("/proc/self/exe", self) == NULL) return fail(TEXT_SFX_CANNOT_UNPACK, strerror(errno));
  self_name = self;
  /* Run from memory, the extractor's /proc/self/exe names no file; this does. The
   * extractor removes it, so that nothing it starts inherits it (sfx/common/self_path.h). */
  if (setenv("AMBRIX_SFX_ARCHIVE", self, 1) != 0) return fail(TEXT_SFX_CANNOT_UNPACK, strerror(errno));

  const int memory = getenv("AMBRIX_SFX_NO_MEMORY_FILE") != NULL ? -1 : create_memory_file();
  if (memory >= 0) {
    const char* error = unpack(memory);
    if (error != NULL) return fail(TEXT_SFX_CANNOT_UNPACK, error);
    run(memory, argv);
    close(memory);
  }
  return fail(TEXT_SFX_CANNOT_RUN, run_from_temporary_file(argv));
}
