/*
 * Stores a private key as one line of hexadecimal text and reads it back. Writing creates the file
 * with mode 0600, syncs it, wipes the hex copy and removes the file on failure. Reading rejects
 * files open to group or others, decodes the first read's text and accepts only a key of
 * SIGNING_KEY_SIZE bytes.
 */
#include "tools/key_files.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/file/raw_descriptor.h"
#include "operations/authenticity/hex_text.h"
#include "operations/authenticity/identity.h"

namespace qob::tools {

bool WritePrivateKeyFile(const std::string& path, const SecretBytes& key) {
  // O_EXCL makes the open fail when the path exists, so an existing key is never overwritten;
  // O_NOFOLLOW refuses a final symlink.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return false;
  std::string text = ToHex(key.View()) + "\n";
  bool written = WriteAll(descriptor, text);
  OPENSSL_cleanse(text.data(), text.size());
  written = written && ::fsync(descriptor) == 0;
  // Saved before close and unlink, which may change errno, so callers see the write or sync error.
  const int error = errno;
  ::close(descriptor);
  if (!written) {
    ::unlink(path.c_str());
    errno = error;
  }
  return written;
}

std::optional<SecretBytes> ReadPrivateKeyFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  struct stat status;
  if (::fstat(descriptor, &status) != 0) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
    ::close(descriptor);
    return std::nullopt;
  }
  // Any group or other bit, such as mode 0640, rejects the file.
  if (status.st_mode & (S_IRWXG | S_IRWXO)) {
    ::close(descriptor);
    std::fprintf(stderr,
                 "%s: permissions too open (mode %s): others may read the private key; run chmod 600 %s\n",
                 path.c_str(), ModeText(status.st_mode).c_str(), path.c_str());
    return std::nullopt;
  }
  char buffer[256];
  // One read of at most 256 bytes; anything past that is never read.
  const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
  ::close(descriptor);
  std::string_view text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::optional<std::vector<std::uint8_t>> key = FromHex(text);
  OPENSSL_cleanse(buffer, sizeof buffer);
  // A failed decode becomes an empty key, so both failures meet the same size check and message
  // below.
  SecretBytes secret(key ? std::move(*key) : std::vector<std::uint8_t>());
  if (secret.Size() != SIGNING_KEY_SIZE) {
    std::fprintf(stderr, "%s: no private key in the file\n", path.c_str());
    return std::nullopt;
  }
  return secret;
}

}  // namespace qob::tools
