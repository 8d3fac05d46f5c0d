#pragma once
// The signature scheme of the authenticity block: Ed25519 (OpenSSL's libcrypto), with
// keys and signatures written as hexadecimal texts.
//
// A signature is carried as a "signature text": two decimal digits giving the length of
// the first number's hexadecimal text, that text, then the second number's text. For
// Ed25519 the numbers are the signature's halves R and S, 32 bytes each, so the text is
// always "64" followed by 128 digits; the block stores the text's digits as bytes (65).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qob {

inline constexpr std::size_t SIGNING_KEY_SIZE = 32;       // the private half (the seed)
inline constexpr std::size_t VERIFICATION_KEY_SIZE = 32;  // the public half
inline constexpr std::size_t SIGNATURE_SIZE = 64;         // R and S
inline constexpr std::size_t SIGNATURE_TEXT_SIZE = 130;   // "64", then 128 digits
inline constexpr std::size_t SIGNATURE_BYTES_SIZE = SIGNATURE_TEXT_SIZE / 2;

using Signature = std::array<std::uint8_t, SIGNATURE_SIZE>;

// Private key bytes that are overwritten when they are let go, so that a signing key does
// not linger in freed memory.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::vector<std::uint8_t> bytes) : Bytes(std::move(bytes)) {}
  SecretBytes(SecretBytes&& other) noexcept : Bytes(std::move(other.Bytes)) {}
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes() { Wipe(); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  std::span<const std::uint8_t> View() const { return Bytes; }
  std::size_t Size() const { return Bytes.size(); }
  void Wipe();

 private:
  std::vector<std::uint8_t> Bytes;
};

struct SigningKeyPair {
  SecretBytes Private;
  std::vector<std::uint8_t> Public;
};

// A new key pair from the system's random source; nothing when libcrypto fails.
std::optional<SigningKeyPair> GenerateSigningKeyPair();
// The public half of a private key; nothing for a key of the wrong size.
std::optional<std::vector<std::uint8_t>> PublicKeyOf(std::span<const std::uint8_t> privateKey);

// Nothing when the key is not a signing key or libcrypto fails.
std::optional<Signature> SignMessage(std::span<const std::uint8_t> privateKey,
                                     std::span<const std::uint8_t> message);
// False for a wrong signature, and for a key or signature of the wrong size.
bool VerifyMessage(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> message,
                   const Signature& signature);

// The signature text, and back. Parsing accepts only the Ed25519 form ("64" and two
// 64-digit numbers); any other text, or a text that is no text at all, gives nothing.
std::string SignatureText(const Signature& signature);
std::optional<Signature> ParseSignatureText(std::string_view text);
// The text's digits as bytes, as the block stores them, and back.
std::vector<std::uint8_t> SignatureTextBytes(const Signature& signature);
std::optional<Signature> ParseSignatureTextBytes(std::span<const std::uint8_t> bytes);

// A certificate vouches for a creator: the verification key's owner signs the creator's
// name followed by the hexadecimal text of the creator's public key.
std::optional<Signature> IssueCertificate(std::span<const std::uint8_t> verificationPrivateKey,
                                          std::string_view creatorName,
                                          std::span<const std::uint8_t> creatorPublicKey);
bool CertificateValid(std::span<const std::uint8_t> verificationKey, std::string_view creatorName,
                      std::span<const std::uint8_t> creatorPublicKey, const Signature& certificate);

}  // namespace qob
