/*
 * Reads, checks, writes and reports the creator's identity file. LoadIdentity opens it without
 * following links and classifies it as absent, exposed, damaged or loaded; ParseIdentity accepts
 * only a stored public key equal to the one derived from the private key. SaveIdentity writes a
 * temporary owner-only file and renames it into place. TextWiper overwrites key text on every
 * return path. LoadIdentityForSigning and SigningCreatorName each reload the file, and only the
 * first reports, once per run.
 */
#include "operations/authenticity/identity.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/file/raw_descriptor.h"
#include "core/operation/operation.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/xdg_folders.h"
#include "operations/authenticity/hex_text.h"

namespace qob {

namespace {

// An identity file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t MAX_IDENTITY_FILE = 16384;

// Text that held a private key is overwritten before it is let go.
void WipeText(std::string& text) {
  // Growing to the capacity first lets the cleanse reach bytes left over from earlier, longer
  // contents, not only the current size.
  text.resize(text.capacity());
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

// Wipes the referenced string when the scope ends, so every early return in LoadIdentity and
// SaveIdentity still overwrites the key text.
struct TextWiper {
  std::string& Text;
  ~TextWiper() { WipeText(Text); }
};

bool ReadWhole(int descriptor, std::string& text) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // The stack buffer held key text too, so it is cleared after each chunk is copied out.
    OPENSSL_cleanse(buffer, sizeof buffer);
    // Checked after each append, so at most one chunk beyond the limit is held; EFBIG gives the
    // caller a cause to report.
    if (text.size() > MAX_IDENTITY_FILE) {
      errno = EFBIG;
      return false;
    }
  }
  return true;
}

std::optional<CreatorIdentity> ParseIdentity(const std::string& text) {
  std::optional<std::string> name;
  std::optional<std::vector<std::uint8_t>> privateKey, publicKey;
  std::optional<Signature> certificate;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    const std::size_t equals = line.find('=');
    // Lines without '=' are skipped, unknown fields are ignored, and a field given twice keeps its
    // last value.
    if (equals == std::string_view::npos) continue;
    const std::string_view field = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    if (field == "name") {
      std::optional<std::vector<std::uint8_t>> bytes = FromHex(value);
      // A name that is not hexadecimal fails the parse at once; a bad private or public value only
      // leaves that field empty, which the checks below reject.
      if (!bytes) return std::nullopt;
      name = std::string(bytes->begin(), bytes->end());
    } else if (field == "private") {
      privateKey = FromHex(value);
    } else if (field == "public") {
      publicKey = FromHex(value);
    } else if (field == "certificate") {
      certificate = ParseSignatureText(value);
    }
  }
  // The private key goes into SecretBytes before any check, so it is wiped whatever the outcome; a
  // missing one becomes an empty key that PublicKeyOf refuses.
  SecretBytes secret(privateKey ? std::move(*privateKey) : std::vector<std::uint8_t>());
  if (!name || name->empty() || !publicKey || !certificate) return std::nullopt;
  // A public key that is not the private key's own would sign archives nobody can check.
  std::optional<std::vector<std::uint8_t>> derived = PublicKeyOf(secret.View());
  if (!derived || *derived != *publicKey) return std::nullopt;
  CreatorIdentity identity;
  identity.Name = std::move(*name);
  identity.PrivateKey = std::move(secret);
  identity.PublicKey = std::move(*publicKey);
  identity.Certificate = *certificate;
  return identity;
}

}  // namespace

std::string IdentityPath() {
  return ConfigHome() + "/ambrix/identity";
}

