#pragma once
// The key state of the archive's encryption. Method 20 is the current format's 128-bit
// block cipher on 16-byte blocks, keyed again from the password at the start of every
// file; methods 15 and 13 are the byte-wise stream ciphers of older archives, which are
// only decrypted (method 13 also encrypts, for the old comment format's writers).
//
// There is no password check here: a wrong password gives wrong data, which the file
// checksum then rejects.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qob {

enum CipherMethod : int { CIPHER_NONE = 0, CIPHER_OLD13 = 13, CIPHER_OLD15 = 15, CIPHER_BLOCK20 = 20 };

inline constexpr std::size_t CIPHER_BLOCK_SIZE = 16;

class CipherState {
 public:
  // Starts keyed as by an empty password, so that even a state used before SetKey
  // is an invertible cipher rather than one whose substitution table is all zeros.
  CipherState();

  // Full key set-up from the password. Sets the block cipher's keys and table and also
  // derives the method-15 and method-13 keys. Commands refuse passwords over 127 bytes
  // long before this call; as a last guard the set-up uses only the first 255 bytes,
  // since it works in a 256-byte buffer that needs a terminating zero after the password.
  void SetKey(std::string_view password);

  // The built-in key values of the two older methods (authenticity data and old
  // comments are enciphered with them).
  void SetFixedKey15();
  void SetFixedKey13();

  // In place, one 16-byte block; both directions advance the key words identically.
  void EncryptBlock(std::uint8_t* block);
  void DecryptBlock(std::uint8_t* block);

  // In place, method 15 or 13; any other method leaves the data as it is. Method 15 is
  // its own inverse. The keys run on from call to call, so a stream may come in pieces.
  void DecryptStream(std::uint8_t* data, std::size_t length, int method);
  // Method 13 in the encrypting direction.
  void EncryptStream13(std::uint8_t* data, std::size_t length);

 private:
  // The key update that chains the blocks: both directions feed it the ciphertext.
  void UpdateKeys(const std::uint8_t* ciphertext);
  std::uint8_t NextByteKey13();

  std::array<std::uint8_t, 256> Substitution{};
  std::array<std::uint32_t, 4> Keys{};
  std::array<std::uint16_t, 4> StreamKeys{};
  std::array<std::uint8_t, 3> ByteKeys{};
};

}  // namespace qob
