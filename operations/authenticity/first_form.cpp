/*
 * Reads and writes the first-form authenticity record, a fixed 305-byte layout of date text, a
 * separator byte, the archive CRC, reserved bytes, the archive name and the creator.
 * ReadFirstFormRecord deciphers a block's data according to its version. It then takes the data as
 * stored or runs it through Unpack from memory, and decodes the result. EncodeFirstFormRecord and
 * EncipherFirstFormData work in the writing direction.
 */
#include "operations/authenticity/first_form.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "archive/format/block_constants.h"
#include "codec/cipher/cipher_state.h"
#include "codec/unpack/unpack.h"
#include "core/bytes/little_endian.h"

namespace qob {

namespace {

// The key every copy of the program deciphers first-form blocks with. It is a constant
// of the format, not a secret: every copy must read the blocks of every other, and it
// must never change.
constexpr std::string_view FIRST_FORM_KEY = "QbAv";

// Field widths in record order. With the separator byte and the 4-byte CRC they add up to 305
// (30+1+4+30+80+160), which the static_assert holds.
constexpr std::size_t DATE_SIZE = 30;
constexpr std::size_t RESERVED_SIZE = 30;
constexpr std::size_t NAME_SIZE = 80;
constexpr std::size_t CREATOR_SIZE = 160;
constexpr std::size_t ENCIPHERED_BLOCKS = 19;
static_assert(DATE_SIZE + 1 + 4 + RESERVED_SIZE + NAME_SIZE + CREATOR_SIZE == FIRST_FORM_RECORD_SIZE);

// Writes text into a field of exactly size bytes, cutting it to size - 1 and padding with zeros: a
// 100-character name in the 80-byte field keeps 79 characters and one zero.
void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size) {
  const std::size_t kept = std::min(text.size(), size - 1);  // a terminating zero always fits
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(kept));
  out.resize(out.size() + size - kept, 0);
}

// Keeps the field's text up to its first zero; a field with no zero is kept whole.
std::string TakeText(ByteReader& reader, std::size_t size) {
  std::string text = reader.Text(size);
  return text.substr(0, text.find('\0'));
}

// Decodes packed data from memory into a buffer of the record's size.
class MemoryUnpackIO : public UnpackIO {
 public:
  explicit MemoryUnpackIO(std::span<const std::uint8_t> packed) : Packed(packed) {}

  // Hands out the packed bytes in order, fewer than asked at the end and 0 once all have been
  // given; a negative count reads nothing.
  int ReadPacked(std::uint8_t* buffer, int count) override {
    const std::size_t size = std::min(Packed.size() - Position, static_cast<std::size_t>(std::max(count, 0)));
    std::memcpy(buffer, Packed.data() + Position, size);
    Position += size;
    return static_cast<int>(size);
  }
  void WriteUnpacked(const std::uint8_t* data, std::size_t count) override {
    // Output is capped at the record's size, so any extra decoded bytes are dropped.
    const std::size_t size = std::min(count, FIRST_FORM_RECORD_SIZE - Output.size());
    Output.insert(Output.end(), data, data + size);
  }

  std::vector<std::uint8_t> Output;

 private:
  std::span<const std::uint8_t> Packed;
  std::size_t Position = 0;
};

void ApplyBlockCipher(std::vector<std::uint8_t>& data, bool encipher) {
  CipherState cipher;
  cipher.SetKey(FIRST_FORM_KEY);
  // Only whole blocks are ciphered, and at most 19 of them; a trailing partial block and
  // everything past the 19th block stay plain.
  const std::size_t blocks = std::min(ENCIPHERED_BLOCKS, data.size() / CIPHER_BLOCK_SIZE);
  for (std::size_t i = 0; i < blocks; ++i) {
    std::uint8_t* block = data.data() + i * CIPHER_BLOCK_SIZE;
    if (encipher)
      cipher.EncryptBlock(block);
    else
      cipher.DecryptBlock(block);
  }
}

void ApplyStreamCipher(std::vector<std::uint8_t>& data) {
  CipherState cipher;
  cipher.SetFixedKey15();
  cipher.DecryptStream(data.data(), data.size(), CIPHER_OLD15);
}

}  // namespace

std::array<std::uint8_t, FIRST_FORM_RECORD_SIZE> EncodeFirstFormRecord(const FirstFormRecord& record) {
  std::vector<std::uint8_t> out;
  out.reserve(FIRST_FORM_RECORD_SIZE);
  PutText(out, record.DateText, DATE_SIZE);
  out.push_back(0);
  ByteWriter(out).U32(record.ArchiveCrc);
  out.resize(out.size() + RESERVED_SIZE, 0);
  PutText(out, record.ArchiveName, NAME_SIZE);
  PutText(out, record.Creator, CREATOR_SIZE);
  std::array<std::uint8_t, FIRST_FORM_RECORD_SIZE> bytes{};
  std::copy(out.begin(), out.end(), bytes.begin());
  return bytes;
}

FirstFormRecord DecodeFirstFormRecord(std::span<const std::uint8_t, FIRST_FORM_RECORD_SIZE> bytes) {
  ByteReader reader(bytes);
  FirstFormRecord record;
  record.DateText = TakeText(reader, DATE_SIZE);
  reader.Skip(1);
  record.ArchiveCrc = reader.U32();
  reader.Skip(RESERVED_SIZE);
  record.ArchiveName = TakeText(reader, NAME_SIZE);
  record.Creator = TakeText(reader, CREATOR_SIZE);
  return record;
}

void EncipherFirstFormData(std::vector<std::uint8_t>& data, std::uint8_t version) {
  if (version == 0)
    ApplyStreamCipher(data);  // its own inverse
  else
    ApplyBlockCipher(data, true);
}

void DecipherFirstFormData(std::vector<std::uint8_t>& data, std::uint8_t version) {
  if (version == 0)
    ApplyStreamCipher(data);
  else
    ApplyBlockCipher(data, false);
}

std::optional<FirstFormRecord> ReadFirstFormRecord(const AuthOldBlock& block) {
  std::vector<std::uint8_t> data = block.Data;
  DecipherFirstFormData(data, block.AuthVersion);
  std::vector<std::uint8_t> record;
  // Data of method "0" is the record itself; any other method is decoded, with the unpacked size
  // set to 305 so that the decoder stops there.
  if (block.Method == METHOD_STORE) {
    record = std::move(data);
  } else {
    MemoryUnpackIO io(data);
    Unpack decoder(&io);
    decoder.SetUnpackedSize(static_cast<std::int64_t>(FIRST_FORM_RECORD_SIZE));
    decoder.Decode(false, false);
    if (decoder.IsDamaged()) return std::nullopt;
    record = std::move(io.Output);
  }
  // Stored data shorter than 305 bytes, or a decode that produced fewer, gives nothing; longer
  // stored data is read only up to 305 bytes.
  if (record.size() < FIRST_FORM_RECORD_SIZE) return std::nullopt;
  return DecodeFirstFormRecord(
      std::span<const std::uint8_t, FIRST_FORM_RECORD_SIZE>(record.data(), FIRST_FORM_RECORD_SIZE));
}

}  // namespace qob