IdentityLoad LoadIdentity(const std::string& path) {
  IdentityLoad result;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    // A missing file keeps the default ABSENT state with no error; a symbolic link fails under
    // O_NOFOLLOW and counts as damaged.
    if (errno == ENOENT) return result;
    result.State = IdentityState::DAMAGED;
    result.SystemError = errno;
    return result;
  }
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    result.State = IdentityState::DAMAGED;
    result.SystemError = errno != 0 ? errno : EINVAL;
    ::close(descriptor);
    return result;
  }
  // Any group or other bit refuses the file: mode 0640 is exposed, 0600 is read.
  if (status.st_mode & (S_IRWXG | S_IRWXO)) {
    ::close(descriptor);
    result.State = IdentityState::EXPOSED;
    result.SystemError = EACCES;
    result.Mode = status.st_mode;
    return result;
  }
  std::string text;
  TextWiper wiper{text};
  const bool read = ReadWhole(descriptor, text);
  const int readError = errno;
  ::close(descriptor);
  if (!read) {
    result.State = IdentityState::DAMAGED;
    result.SystemError = readError;
    return result;
  }
  result.Identity = ParseIdentity(text);
  result.State = result.Identity ? IdentityState::LOADED : IdentityState::DAMAGED;
  if (!result.Identity) result.SystemError = EINVAL;
  return result;
}

std::string IdentityFileText(const CreatorIdentity& identity) {
  const std::vector<std::uint8_t> name(identity.Name.begin(), identity.Name.end());
  return "name=" + ToHex(name) + "\nprivate=" + ToHex(identity.PrivateKey.View()) +
         "\npublic=" + ToHex(identity.PublicKey) + "\ncertificate=" + SignatureText(identity.Certificate) +
         "\n";
}

bool SaveIdentity(const std::string& path, const CreatorIdentity& identity) {
  if (!MakeFolders(ParentFolder(path))) return false;
  std::string temporary = path + ".XXXXXX";
  // mkostemp creates the file for its owner only: the key is never readable by others,
  // not even for a moment.
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  std::string text = IdentityFileText(identity);
  TextWiper wiper{text};
  // fchmod sets exactly owner read and write; fsync makes the content durable before rename can
  // show it under the real name.
  bool written = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && WriteAll(descriptor, text);
  written = written && ::fsync(descriptor) == 0;
  const int error = errno;
  ::close(descriptor);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // After a successful write only rename can have failed, and its errno is current; otherwise
    // the error saved before close is used. errno is restored after unlink.
    const int failure = written ? errno : error;
    ::unlink(temporary.c_str());
    errno = failure;
    return false;
  }
  return true;
}

std::string ModeText(unsigned mode) {
  char text[8];
  // Keeps only permission, setuid, setgid and sticky bits: st_mode 0100644 gives "0644".
  std::snprintf(text, sizeof text, "%04o", mode & 07777u);
  return text;
}

std::optional<CreatorIdentity> LoadIdentityForSigning(Operation& op) {
  const std::string path = IdentityPath();
  IdentityLoad load = LoadIdentity(path);
  if (load.State == IdentityState::LOADED) return std::move(load.Identity);
  // Every archive and volume of the run would say the same: it is said once, and the
  // exit code of that operation carries it.
  if (op.Answers.IdentityWarned) return std::nullopt;
  // Set before reporting, so later archives and volumes of the same run return nothing without a
  // message.
  op.Answers.IdentityWarned = true;
  switch (load.State) {
    case IdentityState::ABSENT:
      op.Report(Text(TXT_NO_IDENTITY_FILE, {path}));
      break;
    case IdentityState::EXPOSED:
      op.Report(Text(TXT_IDENTITY_PERMISSIONS_TOO_OPEN, {path, ModeText(load.Mode), path}));
      break;
    default:
      op.Report(Text(TXT_CANNOT_OPEN, {path}));
      op.ReportSystemError(load.SystemError);
      break;
  }
  op.RaiseExitCode(EXIT_WARNING);
  return std::nullopt;
}

std::string SigningCreatorName() {
  // An exposed or damaged file gives an empty name, just as an absent one does.
  IdentityLoad load = LoadIdentity(IdentityPath());
  return load.Identity ? load.Identity->Name : std::string();
}

}  // namespace qob
