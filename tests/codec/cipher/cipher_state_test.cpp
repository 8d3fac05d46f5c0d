#include "codec/cipher/cipher_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace qob {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

std::string Hex(const Bytes& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

// Block-cipher helpers over whole buffers (a multiple of 16 bytes), keyed as at the
// start of a file.
Bytes EncryptWith(CipherState& state, std::string_view password, Bytes data) {
  state.SetKey(password);
  for (std::size_t offset = 0; offset < data.size(); offset += CIPHER_BLOCK_SIZE)
    state.EncryptBlock(data.data() + offset);
  return data;
}
Bytes Encrypt(std::string_view password, const Bytes& data) {
  CipherState state;
  return EncryptWith(state, password, data);
}
Bytes Decrypt(std::string_view password, Bytes data) {
  CipherState state;
  state.SetKey(password);
  for (std::size_t offset = 0; offset < data.size(); offset += CIPHER_BLOCK_SIZE)
    state.DecryptBlock(data.data() + offset);
  return data;
}

// Passwords that take each path of the key set-up: one set-up block, exactly one full
// block, a second block, bytes above 0x7F, and the longest password the set-up uses,
// whose terminating zero is the buffer's last byte.
const std::vector<std::string> PASSWORDS = {"a", "sixteen-byte-key", "seventeen-byte-ky",
                                            "Gr\xC3\xBC\xC3\x9F"
                                            "e \xFF\x80",
                                            std::string(255, 'z')};

TEST(BlockCipherTest, RoundTripsManyChainedBlocksForEveryKindOfPassword) {
  const Bytes plain = RandomBytes(64 * CIPHER_BLOCK_SIZE, 1);
  for (const auto& password : PASSWORDS) {
    Bytes cipher = Encrypt(password, plain);
    EXPECT_NE(cipher, plain) << "password length " << password.size();
    EXPECT_EQ(Decrypt(password, cipher), plain) << "password length " << password.size();
  }
}

TEST(BlockCipherTest, TheKeyUpdateChainsEqualBlocksIntoDifferentCiphertext) {
  const Bytes plain(8 * CIPHER_BLOCK_SIZE, 0);
  Bytes cipher = Encrypt("secret", plain);
  for (std::size_t a = 0; a < 8; ++a)
    for (std::size_t b = a + 1; b < 8; ++b)
      EXPECT_FALSE(std::equal(cipher.begin() + a * 16, cipher.begin() + a * 16 + 16, cipher.begin() + b * 16))
          << "blocks " << a << " and " << b;
}

TEST(BlockCipherTest, SetKeyRestartsTheStateSoEveryFileEncryptsAlike) {
  // One state object for two files, as the archive writer uses it: nothing of the first
  // file may leak into the second. A different password in between must not leak either.
  const Bytes plain = RandomBytes(5 * CIPHER_BLOCK_SIZE, 2);
  CipherState state;
  Bytes first = EncryptWith(state, "same password", plain);
  EncryptWith(state, "another one", plain);
  Bytes second = EncryptWith(state, "same password", plain);
  EXPECT_EQ(first, second);
}

TEST(BlockCipherTest, DifferentPasswordsGiveDifferentCiphertextAndDoNotDecrypt) {
  struct Case {
    std::string one, other, what;
  };
  const std::vector<Case> cases = {
      {"secret", "secreu", "one bit in the last byte"},
      {"secret", "Secret", "one bit in the first byte"},
      {"sixteen-byte-key", "sixteen-byte-key!", "16 against 17 bytes"},
      {"sixteen-byte-key!", "sixteen-byte-key?", "only the second set-up block differs"},
      {"", "a", "empty against one byte"},
      {std::string(254, 'z') + "y", std::string(255, 'z'), "only the 255th byte differs"},
  };
  const Bytes plain = RandomBytes(4 * CIPHER_BLOCK_SIZE, 3);
  for (const auto& c : cases) {
    Bytes one = Encrypt(c.one, plain);
    Bytes other = Encrypt(c.other, plain);
    // Every block differs, not just the later ones the key update reaches.
    for (std::size_t offset = 0; offset < plain.size(); offset += CIPHER_BLOCK_SIZE)
      EXPECT_FALSE(std::equal(one.begin() + offset, one.begin() + offset + 16, other.begin() + offset))
          << c.what << ", block at " << offset;
    EXPECT_NE(Decrypt(c.other, one), plain) << c.what;
  }
}

TEST(BlockCipherTest, PasswordsOverTheSetUpBufferAreCutAt255Bytes) {
  // Longer passwords are refused before the key set-up; should one get through, the
  // set-up must neither overrun its buffer nor use more than 255 bytes.
  const Bytes plain = RandomBytes(2 * CIPHER_BLOCK_SIZE, 4);
  std::string longest;
  for (int i = 0; i < 300; ++i) longest += static_cast<char>('A' + i % 53);
  Bytes cipher = Encrypt(longest, plain);
  EXPECT_EQ(cipher, Encrypt(longest.substr(0, 255), plain));
  EXPECT_NE(cipher, Encrypt(longest.substr(0, 254), plain));
  EXPECT_EQ(Decrypt(longest, cipher), plain);
}

// The older stream ciphers, keyed from a password or from their built-in keys.
enum class StreamKey { PASSWORD, FIXED };

void KeyStream(CipherState& state, StreamKey key, int method) {
  if (key == StreamKey::PASSWORD)
    state.SetKey("old archive");
  else if (method == CIPHER_OLD15)
    state.SetFixedKey15();
  else
    state.SetFixedKey13();
}

TEST(StreamCipherTest, EachMethodRestoresItsDataUnderBothKindsOfKey) {
  const Bytes plain = RandomBytes(1000, 6);
  for (StreamKey key : {StreamKey::PASSWORD, StreamKey::FIXED}) {
    SCOPED_TRACE(key == StreamKey::PASSWORD ? "password key" : "built-in key");
    CipherState state;

    // Method 15 is its own inverse.
    Bytes data = plain;
    KeyStream(state, key, CIPHER_OLD15);
    state.DecryptStream(data.data(), data.size(), CIPHER_OLD15);
    EXPECT_NE(data, plain);
    KeyStream(state, key, CIPHER_OLD15);
    state.DecryptStream(data.data(), data.size(), CIPHER_OLD15);
    EXPECT_EQ(data, plain);

    // Method 13 encrypts by adding and decrypts by subtracting.
    data = plain;
    KeyStream(state, key, CIPHER_OLD13);
    state.EncryptStream13(data.data(), data.size());
    EXPECT_NE(data, plain);
    KeyStream(state, key, CIPHER_OLD13);
    state.DecryptStream(data.data(), data.size(), CIPHER_OLD13);
    EXPECT_EQ(data, plain);
  }
}

TEST(StreamCipherTest, AStreamDecryptedInPiecesMatchesOneCall) {
  // The reader decrypts each buffer as it arrives, so the keys must run on between calls.
  const Bytes plain = RandomBytes(777, 7);
  for (int method : {CIPHER_OLD15, CIPHER_OLD13}) {
    CipherState whole_state, pieces_state;
    whole_state.SetKey("pieces");
    pieces_state.SetKey("pieces");
    Bytes whole = plain, pieces = plain;
    whole_state.DecryptStream(whole.data(), whole.size(), method);
    for (std::size_t offset = 0, size = 1; offset < pieces.size(); offset += size, size = size * 2 + 1) {
      size = std::min(size, pieces.size() - offset);
      pieces_state.DecryptStream(pieces.data() + offset, size, method);
    }
    EXPECT_EQ(pieces, whole) << "method " << method;
  }
}

TEST(StreamCipherTest, PasswordKeysDifferFromTheBuiltInKeysAndFromEachOther) {
  for (int method : {CIPHER_OLD15, CIPHER_OLD13}) {
    auto stream = [method](auto key_up) {
      CipherState state;
      key_up(state);
      Bytes data(32, 0);
      state.DecryptStream(data.data(), data.size(), method);
      return data;
    };
    Bytes fixed = stream([method](CipherState& s) {
      if (method == CIPHER_OLD15)
        s.SetFixedKey15();
      else
        s.SetFixedKey13();
    });
    Bytes one = stream([](CipherState& s) { s.SetKey("secret"); });
    Bytes other = stream([](CipherState& s) { s.SetKey("secreu"); });
    EXPECT_NE(one, fixed) << "method " << method;
    EXPECT_NE(one, other) << "method " << method;
  }
}

// Known answers. They pin the format's own constants (the initial key words and
// substitution table, the method-15 increment and both built-in keys) together with the
// algorithms: an archive written before a change to any of them would no longer open,
// so a change here must be caught, never "fixed" by updating the expected values.
// The values were checked against a separate model of the ciphers written from their
// description.
TEST(CipherKnownAnswerTest, PinnedVectors) {
  Bytes counting(32);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);

  // Two blocks, so the key update between them is pinned too; a 17-byte password, so
  // the key set-up runs two blocks.
  EXPECT_EQ(Hex(Encrypt("password-17-bytes", counting)),
            "e245fc23e2770d7603368b2217e1cdee362f00d02e48496d36119eac32c5e90e");
  // Bytes above 0x7F in the password (UTF-8 text) must key as unsigned bytes.
  EXPECT_EQ(Hex(Encrypt("Gr\xC3\xBC\xC3\x9F"
                        "e, \xE5\xAF\x86\xE7\xA0\x81",
                        Bytes(16, 0))),
            "93dd54130dd048860c99e60c961d273d");

  struct StreamCase {
    const char* what;
    int method;
    bool fixed;
    const char* expected;
  };
  const StreamCase cases[] = {
      {"method 15, password key", CIPHER_OLD15, false, "8d14851c7dba46a5ba74b6a61440ebc6"},
      {"method 13, password key", CIPHER_OLD13, false, "613b324677c530b85d1ffefa13499c0c"},
      {"method 15, built-in key", CIPHER_OLD15, true, "13300a6d555cc1aea39329cf2f21329b"},
      {"method 13, built-in key", CIPHER_OLD13, true, "587bdf846a91f9a28cb723d0beed5d0e"},
  };
  for (const auto& c : cases) {
    CipherState state;
    state.SetKey("password-17-bytes");
    if (c.fixed) {
      if (c.method == CIPHER_OLD15)
        state.SetFixedKey15();
      else
        state.SetFixedKey13();
    }
    Bytes data(16, 0);
    state.DecryptStream(data.data(), data.size(), c.method);
    EXPECT_EQ(Hex(data), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace qob
