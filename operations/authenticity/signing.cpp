/*
 * Wraps libcrypto's Ed25519 for key generation, signing, verification and certificates, and
 * converts signatures between their text and byte forms. Raw key bytes become EVP_PKEY objects
 * owned by unique_ptr with libcrypto's free functions, so every return path releases them.
 * Certificates are plain signatures over CertifiedText, which IssueCertificate and
 * CertificateValid share. SecretBytes overwrites private key bytes on move assignment, Wipe and
 * destruction.
 */
#include "operations/authenticity/signing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "operations/authenticity/hex_text.h"

namespace qob {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextFree>;

KeyPtr PrivateKey(std::span<const std::uint8_t> bytes) {
  // A wrong-sized input gives a null key, which each caller turns into failure before libcrypto
  // sees it.
  if (bytes.size() != SIGNING_KEY_SIZE) return nullptr;
  return KeyPtr(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes.data(), bytes.size()));
}

KeyPtr PublicKey(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != VERIFICATION_KEY_SIZE) return nullptr;
  return KeyPtr(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes.data(), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> RawPublicKey(EVP_PKEY* key) {
  std::vector<std::uint8_t> bytes(VERIFICATION_KEY_SIZE);
  std::size_t size = bytes.size();
  // The reported size is checked too, so a key of another length is never returned.
  if (EVP_PKEY_get_raw_public_key(key, bytes.data(), &size) != 1 || size != VERIFICATION_KEY_SIZE)
    return std::nullopt;
  return bytes;
}

std::vector<std::uint8_t> CertifiedText(std::string_view creatorName,
                                        std::span<const std::uint8_t> creatorPublicKey) {
  // The message is the name's bytes followed directly by 64 lower-case hex digits: the name "Ann"
  // gives a 67-byte text.
  const std::string text = std::string(creatorName) + ToHex(creatorPublicKey);
  return {text.begin(), text.end()};
}

}  // namespace

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    // The old bytes are cleansed before the new ones replace them; self-assignment is skipped
    // because it would wipe the bytes being kept.
    Wipe();
    Bytes = std::move(other.Bytes);
  }
  return *this;
}

void SecretBytes::Wipe() {
  if (!Bytes.empty()) OPENSSL_cleanse(Bytes.data(), Bytes.size());
  Bytes.clear();
}

std::optional<SigningKeyPair> GenerateSigningKeyPair() {
  std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1) return std::nullopt;
  EVP_PKEY* made = nullptr;
  if (EVP_PKEY_keygen(context.get(), &made) != 1) return std::nullopt;
  KeyPtr key(made);
  std::vector<std::uint8_t> privateBytes(SIGNING_KEY_SIZE);
  std::size_t size = privateBytes.size();
  SigningKeyPair pair;
  const bool gotPrivate = EVP_PKEY_get_raw_private_key(key.get(), privateBytes.data(), &size) == 1;
  // The bytes go into SecretBytes before the success check, so they are wiped even when extraction
  // failed.
  pair.Private = SecretBytes(std::move(privateBytes));
  if (!gotPrivate || size != SIGNING_KEY_SIZE) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> publicBytes = RawPublicKey(key.get());
  if (!publicBytes) return std::nullopt;
  pair.Public = std::move(*publicBytes);
  return pair;
}

std::optional<std::vector<std::uint8_t>> PublicKeyOf(std::span<const std::uint8_t> privateKey) {
  KeyPtr key = PrivateKey(privateKey);
  if (!key) return std::nullopt;
  return RawPublicKey(key.get());
}

std::optional<Signature> SignMessage(std::span<const std::uint8_t> privateKey,
                                     std::span<const std::uint8_t> message) {
  KeyPtr key = PrivateKey(privateKey);
  ContextPtr context(EVP_MD_CTX_new());
  if (!key || !context) return std::nullopt;
  // Ed25519 hashes the message itself: no digest is named.
  if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
  Signature signature{};
  std::size_t size = signature.size();
  // The call may write at most the array's 64 bytes; any other reported size counts as failure.
  if (EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) != 1 ||
      size != SIGNATURE_SIZE)
    return std::nullopt;
  return signature;
}

bool VerifyMessage(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> message,
                   const Signature& signature) {
  KeyPtr key = PublicKey(publicKey);
  ContextPtr context(EVP_MD_CTX_new());
  if (!key || !context) return false;
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

std::string SignatureText(const Signature& signature) {
  const std::span<const std::uint8_t> halves(signature);
  // Each half gives 64 digits, so the result is "64" and 128 digits, 130 characters in all.
  return "64" + ToHex(halves.first(SIGNATURE_SIZE / 2)) + ToHex(halves.subspan(SIGNATURE_SIZE / 2));
}

std::optional<Signature> ParseSignatureText(std::string_view text) {
  // Only 130 characters beginning with "64" pass; FromHex also accepts upper-case digits, so text
  // read from a file may use either case.
  if (text.size() != SIGNATURE_TEXT_SIZE || text.substr(0, 2) != "64") return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes = FromHex(text.substr(2));
  if (!bytes || bytes->size() != SIGNATURE_SIZE) return std::nullopt;
  Signature signature{};
  std::copy(bytes->begin(), bytes->end(), signature.begin());
  return signature;
}

std::vector<std::uint8_t> SignatureTextBytes(const Signature& signature) {
  // SignatureText always yields 130 hex digits, an even count, so FromHex cannot fail here; the 65
  // bytes begin with 0x64, the leading "64".
  return *FromHex(SignatureText(signature));
}

std::optional<Signature> ParseSignatureTextBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != SIGNATURE_BYTES_SIZE) return std::nullopt;
  // The bytes become 130 lower-case digits again, so the prefix check passes only when the first
  // byte is 0x64.
  return ParseSignatureText(ToHex(bytes));
}

std::optional<Signature> IssueCertificate(std::span<const std::uint8_t> verificationPrivateKey,
                                          std::string_view creatorName,
                                          std::span<const std::uint8_t> creatorPublicKey) {
  // A key of another size is refused because its hex text would change the certified message's
  // length.
  if (creatorPublicKey.size() != VERIFICATION_KEY_SIZE) return std::nullopt;
  return SignMessage(verificationPrivateKey, CertifiedText(creatorName, creatorPublicKey));
}

bool CertificateValid(std::span<const std::uint8_t> verificationKey, std::string_view creatorName,
                      std::span<const std::uint8_t> creatorPublicKey, const Signature& certificate) {
  if (creatorPublicKey.size() != VERIFICATION_KEY_SIZE) return false;
  return VerifyMessage(verificationKey, CertifiedText(creatorName, creatorPublicKey), certificate);
}

}  // namespace qob
