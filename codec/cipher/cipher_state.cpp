#include "codec/cipher/cipher_state.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <bit>
#include <utility>

#include "codec/checksum/crc32.h"
#include "codec/cipher/cipher_constants.h"
#include "core/bytes/little_endian.h"

namespace qob {

namespace {

constexpr std::size_t MAX_KEYED_PASSWORD = 255;
constexpr int CIPHER_STEPS = 32;

std::uint16_t Low16(std::uint32_t x) {
  return static_cast<std::uint16_t>(x);
}
std::uint16_t High16(std::uint32_t x) {
  return static_cast<std::uint16_t>(x >> 16);
}

std::uint32_t Substitute(const std::array<std::uint8_t, 256>& table, std::uint32_t x) {
  return static_cast<std::uint32_t>(table[x & 0xFF]) |
         static_cast<std::uint32_t>(table[(x >> 8) & 0xFF]) << 8 |
         static_cast<std::uint32_t>(table[(x >> 16) & 0xFF]) << 16 |
         static_cast<std::uint32_t>(table[x >> 24]) << 24;
}

// The 32 cipher steps over the four words, forwards for encryption and backwards for
// decryption. Each step is a Feistel round on the pairs (A, B) and (C, D), so the same
// round function undoes itself when the steps run in reverse order; the output order
// C, D, A, B hands the halves back in the order the other direction expects.
void RunSteps(const std::array<std::uint8_t, 256>& table, const std::array<std::uint32_t, 4>& keys,
              std::uint8_t* block, bool forwards) {
  std::uint32_t a = LoadLE32(block) ^ keys[0];
  std::uint32_t b = LoadLE32(block + 4) ^ keys[1];
  std::uint32_t c = LoadLE32(block + 8) ^ keys[2];
  std::uint32_t d = LoadLE32(block + 12) ^ keys[3];
  for (int n = 0; n < CIPHER_STEPS; ++n) {
    int step = forwards ? n : CIPHER_STEPS - 1 - n;
    std::uint32_t k = keys[step & 3];
    std::uint32_t ta = a ^ Substitute(table, (std::rotl(d, 11) + c) ^ k);
    std::uint32_t tb = b ^ Substitute(table, (d ^ std::rotl(c, 17)) + k);
    a = c;
    b = d;
    c = ta;
    d = tb;
  }
  StoreLE32(block, c ^ keys[0]);
  StoreLE32(block + 4, d ^ keys[1]);
  StoreLE32(block + 8, a ^ keys[2]);
  StoreLE32(block + 12, b ^ keys[3]);
}

}  // namespace

CipherState::CipherState() {
  SetKey({});
}

void CipherState::SetKey(std::string_view password) {
  const auto& crc = Crc32Table();
  std::size_t length = password.size() < MAX_KEYED_PASSWORD ? password.size() : MAX_KEYED_PASSWORD;

  // Zero-filled, so the byte after the password reads as its terminating zero below.
  std::array<std::uint8_t, 256> buffer{};
  for (std::size_t i = 0; i < length; ++i) buffer[i] = static_cast<std::uint8_t>(password[i]);

  // The older stream ciphers' keys.
  std::uint32_t v = Crc32Update(CRC32_START, buffer.data(), length);
  StreamKeys = {Low16(v), High16(v), 0, 0};
  ByteKeys = {0, 0, 0};
  for (std::size_t i = 0; i < length; ++i) {
    std::uint8_t b = buffer[i];
    ByteKeys[0] = static_cast<std::uint8_t>(ByteKeys[0] + b);
    ByteKeys[1] ^= b;
    ByteKeys[2] = std::rotl(static_cast<std::uint8_t>(ByteKeys[2] + b), 1);
    StreamKeys[2] ^= static_cast<std::uint16_t>(b ^ Low16(crc[b]));
    StreamKeys[3] = static_cast<std::uint16_t>(StreamKeys[3] + b + High16(crc[b]));
  }

  // The block cipher: permute the substitution table by the password, then run the
  // password through the cipher so that the key words depend on it as well.
  Keys = cipher::INITIAL_KEYS;
  Substitution = cipher::INITIAL_SUBSTITUTION;
  for (unsigned j = 0; j < 256; ++j) {
    for (std::size_t i = 0; i < length; i += 2) {
      unsigned n1 = static_cast<std::uint8_t>(crc[(buffer[i] - j) & 0xFF]);
      unsigned n2 = static_cast<std::uint8_t>(crc[(buffer[i + 1] + j) & 0xFF]);
      // n1 walks up to n2 modulo 256, so this ends within 255 swaps.
      for (unsigned k = 1; n1 != n2; n1 = (n1 + 1) & 0xFF, ++k)
        std::swap(Substitution[n1], Substitution[(n1 + i + k) & 0xFF]);
    }
  }
  for (std::size_t offset = 0; offset < length; offset += CIPHER_BLOCK_SIZE)
    EncryptBlock(buffer.data() + offset);

  explicit_bzero(buffer.data(), buffer.size());
}

void CipherState::SetFixedKey15() {
  StreamKeys = cipher::FIXED_STREAM15_KEYS;
}

void CipherState::SetFixedKey13() {
  ByteKeys = cipher::FIXED_STREAM13_KEYS;
}

void CipherState::EncryptBlock(std::uint8_t* block) {
  RunSteps(Substitution, Keys, block, true);
  UpdateKeys(block);
}

void CipherState::DecryptBlock(std::uint8_t* block) {
  // Both directions chain the keys on the ciphertext.
  std::array<std::uint8_t, CIPHER_BLOCK_SIZE> ciphertext;
  std::copy(block, block + CIPHER_BLOCK_SIZE, ciphertext.begin());
  RunSteps(Substitution, Keys, block, false);
  UpdateKeys(ciphertext.data());
}

void CipherState::UpdateKeys(const std::uint8_t* ciphertext) {
  const auto& crc = Crc32Table();
  for (std::size_t g = 0; g < 4; ++g)
    for (std::size_t j = 0; j < 4; ++j) Keys[j] ^= crc[ciphertext[4 * g + j]];
}

void CipherState::DecryptStream(std::uint8_t* data, std::size_t length, int method) {
  if (method == CIPHER_OLD15) {
    const auto& crc = Crc32Table();
    for (std::size_t i = 0; i < length; ++i) {
      StreamKeys[0] = static_cast<std::uint16_t>(StreamKeys[0] + cipher::STREAM15_INCREMENT);
      std::uint32_t x = crc[(StreamKeys[0] >> 1) & 0xFF];
      StreamKeys[1] ^= Low16(x);
      StreamKeys[2] = static_cast<std::uint16_t>(StreamKeys[2] - High16(x));
      StreamKeys[0] ^= StreamKeys[2];
      StreamKeys[3] = std::rotr(StreamKeys[3], 1) ^ StreamKeys[1];
      StreamKeys[3] = std::rotr(StreamKeys[3], 1);
      StreamKeys[0] ^= StreamKeys[3];
      data[i] ^= static_cast<std::uint8_t>(StreamKeys[0] >> 8);
    }
  } else if (method == CIPHER_OLD13) {
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(data[i] - NextByteKey13());
  }
}

void CipherState::EncryptStream13(std::uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(data[i] + NextByteKey13());
}

std::uint8_t CipherState::NextByteKey13() {
  ByteKeys[1] = static_cast<std::uint8_t>(ByteKeys[1] + ByteKeys[2]);
  ByteKeys[0] = static_cast<std::uint8_t>(ByteKeys[0] + ByteKeys[1]);
  return ByteKeys[0];
}

}  // namespace qob
