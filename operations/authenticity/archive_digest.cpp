/*
 * Builds the message an archive signature covers: a fixed prefix followed by the SHA-512 digest of
 * the file's first end bytes, read in fixed pieces. The digest context is owned by a unique_ptr
 * that frees it through ContextFree, and SaveFilePos puts the file position back on every return.
 */
#include "operations/authenticity/archive_digest.h"

#include <openssl/evp.h>

#include <memory>
#include <string_view>

#include "core/file/file.h"
#include "core/operation/operation.h"

namespace qob {

namespace {

// Names the message as an archive signature of this layout: a signature made for any
// other purpose can never pass for one.
constexpr std::string_view SIGNED_ARCHIVE_PREFIX{"ambrix archive v1\0", 18};

// Bytes read per step: a range of 150000 bytes takes three reads of 65536, 65536 and 18928.
constexpr std::size_t READ_PIECE = 65536;

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> ArchiveSignedMessage(File& archive, std::int64_t end) {
  if (end < 0) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha512(), nullptr) != 1) return std::nullopt;

  SaveFilePos keep(archive);
  if (!archive.TrySeek(0, SEEK_FROM_START)) return std::nullopt;
  std::vector<std::uint8_t> piece(READ_PIECE);
  for (std::int64_t left = end; left > 0;) {
    archive.Op().CheckUserBreak();
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, READ_PIECE));
    const std::size_t got = archive.Read(piece.data(), want);
    // A short read, from a file shorter than end, gives nothing rather than a digest of fewer
    // bytes.
    if (got != want) return std::nullopt;
    if (EVP_DigestUpdate(context.get(), piece.data(), got) != 1) return std::nullopt;
    left -= static_cast<std::int64_t>(got);
  }

  std::vector<std::uint8_t> message(SIGNED_ARCHIVE_PREFIX.begin(), SIGNED_ARCHIVE_PREFIX.end());
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // Any digest size other than 64 is refused, so the message always ends in exactly
  // ARCHIVE_DIGEST_SIZE digest bytes.
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1 || size != ARCHIVE_DIGEST_SIZE)
    return std::nullopt;
  message.insert(message.end(), digest.begin(), digest.begin() + size);
  return message;
}

}  // namespace qob
